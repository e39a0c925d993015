// SPDX-License-Identifier: MIT
// The compact body (/C): the same document as the default one but for its
// data source, the samples LZW-compressed in ASCII85 text. Each file is set
// beside the default file of the same GIF: the body must decode, through
// the test kit's ASCII85 and LZW decoders, to exactly the samples of the hex
// body; the prolog, the ending, the binary header and the preview must be the
// default file's but for the lines that read the data; the text must keep
// to DSC's lines; and Ghostscript must draw both files alike, pixel for
// pixel, for the small cases here, the sample, the corpus and the bench
// images, with the preview and without.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testkit/corpus_manifest.h"
#include "testkit/eps_layout.h"
#include "testkit/ghostscript.h"
#include "testkit/gif_encoder.h"
#include "testkit/hex.h"
#include "testkit/ps_filters.h"
#include "testkit/test_env.h"
#include "testkit/work_files.h"

namespace {

using testkit::Gif;

// One GIF converted twice in dir, as PIC.EPS with /C and as PLAIN.EPS
// without. Both runs must say the same and end alike; a GIF the program
// refuses leaves both files empty.
struct Pair {
    std::string compact, plain;
};

Pair convert_both(const testkit::TempDir& dir, const std::string& gif_path, bool preview) {
    std::filesystem::copy_file(gif_path, dir.file("pic.gif"), std::filesystem::copy_options::overwrite_existing);
    std::vector<std::string> args = {"pic"};
    if (!preview) args.push_back("/P");
    Pair pair;
    const auto plain = testkit::run_tamsel(args, dir.path(), 600);
    if (testkit::file_exists(dir.file("PIC.EPS"))) std::filesystem::rename(dir.file("PIC.EPS"), dir.file("PLAIN.EPS"));
    args.push_back("/C");
    const auto compact = testkit::run_tamsel(args, dir.path(), 600);
    EXPECT_EQ(compact.output, plain.output);
    EXPECT_EQ(compact.exit_status, plain.exit_status);
    if (plain.exit_status != 0) return pair;
    pair.compact = testkit::read_file(dir.file("PIC.EPS"));
    pair.plain = testkit::read_file(dir.file("PLAIN.EPS"));
    return pair;
}

// The lines that differ from the default prolog, in their place.
std::string expected_compact_prolog(std::string prolog) {
    const auto replace = [&prolog](const std::string& from, const std::string& to) {
        const size_t at = prolog.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos) prolog.replace(at, from.size(), to);
    };
    replace("\r\n%%PageOrigin:0 0\r\n", "\r\n%%LanguageLevel: 2\r\n%%PageOrigin:0 0\r\n");
    replace("/picstr width string def\r\n", "");
    replace("gsave\r\nwidth height 8\r\n[width 0 0 height neg 0 height]\r\n"
            "{currentfile picstr readhexstring pop}\r\nimage\r\n",
            "gsave\r\n/pictext currentfile /ASCII85Decode filter def\r\n"
            "/picdata pictext /LZWDecode filter def\r\nwidth height 8\r\n[width 0 0 height neg 0 height]\r\n"
            "picdata\r\nimage\r\npictext flushfile\r\n");
    return prolog;
}

// Everything but the body is the default file's; the body decodes to its
// samples and keeps to DSC's lines. Returns the body, the ASCII85 text.
std::string check_against_plain(const Pair& pair, bool preview) {
    const auto compact = testkit::split_sections(pair.compact, preview);
    const auto plain = testkit::split_sections(pair.plain, preview);
    if (!compact || !plain) {
        ADD_FAILURE() << "the sections cannot be told apart";
        return "";
    }
    if (preview) {
        EXPECT_EQ(testkit::binary_header_problem(pair.compact), "");
        EXPECT_TRUE(compact->tiff == plain->tiff) << "the previews differ";
    }
    const auto c = testkit::split_postscript(compact->postscript);
    const auto p = testkit::split_postscript(plain->postscript);
    if (!c || !p) {
        ADD_FAILURE() << "no prolog or ending";
        return "";
    }
    EXPECT_EQ(std::string(c->prolog), expected_compact_prolog(std::string(p->prolog)));

    const std::string body(c->rows);
    const auto text = testkit::ascii85_decode(body, 75);  // the grey picture's lines
    EXPECT_EQ(text.error, "");
    EXPECT_EQ(body.substr(text.used), "\r\n") << "the text ends with \"~>\" and its CR LF";
    testkit::LzwStats stats;
    const auto samples = testkit::lzw_decode(text.bytes, stats);
    EXPECT_EQ(samples.error, "");
    EXPECT_EQ(samples.used, text.bytes.size()) << "bytes after the EOD code";
    EXPECT_TRUE(stats.starts_with_clear);
    EXPECT_TRUE(samples.bytes == testkit::hex_samples(p->rows)) << "the samples differ from the hex body's";

    size_t start = 0, wrong = 0;
    for (size_t end; (end = body.find("\r\n", start)) != std::string::npos; start = end + 2) {
        const std::string_view line(body.data() + start, end - start);
        if ((line.size() > 255 || line.starts_with("%")) && ++wrong <= 3)
            ADD_FAILURE() << "line at " << start << " is " << line.size() << " bytes: " << line.substr(0, 20);
    }
    EXPECT_EQ(start, body.size());
    return body;
}

// Ghostscript draws both files with the page cropped to the bounding box,
// one device pixel a point; the drawings must be identical.
void expect_same_drawing(const testkit::TempDir& dir) {
    const std::vector<std::string> options = {"-r72", "-dEPSCrop", "-dGraphicsAlphaBits=1"};
    const auto compact = testkit::draw_with_ghostscript(dir.path(), "PIC.EPS", "pgmraw", options);
    ASSERT_TRUE(compact.drawn) << compact.run.output << compact.run.errors;
    EXPECT_EQ(compact.run.errors, "");
    const auto plain = testkit::draw_with_ghostscript(dir.path(), "PLAIN.EPS", "pgmraw", options);
    ASSERT_TRUE(plain.drawn) << plain.run.output << plain.run.errors;
    ASSERT_EQ(compact.image.width, plain.image.width);
    ASSERT_EQ(compact.image.height, plain.image.height);
    EXPECT_TRUE(compact.image.pixels == plain.image.pixels) << "Ghostscript draws the compact file otherwise";
}

struct SmallCase {
    const char* name;
    std::function<Gif()> make;
};

Gif noise_gif(uint16_t width, uint16_t height, int colours, uint32_t seed) {
    return testkit::make_gif(testkit::random_palette(colours, seed),
                              {testkit::random_frame(width, height, colours, seed)});
}

// Seed of a picture whose text has a line that would begin with '%'.
constexpr uint32_t PERCENT_LINE_SEED = 2;

const SmallCase small_cases[] = {
    {"one_pixel", [] { return testkit::make_gif({{90, 10, 200}, {0, 0, 0}}, {testkit::make_frame(1, 1, {0})}); }},
    {"one_colour_65535x4",  // long runs: most codes are the entry made just before
     [] {
         return testkit::make_gif({{120, 130, 140}, {0, 0, 0}},
                                   {testkit::make_frame(65535, 4, std::vector<uint8_t>(65535 * 4, 0))});
     }},
    {"noise_fills_the_table_many_times", [] { return noise_gif(700, 500, 256, 1); }},
    {"every_level",
     [] {
         std::vector<uint8_t> pixels;
         for (int r = 0; r < 16; ++r)
             for (int x = 0; x < 256; ++x) pixels.push_back(static_cast<uint8_t>((x + 17 * r) % 256));
         return testkit::make_gif(testkit::grey_ramp_palette(256), {testkit::make_frame(256, 16, pixels)});
     }},
    {"width_65535", [] { return noise_gif(65535, 2, 16, 2); }},
    {"a_line_that_would_begin_with_percent", [] { return noise_gif(60, 40, 16, PERCENT_LINE_SEED); }},
};

class CompactSmall : public testing::TestWithParam<std::tuple<size_t, bool>> {};

TEST_P(CompactSmall, DecodesToTheDefaultSamplesAndDrawsAlike) {
    const SmallCase& c = small_cases[std::get<0>(GetParam())];
    const bool preview = std::get<1>(GetParam());
    testkit::TempDir dir;
    testkit::write_gif(dir.file("source.gif"), c.make());
    const Pair pair = convert_both(dir, dir.file("source.gif"), preview);
    const std::string body = check_against_plain(pair, preview);
    if (std::string(c.name) == "a_line_that_would_begin_with_percent") {
        EXPECT_NE(body.find("\r\n %"), std::string::npos) << "the fixture no longer has such a line";
    }
    REQUIRE_TOOL("gs");
    expect_same_drawing(dir);
}

INSTANTIATE_TEST_SUITE_P(Cases, CompactSmall,
                         testing::Combine(testing::Range<size_t>(0, std::size(small_cases)), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<size_t, bool>>& param_info) {
                             return std::string(small_cases[std::get<0>(param_info.param)].name) +
                                    (std::get<1>(param_info.param) ? "_preview" : "_plain");
                         });

// The decision whether a file with a preview fits its binary header is made
// before the body, on the size of the hex body. It holds for the compact
// body because that is never the larger: here on noise of 256 levels, which
// LZW cannot shorten.
TEST(CompactSize, NoiseIsNoLargerThanTheHexBody) {
    testkit::TempDir dir;
    testkit::write_gif(dir.file("source.gif"), noise_gif(1000, 300, 256, 7));
    const Pair pair = convert_both(dir, dir.file("source.gif"), false);
    const auto c = testkit::split_postscript(pair.compact);
    const auto p = testkit::split_postscript(pair.plain);
    ASSERT_TRUE(c && p);
    EXPECT_LE(c->rows.size(), p->rows.size());
    EXPECT_GT(c->rows.size(), p->rows.size() * 8 / 10) << "noise should hardly compress";
}

// Real pictures: the sample, every valid GIF of the corpus, the bench
// images; each as a test of its own with the preview and without, and the
// corpus in shards, so that they run side by side.
// Returns the size of each compact file, 0 for a GIF refused.
std::vector<size_t> check_real_gifs(const std::vector<std::string>& paths, bool preview) {
    std::vector<size_t> sizes;
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        testkit::TempDir dir;
        const Pair pair = convert_both(dir, path, preview);
        sizes.push_back(pair.compact.size());
        if (pair.plain.empty()) continue;  // refused, alike
        check_against_plain(pair, preview);
        expect_same_drawing(dir);
    }
    return sizes;
}

class CompactReal : public testing::TestWithParam<bool> {};

TEST_P(CompactReal, TheSample) {
    REQUIRE_TOOL("gs");
    check_real_gifs({testkit::source_dir() + "/examples/sample.gif"}, GetParam());
}

TEST_P(CompactReal, TheBenchImages) {
    const std::string folder = testkit::shared_dir() + "/bench-images";
    std::vector<std::string> paths;
    if (std::filesystem::is_directory(folder))
        for (const auto& file : std::filesystem::directory_iterator(folder))
            if (file.path().extension() == ".gif") paths.push_back(file.path().string());
    if (paths.empty()) {
        if (testkit::running_in_ci()) FAIL() << "no bench images at " << folder;
        GTEST_SKIP() << "skipped: no bench images at " << folder;
    }
    std::sort(paths.begin(), paths.end());
    REQUIRE_TOOL("gs");
    const std::vector<size_t> sizes = check_real_gifs(paths, GetParam());
    if (GetParam()) return;

    // Without the preview, the compact file is at most 1.35 times the GIF,
    // and smaller than what netpbm's compressing pipeline writes.
    const bool netpbm = testkit::tool_available("giftopnm") && testkit::tool_available("ppmtopgm") &&
                        testkit::tool_available("pnmtops");
    if (!netpbm && testkit::running_in_ci()) ADD_FAILURE() << "netpbm is missing";
    for (size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(paths[i]);
        const auto gif_size = std::filesystem::file_size(paths[i]);
        EXPECT_LE(double(sizes[i]), 1.35 * double(gif_size)) << "GIF " << gif_size << " bytes";
        if (!netpbm) continue;
        testkit::TempDir dir;
        const auto run = testkit::run_shell("giftopnm '" + paths[i] +
                                                 "' | ppmtopgm | pnmtops -psfilter -level=2 -rle -ascii85 >out.ps",
                                             dir.path());
        ASSERT_EQ(run.exit_status, 0) << run.errors;
        EXPECT_LT(sizes[i], std::filesystem::file_size(dir.file("out.ps")));
    }
}

INSTANTIATE_TEST_SUITE_P(Files, CompactReal, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& param_info) {
                             return std::string(param_info.param ? "preview" : "plain");
                         });

constexpr size_t CORPUS_SHARDS = 4;

class CompactCorpus : public testing::TestWithParam<std::tuple<size_t, bool>> {};

TEST_P(CompactCorpus, EveryValidGif) {
    REQUIRE_CORPUS();
    const size_t shard = std::get<0>(GetParam());
    std::vector<std::string> paths;
    size_t index = 0;
    for (const auto& entry : testkit::corpus_entries())
        if (entry.kind == "valid" && index++ % CORPUS_SHARDS == shard)
            paths.push_back(testkit::corpus_dir() + "/" + entry.path);
    ASSERT_FALSE(paths.empty());
    REQUIRE_TOOL("gs");
    check_real_gifs(paths, std::get<1>(GetParam()));
}

INSTANTIATE_TEST_SUITE_P(Shards, CompactCorpus,
                         testing::Combine(testing::Range<size_t>(0, CORPUS_SHARDS), testing::Bool()),
                         [](const testing::TestParamInfo<std::tuple<size_t, bool>>& param_info) {
                             return "shard" + std::to_string(std::get<0>(param_info.param)) +
                                    (std::get<1>(param_info.param) ? "_preview" : "_plain");
                         });

}  // namespace
