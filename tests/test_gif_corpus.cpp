// SPDX-License-Identifier: MIT
// The decoder against real GIFs from public test suites (read from the
// shared corpus, never copied here) and against netpbm's giftopnm, a
// decoder nobody here wrote.
//
// giftopnm -image=all writes every image of the file, each at its own size
// (not composed onto the logical screen), as concatenated PBM/PGM/PPM.
// "giftopnm accepts a file" means it exits with status 0: it then wrote
// every image. It also exits 0 after warnings about data it could recover
// from (a partial last code, extra data after an image), and those files are
// compared like any other. A non-zero status means it gave up somewhere;
// such files are only decoded here, which must not crash.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/corpus_manifest.h"
#include "testkit/ghostscript.h"
#include "testkit/gif_encoder.h"
#include "testkit/gif_recorder.h"
#include "testkit/pnm.h"
#include "testkit/test_env.h"
#include "testkit/work_files.h"

namespace {

using namespace testkit;

// Every file of the corpus, by its path relative to the corpus folder.
std::vector<std::string> corpus_files() {
    std::vector<std::string> paths;
    for (const auto& entry : testkit::corpus_entries()) paths.push_back(entry.path);
    return paths;
}

// "" when our decoding shows the same images as giftopnm's, else what differs.
std::string difference(const DecodeRun& ours, const std::vector<RgbImage>& theirs) {
    std::ostringstream why;
    const std::vector<DecodedImage> images = ours.images();
    if (ours.result != GIF_OK) why << "our result " << ours.result << "; ";
    if (images.size() != theirs.size()) {
        why << "images: ours " << images.size() << ", giftopnm " << theirs.size();
        return why.str();
    }
    for (size_t i = 0; i < images.size(); ++i) {
        const DecodedImage& mine = images[i];
        const RgbImage& other = theirs[i];
        if (!mine.ended) why << "image " << i << " not ended; ";
        if (mine.width != other.width || mine.height != other.height) {
            why << "image " << i << ": ours " << mine.width << "x" << mine.height << ", giftopnm " << other.width
                << "x" << other.height;
            return why.str();
        }
        size_t differing = 0, first = 0;
        for (size_t p = 0; p < other.pixels.size(); ++p) {
            if (mine.palette[mine.pixels[p]] != other.pixels[p] && differing++ == 0) first = p;
        }
        if (differing != 0)
            why << "image " << i << ": " << differing << " pixels differ, first at (" << first % other.width << ","
                << first / other.width << ") index " << int{mine.pixels[first]} << "; ";
    }
    return why.str();
}

// Files that giftopnm accepts and that we decode differently, each with why.
// All follow from decisions of this decoder, none from a fault.
const std::map<std::string, std::string> known_disagreements = {
    {"wuffs/test/data/artificial-gif/pixel-data-too-much-bad-lzw.gif",
     "a code beyond the table after the last pixel: giftopnm stops at width x height pixels and never "
     "reads it; we read codes up to the end code and report the corrupt one"},
};

// Every corpus file, whatever it holds, is decoded within the handler
// contract in gif.h: the decoder comes to an end, reports an error at most
// once and last, and never reports a line outside an image.
TEST(GifCorpus, EveryFileComesToAnOrderlyEnd) {
    REQUIRE_CORPUS();
    for (const std::string& path : corpus_files()) {
        SCOPED_TRACE(path);
        EXPECT_EQ(check_decode(testkit::corpus_dir() + "/" + path).problem, "");
    }
}

TEST(GifCorpus, DecodesLikeGiftopnm) {
    REQUIRE_CORPUS();
    REQUIRE_TOOL("giftopnm");
    testkit::TempDir dir;
    size_t compared = 0;
    for (const std::string& path : corpus_files()) {
        SCOPED_TRACE(path);
        const std::string full = testkit::corpus_dir() + "/" + path;
        const testkit::RunResult netpbm = testkit::run_process("giftopnm", {"-image=all", full}, dir.path());
        const DecodeRun ours = decode_file(full);
        if (netpbm.exit_status != 0) continue;  // rejected: decoding it above was the test

        std::vector<RgbImage> theirs;
        ASSERT_TRUE(parse_pnm_stream(netpbm.output, theirs)) << "unreadable giftopnm output";
        ++compared;
        const std::string diff = difference(ours, theirs);
        const auto known = known_disagreements.find(path);
        if (known == known_disagreements.end()) {
            EXPECT_EQ(diff, "") << "new disagreement with giftopnm";
        } else {
            EXPECT_NE(diff, "") << "listed disagreement no longer occurs (" << known->second << "): remove it";
        }
    }
    EXPECT_GT(compared, 0u) << "giftopnm accepted no corpus file";
}

// Files whose transparency giftopnm reads otherwise, each with why.
const std::map<std::string, std::string> known_transparency_disagreements = {
    {"pillow/Tests/images/dispose_bgnd_rgba.gif",
     "the first image's extension sets transparent index 0; those of the later images have no transparency "
     "flag. giftopnm keeps index 0 for them; GIF89a gives each extension to the next image only, as we do"},
};

// "" when the transparent pixels of our decoding, those holding an image's
// transparent index, are where giftopnm's alpha images (-alphaout, black
// where transparent) have them.
std::string transparency_difference(const DecodeRun& ours, const std::vector<RgbImage>& alpha) {
    const std::vector<DecodedImage> images = ours.images();
    if (images.size() != alpha.size())
        return "images: ours " + std::to_string(images.size()) + ", giftopnm's alpha " + std::to_string(alpha.size());
    std::string why;
    for (size_t i = 0; i < images.size(); ++i) {
        if (alpha[i].pixels.size() != images[i].pixels.size()) return "image " + std::to_string(i) + ": sizes differ";
        size_t differing = 0;
        for (size_t p = 0; p < alpha[i].pixels.size(); ++p) {
            const bool ours_clear = images[i].transparent == images[i].pixels[p];
            const bool theirs_clear = alpha[i].pixels[p] == Rgb{0, 0, 0};
            if (ours_clear != theirs_clear) ++differing;
        }
        if (differing != 0) why += "image " + std::to_string(i) + ": " + std::to_string(differing) + " pixels differ; ";
    }
    return why;
}

// The Graphic Control Extension read as giftopnm reads it: the same pixels
// transparent, image by image, on every corpus file it accepts whole.
TEST(GifCorpus, TransparencyLikeGiftopnm) {
    REQUIRE_CORPUS();
    REQUIRE_TOOL("giftopnm");
    testkit::TempDir dir;
    size_t with_transparency = 0;
    for (const std::string& path : corpus_files()) {
        if (known_disagreements.count(path) != 0) continue;
        SCOPED_TRACE(path);
        const std::string full = testkit::corpus_dir() + "/" + path;
        const std::string alpha_file = dir.file("alpha.pbm");
        const testkit::RunResult netpbm =
            testkit::run_process("giftopnm", {"-image=all", "-alphaout=" + alpha_file, full}, dir.path());
        if (netpbm.exit_status != 0) continue;
        std::vector<RgbImage> alpha;
        ASSERT_TRUE(parse_pnm_stream(testkit::read_file(alpha_file), alpha)) << "unreadable giftopnm alpha";
        const DecodeRun ours = decode_file(full);
        for (const DecodedImage& image : ours.images()) with_transparency += image.transparent >= 0;
        const std::string diff = transparency_difference(ours, alpha);
        const auto known = known_transparency_disagreements.find(path);
        if (known == known_transparency_disagreements.end()) {
            EXPECT_EQ(diff, "") << "new disagreement with giftopnm";
        } else {
            EXPECT_NE(diff, "") << "listed disagreement no longer occurs (" << known->second << "): remove it";
        }
    }
    EXPECT_GT(with_transparency, 0u) << "no corpus image has a transparent index";
}

// GIFs that GIF89a's letter does not allow and viewers open all the same,
// made here after the corpus files that have them: the aspect byte 49,
// which means square pixels (iss634.gif), minimum code sizes 1 (set_hsts.gif)
// and 9 to 11 (issue_2811.gif: 11), and image data that ends at its
// terminator without an end code once every pixel is there
// (gifplayer-muybridge.gif).
struct MadeCase {
    const char* note;
    Gif gif;
};

std::vector<MadeCase> viewer_cases() {
    std::vector<MadeCase> cases;
    {
        Gif gif;
        gif.aspect = 49;
        Frame first = make_frame(45, 40, random_pixels(45, 40, 256, 21, true), random_palette(256, 22));
        first.lzw.deferred_clear = true;
        Frame second = make_frame(30, 20, random_pixels(30, 20, 256, 23), random_palette(256, 24), true);
        gif.frames = {first, second};
        cases.push_back({"aspect byte 49, no global table, local tables", gif});
    }
    // giftopnm widens codes of size 1 a code later than giflib, whose
    // reading the decoder follows: they agree on one pixel, the end code
    // second (gif.h). Longer streams are checked in the LZW tests.
    for (const uint8_t pixel : {uint8_t{0}, uint8_t{1}}) {
        Gif gif = make_gif({{192, 192, 192}, {10, 20, 200}}, {make_frame(1, 1, {pixel})});
        gif.frames[0].lzw.min_code_size = 1;
        gif.frames[0].extensions_before = {graphic_control_extension(0, 0)};
        cases.push_back({pixel == 0 ? "minimum code size 1, pixel 0" : "minimum code size 1, pixel 1", gif});
    }
    for (const int size : {9, 10, 11}) {
        Gif gif = make_gif(random_palette(256, 26), {make_frame(100, 100, random_pixels(100, 100, 256, 27))});
        gif.frames[0].lzw.min_code_size = size;
        gif.frames[0].lzw.clear_every = 3000;
        Frame smooth = make_frame(64, 33, random_pixels(64, 33, 200, 28, true), {}, true);
        smooth.lzw.min_code_size = size;
        gif.frames.push_back(smooth);
        cases.push_back({size == 9 ? "minimum code size 9" : size == 10 ? "minimum code size 10" : "minimum code size 11",
                         gif});
    }
    {
        Gif gif = make_gif(random_palette(128, 29), {});
        for (uint32_t i = 0; i < 3; ++i) {
            Frame frame = make_frame(40, 25, random_pixels(40, 25, 128, 30 + i, i != 1), {}, i == 2);
            frame.lzw.end_code = i == 1;  // the first and last without one
            gif.frames.push_back(frame);
        }
        cases.push_back({"image data ending at its terminator without an end code", gif});
    }
    return cases;
}

// Every image of a GIF as giftopnm decodes it; the last is the picture the
// program writes. Empty when giftopnm refuses the file.
std::vector<RgbImage> giftopnm_images(const testkit::TempDir& dir, const std::string& gif) {
    const testkit::RunResult netpbm = testkit::run_process("giftopnm", {"-image=all", gif}, dir.path());
    std::vector<RgbImage> images;
    EXPECT_EQ(netpbm.exit_status, 0) << netpbm.errors;
    if (netpbm.exit_status == 0) {
        EXPECT_TRUE(parse_pnm_stream(netpbm.output, images)) << "unreadable giftopnm output";
    }
    return images;
}

// PIC.GIF in dir converts in colour without a preview, and Ghostscript draws
// the file, one device pixel a sample, as giftopnm decodes the GIF's last image.
void expect_converted_as_giftopnm_decodes(const testkit::TempDir& dir) {
    const std::vector<RgbImage> theirs = giftopnm_images(dir, "PIC.GIF");
    ASSERT_FALSE(theirs.empty());
    // gifplayer-muybridge.gif writes its file 380 times: slow under the sanitizers.
    const testkit::RunResult run = testkit::run_tamsel({"/R", "/P", "PIC"}, dir.path(), 900);
    ASSERT_EQ(run.exit_status, 0) << run.output << run.errors;
    const testkit::GhostscriptDrawing gs =
        testkit::draw_with_ghostscript(dir.path(), "PIC.EPS", "png16m", {"-r72", "-dEPSCrop"});
    ASSERT_TRUE(gs.drawn) << gs.run.errors;
    const RgbImage& expected = theirs.back();
    ASSERT_EQ(gs.image.width, expected.width);
    ASSERT_EQ(gs.image.height, expected.height);
    size_t differing = 0;
    for (size_t p = 0; p < expected.pixels.size(); ++p) differing += gs.image.pixels[p] != expected.pixels[p];
    EXPECT_EQ(differing, 0u) << "pixels drawn otherwise than giftopnm decodes them";
}

TEST(GifViewersOpen, MadeFilesDecodeConvertAndDrawAsGiftopnmDecodes) {
    REQUIRE_TOOL("giftopnm");
    REQUIRE_TOOL("gs");
    REQUIRE_TOOL("pngtopnm");
    for (const MadeCase& c : viewer_cases()) {
        SCOPED_TRACE(c.note);
        testkit::TempDir dir;
        write_gif(dir.file("PIC.GIF"), c.gif);
        EXPECT_EQ(difference(decode_file(dir.file("PIC.GIF")), giftopnm_images(dir, "PIC.GIF")), "");
        expect_converted_as_giftopnm_decodes(dir);
    }
}

// The corpus files the patterns come from.
TEST(GifViewersOpen, CorpusFilesConvertAndDrawAsGiftopnmDecodes) {
    REQUIRE_CORPUS();
    REQUIRE_TOOL("giftopnm");
    REQUIRE_TOOL("gs");
    REQUIRE_TOOL("pngtopnm");
    for (const char* path : {"pillow/Tests/images/iss634.gif", "image-gif/tests/samples/set_hsts.gif",
                             "pillow/Tests/images/issue_2811.gif", "image-gif/tests/samples/gifplayer-muybridge.gif"}) {
        SCOPED_TRACE(path);
        testkit::TempDir dir;
        std::filesystem::copy_file(testkit::corpus_dir() + "/" + path, dir.file("PIC.GIF"));
        expect_converted_as_giftopnm_decodes(dir);
    }
}

// Files made by the test encoder, checked against giftopnm as well, so that
// the encoder and the decoder cannot agree on a shared mistake: a 2-colour
// image with minimum code size 2, interlace, a full table without a clear
// code, 1-byte sub-blocks, local tables and the global table after them.
TEST(GifAgainstGiftopnm, EncodedFilesDecodeAlike) {
    REQUIRE_TOOL("giftopnm");
    auto frame_of = [](uint16_t width, uint16_t height, int colours, uint32_t seed) {
        Frame frame;
        frame.width = width;
        frame.height = height;
        frame.pixels = random_pixels(width, height, colours, seed, seed % 2 == 0);
        return frame;
    };
    struct Case {
        const char* note;
        Gif gif;
    };
    std::vector<Case> cases;
    {
        Gif gif;
        gif.global_palette = {{10, 20, 30}, {200, 100, 0}};
        Frame frame = frame_of(61, 17, 2, 1);
        frame.lzw.min_code_size = 2;
        gif.frames = {frame};
        cases.push_back({"2-colour table, minimum code size 2", gif});
        gif.frames[0].interlaced = true;
        gif.frames[0].lzw.sub_block_size = 1;
        cases.push_back({"the same, interlaced, in 1-byte sub-blocks", gif});
    }
    {
        Gif gif;
        gif.global_palette = random_palette(256, 2);
        Frame frame = frame_of(300, 120, 256, 3);
        frame.lzw.deferred_clear = true;
        frame.lzw.initial_clear = false;
        gif.frames = {frame};
        cases.push_back({"full table without a clear code, no initial clear", gif});
    }
    {
        Gif gif;
        gif.screen_width = 64;
        gif.screen_height = 64;
        gif.global_palette = random_palette(8, 4);
        Frame a = frame_of(40, 30, 8, 5);
        Frame b = frame_of(64, 64, 32, 6);
        b.local_palette = random_palette(32, 7);
        b.interlaced = true;
        Frame c = frame_of(10, 50, 8, 8);
        c.left = 20;
        c.lzw.clear_every = 9;
        gif.frames = {a, b, c};
        cases.push_back({"local table between global-table frames", gif});
    }
    testkit::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const std::string path = dir.file("encoded.gif");
        write_gif(path, c.gif);
        const testkit::RunResult netpbm = testkit::run_process("giftopnm", {"-image=all", path}, dir.path());
        ASSERT_EQ(netpbm.exit_status, 0) << netpbm.errors;
        std::vector<RgbImage> theirs;
        ASSERT_TRUE(parse_pnm_stream(netpbm.output, theirs));
        EXPECT_EQ(difference(decode_file(path), theirs), "");
    }
}

}  // namespace
