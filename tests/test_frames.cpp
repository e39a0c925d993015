// SPDX-License-Identifier: MIT
// --frame=N: the screen once images 1 to N are drawn. Ghostscript draws each
// /P file one device pixel a sample; the drawing is ImageMagick's composed
// frame (convert 'x.gif[0-K]' -coalesce) pixel for pixel, grey, in colour
// and masked, and Pillow's (seek, convert('RGBA')) save for the differences
// listed in Difference, which Firefox and Chromium settle. A masked file's
// alpha is 0 exactly where the screen is transparent, under Ghostscript's
// pngalpha and in MuPDF after ps2pdf. Also: N beyond the images, and the
// default's line on standard error when its file holds less.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "testkit/corpus_manifest.h"
#include "testkit/frame_oracles.h"
#include "testkit/ghostscript.h"
#include "testkit/gif_encoder.h"
#include "testkit/pdf_checks.h"
#include "testkit/pnm.h"
#include "testkit/test_env.h"
#include "testkit/work_files.h"

namespace {

using testkit::Frame;
using testkit::Gif;
using testkit::Rgb;
using testkit::RgbImage;
using Switches = std::vector<std::string>;

// Where ImageMagick and Pillow part, and what Firefox and Chromium draw
// (each checked through the browsers' ImageDecoder, frame by frame, on the
// GIFs made below). Everywhere, Pillow paints the screen's background
// colour where no image has drawn yet and where disposal 2 clears; both
// browsers leave those pixels transparent, as ImageMagick does
// (background_painted in oracle_difference). Where the first image has no
// transparent index and leaves part of the screen undrawn, ImageMagick and
// Pillow both paint the background colour under a later image's
// transparent pixels there; both browsers leave them transparent, and so
// does the file. The oracles cannot settle that, so the made GIFs give
// such a first image a transparent index. Beyond that:
enum class Settled {
    // Nothing more: the file draws ImageMagick's frame.
    as_imagemagick,
    // Disposal 4 on the second image: ImageMagick keeps the screen; Pillow
    // and both browsers put back the screen from before the image, as for
    // 3. From the third image on, the file draws Pillow's frame.
    disposal_4_as_pillow,
    // Disposal 5, 6 or 7 on the second image: Pillow puts back the screen
    // from before the image; ImageMagick and both browsers keep it, as for
    // 1. The file draws ImageMagick's frame.
    disposal_5_to_7_as_imagemagick,
    // The first image disposed with 2, 3 or 4: ImageMagick paints colour
    // around its rectangle, or under the next image's transparent pixels,
    // and Pillow paints the background. Both browsers leave the screen
    // transparent and draw the next image as if it came first. From the
    // second image on, the file draws ImageMagick's frame of the GIF
    // without its first image.
    first_disposed_as_without_it,
    // A screen 0 wide or high, or smaller than the first image: ImageMagick
    // cuts the image to the screen, or takes the image's size for a 0.
    // Chromium and Pillow widen the screen to the first image's right and
    // bottom edges and keep the image in its place; Firefox takes the
    // image's size and moves it to 0,0. The file does as Chromium: it draws
    // ImageMagick's frame of the GIF with its screen declared that large.
    screen_grown,
};

// A made GIF, the screen its header declares when that is 0 or smaller
// than the first image, and how its frames are settled.
struct Made {
    std::string name;
    Gif gif;
    Settled settled = Settled::as_imagemagick;
    uint16_t declared_width = 0, declared_height = 0;  // with screen_grown
};
void PrintTo(const Made& made, std::ostream* out) { *out << made.name; }

Frame frame_at(uint16_t left, uint16_t top, uint16_t width, uint16_t height, int colours, uint32_t seed,
               std::vector<uint8_t> control = {}) {
    Frame f = testkit::random_frame(width, height, colours, seed);
    f.left = left;
    f.top = top;
    if (!control.empty()) f.extensions_before = {control};
    return f;
}

std::vector<Made> made_gifs() {
    std::vector<Made> out;
    // Each disposal method on the second image, whose rectangle the third
    // overlaps; the first and third have transparent pixels of their own.
    for (uint8_t disposal = 0; disposal < 8; ++disposal) {
        Gif gif = testkit::make_gif(testkit::random_palette(8, 40u + disposal), {});
        gif.screen_width = 24;
        gif.screen_height = 16;
        gif.frames.push_back(frame_at(0, 0, 20, 14, 8, 1, testkit::graphic_control_extension(0, 0, 4, 1)));
        gif.frames.push_back(frame_at(5, 3, 10, 8, 8, 2, testkit::graphic_control_extension(0, 1, 4, disposal)));
        gif.frames.push_back(frame_at(8, 6, 12, 9, 8, 3, testkit::graphic_control_extension(0, 2, 4, 0)));
        const Settled settled = disposal == 4  ? Settled::disposal_4_as_pillow
                                : disposal > 4 ? Settled::disposal_5_to_7_as_imagemagick
                                               : Settled::as_imagemagick;
        out.push_back({"disposal_" + std::to_string(disposal), gif, settled});
        Gif opaque = gif;  // the same without a transparent index
        opaque.frames[1].extensions_before = {testkit::graphic_control_extension(0, -1, 4, disposal)};
        out.push_back({"disposal_" + std::to_string(disposal) + "_opaque", opaque, settled});
    }
    // The first image disposed of, the second with transparent pixels.
    for (const uint8_t disposal : {uint8_t{2}, uint8_t{3}, uint8_t{4}}) {
        Gif gif = testkit::make_gif(testkit::random_palette(4, 45u + disposal), {});
        gif.screen_width = 16;
        gif.screen_height = 12;
        gif.frames.push_back(frame_at(2, 2, 8, 6, 4, 11, testkit::graphic_control_extension(0, -1, 4, disposal)));
        gif.frames.push_back(frame_at(6, 5, 6, 5, 4, 12, testkit::graphic_control_extension(0, 0, 4, 0)));
        out.push_back({"first_disposal_" + std::to_string(disposal), gif, Settled::first_disposed_as_without_it});
    }
    // Screens 0 wide or high, or smaller than the first image, at its place
    // or reaching beyond it; the second image reaches beyond the screen.
    struct Small {
        const char* name;
        uint16_t width, height, left, top;
    };
    for (const Small small : {Small{"screen_0_by_0", 0, 0, 3, 2}, Small{"screen_0_wide", 0, 12, 3, 2},
                              Small{"screen_0_high", 14, 0, 3, 2}, Small{"screen_smaller", 6, 5, 0, 0},
                              Small{"screen_smaller_offset", 6, 5, 2, 1}, Small{"screen_reached_beyond", 12, 10, 4, 4}}) {
        Gif gif = testkit::make_gif(testkit::random_palette(4, 53), {});
        gif.frames.push_back(frame_at(small.left, small.top, 10, 8, 4, 13, testkit::graphic_control_extension(0, 2, 4, 0)));
        gif.frames.push_back(frame_at(8, 6, 6, 6, 4, 14, testkit::graphic_control_extension(0, 1, 4, 0)));
        out.push_back({small.name, gif, Settled::screen_grown, small.width, small.height});
    }
    // A first image that covers the screen, with transparent pixels: with
    // /T the default's picture of it, without /T white there.
    {
        Gif gif = testkit::make_gif(testkit::random_palette(4, 56), {});
        gif.screen_width = 12;
        gif.screen_height = 10;
        gif.frames.push_back(frame_at(0, 0, 12, 10, 4, 15, testkit::graphic_control_extension(0, 1, 4, 0)));
        gif.frames.push_back(frame_at(3, 2, 5, 5, 4, 16));
        out.push_back({"covering_with_transparency", gif});
    }
    // An image that reaches beyond the screen's right and bottom, with its own table.
    {
        Gif gif = testkit::make_gif(testkit::random_palette(4, 50), {});
        gif.screen_width = 20;
        gif.screen_height = 12;
        gif.frames.push_back(frame_at(0, 0, 20, 12, 4, 4));
        Frame beyond = frame_at(14, 7, 10, 9, 16, 5);
        beyond.local_palette = testkit::random_palette(16, 51);
        gif.frames.push_back(beyond);
        out.push_back({"beyond_the_screen", gif});
    }
    // A local table of 256 colours on every image: more than 256 colours on
    // the screen, and with the bottom rows never drawn, transparent ones too.
    {
        Gif gif = testkit::make_gif({}, {});
        gif.screen_width = 32;
        gif.screen_height = 20;
        for (uint16_t i = 0; i < 2; ++i) {
            Frame f = frame_at(static_cast<uint16_t>(16 * i), 0, 16, 16, 256, 6u + i,
                               testkit::graphic_control_extension(0, 7, 4, 1));
            f.local_palette = testkit::random_palette(256, 60u + i);
            gif.frames.push_back(f);
        }
        out.push_back({"local_tables_many_colours", gif});
    }
    return out;
}

// Converts PIC.GIF in dir with --frame=n and the switches into PIC.EPS.
testkit::RunResult convert(const testkit::TempDir& dir, unsigned n, const Switches& switches) {
    Switches args = {"--frame=" + std::to_string(n)};
    args.insert(args.end(), switches.begin(), switches.end());
    args.push_back("PIC");
    return testkit::run_tamsel(args, dir.path());
}

bool has(const Switches& s, const char* word) { return std::find(s.begin(), s.end(), word) != s.end(); }

// What the file must draw at each pixel of the composed screen: its colour
// or grey, or, where it is transparent, the paper (white) or nothing.
Rgb expected_colour(const RgbImage& screen, size_t i, bool colour) {
    if (screen.alpha[i] == 0) return {255, 255, 255};
    const Rgb c = screen.pixels[i];
    if (colour) return c;
    const uint8_t level = testkit::grey_of(c);
    return {level, level, level};
}

// "" when the file draws the screen exactly, else the first pixels that differ.
std::string drawing_difference(const testkit::TempDir& dir, const RgbImage& screen, const Switches& switches) {
    const bool masked = has(switches, "/T");
    // The EPS drawn by Ghostscript, the PDF by MuPDF, with alpha where masked.
    struct {
        RgbImage image;
    } gs;
    if (has(switches, "--pdf")) {
        std::string error;
        if (!testkit::draw_pdf_with_alpha(dir.path(), "PIC.PDF", gs.image, error)) return "MuPDF drew nothing: " + error;
    } else {
        const auto drawing = testkit::draw_with_ghostscript(dir.path(), "PIC.EPS", masked ? "pngalpha" : "png16m",
                                                            {"-r72", "-dEPSCrop", "-dGraphicsAlphaBits=1"});
        if (!drawing.drawn) return "Ghostscript drew nothing: " + drawing.run.errors;
        gs.image = drawing.image;
    }
    if (gs.image.width != screen.width || gs.image.height != screen.height)
        return "drawn " + std::to_string(gs.image.width) + "x" + std::to_string(gs.image.height) + ", screen " +
               std::to_string(screen.width) + "x" + std::to_string(screen.height);
    std::string why;
    size_t wrong = 0;
    for (size_t i = 0; i < screen.pixels.size(); ++i) {
        const bool clear = screen.alpha[i] == 0;
        bool right;
        if (masked && clear)
            right = gs.image.alpha[i] == 0;
        else
            right = gs.image.pixels[i] == expected_colour(screen, i, has(switches, "/R")) &&
                    (!masked || gs.image.alpha[i] == 255);
        if (!right && ++wrong <= 3) {
            const Rgb& d = gs.image.pixels[i];
            why += "pixel " + std::to_string(i % screen.width) + "," + std::to_string(i / screen.width) + " drawn " +
                   std::to_string(d[0]) + " " + std::to_string(d[1]) + " " + std::to_string(d[2]) +
                   (masked ? " alpha " + std::to_string(gs.image.alpha[i]) : "") + (clear ? " (clear); " : "; ");
        }
    }
    return wrong == 0 ? "" : std::to_string(wrong) + " pixels differ: " + why;
}

// Pillow against ImageMagick: every pixel where they differ must be
// background_painted (see Settled).
std::string oracle_difference(const RgbImage& magick, const RgbImage& pillow) {
    if (magick.width != pillow.width || magick.height != pillow.height) return "the oracles' sizes differ";
    size_t unexplained = 0;
    for (size_t i = 0; i < magick.pixels.size(); ++i) {
        const bool same = magick.alpha[i] == pillow.alpha[i] && (magick.alpha[i] == 0 || magick.pixels[i] == pillow.pixels[i]);
        if (same) continue;
        // background_painted
        if (magick.alpha[i] == 0 && pillow.alpha[i] == 255) continue;
        ++unexplained;
    }
    return unexplained == 0 ? "" : std::to_string(unexplained) + " pixels differ beyond the listed differences";
}

const std::vector<Switches>& switch_sets() {
    static const std::vector<Switches> sets = {
        {"/P"}, {"/P", "/R"}, {"/P", "/T"}, {"/P", "/R", "/T"}, {"/P", "/C", "/R", "/T"}, {"/P", "/C"}, {"/P", "/F", "/R", "/T"},
        // The PDF, drawn by MuPDF: grey and colour, with the colour key or
        // the soft mask.
        {"--pdf"}, {"--pdf", "/T"}, {"--pdf", "/R", "/T"},
    };
    return sets;
}

// The made GIF as PIC.GIF in dir, its screen as declared; with
// first_disposed_as_without_it, REST.GIF without its first image too, and
// with screen_grown, GROWN.GIF with the screen Chromium draws.
void write_made(const testkit::TempDir& dir, const Made& made) {
    std::vector<uint8_t> bytes = testkit::encode_gif(made.gif);
    if (made.settled == Settled::screen_grown) {
        const testkit::Frame& first = made.gif.frames[0];
        Gif grown = made.gif;
        grown.screen_width = std::max<uint16_t>(made.declared_width, static_cast<uint16_t>(first.left + first.width));
        grown.screen_height = std::max<uint16_t>(made.declared_height, static_cast<uint16_t>(first.top + first.height));
        testkit::write_gif(dir.file("GROWN.GIF"), grown);
        // The logical screen's width and height, after the signature.
        bytes[6] = static_cast<uint8_t>(made.declared_width);
        bytes[7] = static_cast<uint8_t>(made.declared_width >> 8);
        bytes[8] = static_cast<uint8_t>(made.declared_height);
        bytes[9] = static_cast<uint8_t>(made.declared_height >> 8);
    }
    if (made.settled == Settled::first_disposed_as_without_it) {
        Gif rest = made.gif;
        rest.frames.erase(rest.frames.begin());
        testkit::write_gif(dir.file("REST.GIF"), rest);
    }
    testkit::write_file(dir.file("PIC.GIF"), {bytes.begin(), bytes.end()});
}

// The screen as the browsers show it once images 1 to n are drawn, from
// the oracles as settled; the oracles checked against each other where
// they should agree.
testkit::ComposedFrame settled_frame(const testkit::TempDir& dir, Settled settled, unsigned n) {
    switch (settled) {
        case Settled::first_disposed_as_without_it:
            if (n >= 2) return testkit::imagemagick_frame(dir.path(), "REST.GIF", n - 1);
            break;
        case Settled::screen_grown: {
            const auto magick = testkit::imagemagick_frame(dir.path(), "GROWN.GIF", n);
            const auto pillow = testkit::pillow_frame(dir.path(), "PIC.GIF", n);
            if (magick.ok && pillow.ok) {
                EXPECT_EQ(oracle_difference(magick.image, pillow.image), "") << "Pillow";
            }
            return magick;
        }
        case Settled::disposal_4_as_pillow:
            if (n >= 3) return testkit::pillow_frame(dir.path(), "PIC.GIF", n);
            break;
        case Settled::disposal_5_to_7_as_imagemagick:
            if (n >= 3) return testkit::imagemagick_frame(dir.path(), "PIC.GIF", n);
            break;
        case Settled::as_imagemagick: break;
    }
    const auto magick = testkit::imagemagick_frame(dir.path(), "PIC.GIF", n);
    const auto pillow = testkit::pillow_frame(dir.path(), "PIC.GIF", n);
    if (!pillow.ok) return pillow;
    if (magick.ok) {
        EXPECT_EQ(oracle_difference(magick.image, pillow.image), "") << "ImageMagick against Pillow";
    }
    return magick;
}

// Every N of the GIF in dir as PIC.GIF, in every switch set.
void expect_frames_as_oracles(const testkit::TempDir& dir, unsigned images, const std::vector<unsigned>& frames,
                              Settled settled = Settled::as_imagemagick) {
    for (const unsigned n : frames) {
        if (n > images) continue;
        SCOPED_TRACE("--frame=" + std::to_string(n));
        const auto expected = settled_frame(dir, settled, n);
        ASSERT_TRUE(expected.ok) << expected.why;
        for (const Switches& switches : switch_sets()) {
            SCOPED_TRACE(testing::PrintToString(switches));
            const auto run = convert(dir, n, switches);
            ASSERT_EQ(run.exit_status, 0) << run.output << run.errors;
            EXPECT_EQ(drawing_difference(dir, expected.image, switches), "");
        }
    }
}

class MadeFrames : public testing::TestWithParam<Made> {};

TEST_P(MadeFrames, DrawAsImageMagickAndPillowComposeThem) {
    REQUIRE_TOOL("gs");
    REQUIRE_TOOL("convert");
    REQUIRE_TOOL("pngtopnm");
    REQUIRE_TOOL(testkit::pillow_python());
    testkit::TempDir dir;
    write_made(dir, GetParam());
    const auto images = static_cast<unsigned>(GetParam().gif.frames.size());
    std::vector<unsigned> all;
    for (unsigned n = 1; n <= images; ++n) all.push_back(n);
    expect_frames_as_oracles(dir, images, all, GetParam().settled);
}

INSTANTIATE_TEST_SUITE_P(Frames, MadeFrames, testing::ValuesIn(made_gifs()),
                         [](const testing::TestParamInfo<Made>& made) { return made.param.name; });

// The corpus's animations and images that do not cover their screen, at
// their first, second and last image.
const char* const corpus_frame_files[] = {
    "image-gif/tests/samples/anim-gr.gif",
    "libgd/tests/gif/gif-conformance/valid/dispose_none.gif",
    "libgd/tests/gif/gif-conformance/valid/dispose_previous.gif",
    "libgd/tests/gif/gif-conformance/valid/dispose_background.gif",
    "libgd/tests/gif/gif-conformance/valid/overlapping_frames.gif",
    "libgd/tests/gif/gif-conformance/valid/small_frame_big_canvas.gif",
    "libgd/tests/gif/gif-conformance/valid/mixed_ct.gif",
    // A panorama built up over 259 images; single images smaller than their screen.
    "image-gif/tests/samples/sample_big.gif",
    "pillow/Tests/images/first_frame_transparency.gif",
    "libgd/tests/gif/bug00060.gif",
};

class CorpusFrames : public testing::TestWithParam<const char*> {};

TEST_P(CorpusFrames, DrawAsImageMagickAndPillowComposeThem) {
    REQUIRE_CORPUS();
    REQUIRE_TOOL("gs");
    REQUIRE_TOOL("convert");
    REQUIRE_TOOL("pngtopnm");
    REQUIRE_TOOL(testkit::pillow_python());
    testkit::TempDir dir;
    std::filesystem::copy_file(testkit::corpus_dir() + "/" + GetParam(), dir.file("PIC.GIF"));
    const auto run = convert(dir, 100000, {"/P"});
    // The reason names how many images the file holds.
    const std::string holds = "but the GIF holds ";
    const size_t at = run.errors.find(holds);
    ASSERT_NE(at, std::string::npos) << run.errors;
    const auto images = static_cast<unsigned>(std::stoul(run.errors.substr(at + holds.size())));
    expect_frames_as_oracles(dir, images, {1, 2, images});
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusFrames, testing::ValuesIn(corpus_frame_files),
                         [](const testing::TestParamInfo<const char*>& file) {
                             std::string name = std::filesystem::path(file.param).stem().string();
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// ps2pdf keeps the exact mask of the indexed, the RGB and the grey pictures.
TEST(FrameMask, Ps2pdfKeepsItExactly) {
    REQUIRE_TOOL("ps2pdf");
    REQUIRE_TOOL("mutool");
    REQUIRE_TOOL("convert");
    for (const Made& made : made_gifs()) {
        if (made.name != "disposal_2" && made.name != "local_tables_many_colours") continue;
        SCOPED_TRACE(made.name);
        testkit::TempDir dir;
        testkit::write_gif(dir.file("PIC.GIF"), made.gif);
        const auto n = static_cast<unsigned>(made.gif.frames.size());
        const auto magick = testkit::imagemagick_frame(dir.path(), "PIC.GIF", n);
        ASSERT_TRUE(magick.ok) << magick.why;
        for (const Switches& switches : {Switches{"/P", "/T"}, Switches{"/P", "/R", "/T"}, Switches{"/P", "/C", "/R", "/T"}}) {
            SCOPED_TRACE(testing::PrintToString(switches));
            ASSERT_EQ(convert(dir, n, switches).exit_status, 0);
            const auto pdf = testkit::run_process("ps2pdf", {"-dEPSCrop", "-dAutoFilterColorImages=false",
                                                             "-dAutoFilterGrayImages=false", "-dColorImageFilter=/FlateEncode",
                                                             "-dGrayImageFilter=/FlateEncode", "PIC.EPS", "PIC.pdf"},
                                                  dir.path());
            ASSERT_EQ(pdf.exit_status, 0) << pdf.errors;
            const auto drawing = testkit::draw_with_mupdf(dir.path(), "PIC.pdf", "72");
            ASSERT_TRUE(drawing.drawn) << drawing.run.errors;
            ASSERT_EQ(drawing.image.width, magick.image.width);
            ASSERT_EQ(drawing.image.height, magick.image.height);
            size_t wrong = 0;
            for (size_t i = 0; i < magick.image.alpha.size(); ++i)
                wrong += drawing.image.alpha[i] != (magick.image.alpha[i] == 0 ? 0 : 255);
            EXPECT_EQ(wrong, 0u);
        }
    }
}

Gif three_images() {
    Gif gif = testkit::make_gif(testkit::random_palette(4, 70), {});
    gif.screen_width = 16;
    gif.screen_height = 16;
    gif.frames.push_back(frame_at(6, 6, 4, 4, 4, 8));
    gif.frames.push_back(frame_at(0, 0, 16, 16, 4, 9));
    gif.frames.push_back(frame_at(2, 3, 5, 6, 4, 10));
    return gif;
}

// N beyond the images: a reason, a non-zero status and no file.
TEST(FrameOption, BeyondTheImagesGivesAReasonAndWritesNothing) {
    testkit::TempDir dir;
    testkit::write_gif(dir.file("anim.gif"), three_images());
    for (const char* word : {"--frame=4", "--frame=99"}) {
        const auto run = testkit::run_tamsel({word, "anim"}, dir.path());
        EXPECT_NE(run.exit_status, 0);
        EXPECT_NE(run.errors.find(std::string("tamsel: anim.gif: ") + word + ", but the GIF holds 3 images"),
                  std::string::npos)
            << run.errors;
        EXPECT_FALSE(std::filesystem::exists(dir.file("ANIM.EPS")));
    }
}

// Both spellings; a later broken image is never read.
TEST(FrameOption, StopsAfterImageNAndTakesBothSpellings) {
    testkit::TempDir dir;
    std::vector<uint8_t> bytes = testkit::encode_gif(three_images());
    bytes.resize(bytes.size() - 8);  // the third image's data cut short
    testkit::write_file(dir.file("anim.gif"), {bytes.begin(), bytes.end()});
    const auto broken = testkit::run_tamsel({"--frame=3", "anim"}, dir.path());
    EXPECT_NE(broken.exit_status, 0);
    const auto spaced = testkit::run_tamsel({"--frame", "2", "/P", "anim"}, dir.path());
    ASSERT_EQ(spaced.exit_status, 0) << spaced.errors;
    EXPECT_NE(spaced.output.find("basic image size: 16 x 16"), std::string::npos) << spaced.output;
    const std::string first = testkit::read_file(dir.file("ANIM.EPS"));
    ASSERT_EQ(testkit::run_tamsel({"--frame=2", "/P", "anim"}, dir.path()).exit_status, 0);
    EXPECT_EQ(testkit::read_file(dir.file("ANIM.EPS")), first);
}

// One image that covers its screen, without transparent pixels: the
// default's file, byte for byte.
TEST(FrameOption, OneImageCoveringItsScreenIsTheDefaultsFile) {
    testkit::TempDir dir;
    Gif gif = three_images();
    gif.frames = {gif.frames[1]};
    testkit::write_gif(dir.file("whole.gif"), gif);
    for (const Switches& switches : switch_sets()) {
        SCOPED_TRACE(testing::PrintToString(switches));
        Switches args = switches;
        args.push_back("whole");
        ASSERT_EQ(testkit::run_tamsel(args, dir.path()).exit_status, 0);
        const std::string file = has(switches, "--pdf") ? "WHOLE.PDF" : "WHOLE.EPS";
        const std::string alone = testkit::read_file(dir.file(file));
        args.insert(args.begin(), "--frame=1");
        ASSERT_EQ(testkit::run_tamsel(args, dir.path()).exit_status, 0);
        EXPECT_TRUE(testkit::read_file(dir.file(file)) == alone);
    }
}

// --frame beside the other options: each still does what it does.
TEST(FrameOption, GoesWithTheOtherOptions) {
    struct Case {
        Switches args;
        const char* file;       // the file written
        const char* holds;      // a text the file holds
        bool quiet;             // nothing on standard output
    };
    const Case cases[] = {
        {{"-q", "--frame=2", "/P", "anim"}, "ANIM.EPS", "%%BoundingBox", true},
        {{"-k", "--frame=2", "/P", "anim", "missing"}, "ANIM.EPS", "%%BoundingBox", false},
        {{"--keep-case", "--frame=2", "/P", "anim"}, "anim.eps", "%%Title: anim.eps", false},
        {{"--dpi=144", "--frame=2", "/P", "anim"}, "ANIM.EPS", "%%HiResBoundingBox: 25 40 33 48", false},
        {{"--frame=2", "/F", "/R", "/T", "/P", "anim"}, "ANIM.EPS", "/FlateDecode", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        testkit::TempDir dir;
        testkit::write_gif(dir.file("anim.gif"), three_images());
        const auto run = testkit::run_tamsel(c.args, dir.path());
        EXPECT_EQ(run.exit_status, c.args[0] == "-k" ? 1 : 0) << run.errors;
        EXPECT_EQ(run.output.empty(), c.quiet) << run.output;
        const std::string file = testkit::read_file(dir.file(c.file));
        EXPECT_NE(file.find(c.holds), std::string::npos) << file.substr(0, 400);
    }
}

TEST(FrameOption, RefusesWhatIsNotANumberFromOne) {
    testkit::TempDir dir;
    for (const char* word : {"--frame=0", "--frame=x", "--frame=-1", "--frame=4294967296"}) {
        const auto run = testkit::run_tamsel({word, "anim"}, dir.path());
        EXPECT_EQ(run.exit_status, 1) << word;
        EXPECT_NE(run.errors.find("option --frame takes a whole number from 1, not "), std::string::npos) << run.errors;
    }
    const auto twice = testkit::run_tamsel({"--frame=1", "--frame=2", "anim"}, dir.path());
    EXPECT_EQ(twice.exit_status, 1);
    EXPECT_NE(twice.errors.find("--frame N may be given only once"), std::string::npos) << twice.errors;
}

// The default's file holds less than the screen: a line on standard error.
TEST(DefaultNote, SaysWhenTheFileHoldsLessThanTheScreen) {
    testkit::TempDir dir;
    testkit::write_gif(dir.file("anim.gif"), three_images());
    Gif one = three_images();
    one.frames.resize(1);
    testkit::write_gif(dir.file("one.gif"), one);
    Gif whole = three_images();
    whole.frames = {whole.frames[1]};
    testkit::write_gif(dir.file("whole.gif"), whole);

    const auto anim = testkit::run_tamsel({"anim"}, dir.path());
    EXPECT_EQ(anim.exit_status, 0);
    EXPECT_EQ(anim.errors, "tamsel: anim.gif: the EPS holds image 3 of 3 alone, 5 x 6 of the 16 x 16 screen; "
                           "--frame=1 draws the screen as viewers first show it\n");
    const auto single = testkit::run_tamsel({"one"}, dir.path());
    EXPECT_EQ(single.errors, "tamsel: one.gif: the EPS holds its one image alone, 4 x 4 at 6,6 of the 16 x 16 "
                             "screen; --frame=1 draws the screen as viewers first show it\n");
    EXPECT_EQ(testkit::run_tamsel({"whole"}, dir.path()).errors, "");
}

}  // namespace
