// SPDX-License-Identifier: MIT
// --dpi=N: a pixel drawn 72 / N points, with the preview and without it;
// the bounding box rounded out to whole points with the exact size in
// %%HiResBoundingBox (DSC 3.0); the TIFF preview stating N pixels to the
// inch. Ghostscript draws the files and libtiff reads the preview, so the
// sizes are checked by programs nobody here wrote. The words --dpi refuses
// are a table of usage errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "driver/reasons.h"
#include "testkit/driver_run.h"
#include "testkit/eps_layout.h"
#include "testkit/ghostscript.h"
#include "testkit/gif_encoder.h"
#include "testkit/test_env.h"
#include "testkit/tiff_preview.h"
#include "testkit/work_files.h"

namespace {

using testkit::Gif;

// Black and white pixels at random, each on one side of the preview's threshold.
Gif two_level_gif(uint16_t width, uint16_t height) {
    return testkit::make_gif({{0, 0, 0}, {255, 255, 255}}, {testkit::random_frame(width, height, 2, width + 3u * height)});
}

// The value of the first header comment "%%NAME" (after its colon), or nothing.
std::optional<std::string> comment(const std::string& eps, const std::string& name) {
    const size_t at = eps.find("\r\n%%" + name + ":");
    if (at == std::string::npos) return std::nullopt;
    const size_t start = at + 4 + name.size() + 1;
    std::string value = eps.substr(start, eps.find("\r\n", start) - start);
    value.erase(0, value.find_first_not_of(' '));
    return value;
}

// The file written for the words, from a GIF of the size given.
std::string convert(const testkit::TempDir& dir, uint16_t width, uint16_t height, const std::vector<std::string>& words) {
    testkit::write_gif(dir.file("pic.gif"), two_level_gif(width, height));
    std::vector<std::string> args = words;
    args.push_back("pic");
    const auto run = testkit::run_driver(args, dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.errors;
    return testkit::read_file(dir.file("PIC.EPS"));
}

// ---------------------------------------------------------------------------
// The header comments and the drawn size.

struct BoxCase {
    std::string label;
    uint16_t width, height;
    std::vector<std::string> words;
    std::string bounding_box, hires_box, pixwidth, pixheight;
};

class Boxes : public ::testing::TestWithParam<BoxCase> {};

TEST_P(Boxes, AreTheDrawnSizeRoundedOutAndExact) {
    const BoxCase& c = GetParam();
    testkit::TempDir dir;
    const std::string eps = convert(dir, c.width, c.height, c.words);
    EXPECT_EQ(comment(eps, "BoundingBox"), c.bounding_box);
    EXPECT_EQ(comment(eps, "HiResBoundingBox"), c.hires_box);
    EXPECT_NE(eps.find("\r\n/pixwidth " + c.pixwidth + " def\r\n/pixheight " + c.pixheight + " def\r\n"),
              std::string::npos);
    // The pixel size of the template stays the GIF's.
    EXPECT_EQ(comment(eps, "TemplateBox"), "0 0 " + std::to_string(c.width) + " " + std::to_string(c.height));
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, Boxes,
    ::testing::Values(
        BoxCase{"inch_preview", 300, 150, {"--dpi=300"}, "0 0 72 36", "0 0 72 36", "72", "36"},
        BoxCase{"inch_plain", 300, 150, {"--dpi", "300", "/P"}, "25 40 97 76", "25 40 97 76", "72", "36"},
        BoxCase{"fractions", 240, 160, {"--dpi=7"}, "0 0 2469 1646", "0 0 2468.571429 1645.714286",
                "2468.571429", "1645.714286"},
        BoxCase{"fractions_plain", 100, 1, {"/P", "--dpi=96"}, "25 40 100 41", "25 40 100 40.75", "75", "0.75"},
        BoxCase{"one_pixel_most", 1, 1, {"--dpi=65535"}, "0 0 1 1", "0 0 0.001099 0.001099", "0.001099",
                "0.001099"},
        BoxCase{"compact_colour", 5, 3, {"/C", "/R", "--dpi=72"}, "0 0 5 3", "0 0 5 3", "5", "3"}),
    [](const auto& param_info) { return param_info.param.label; });

// Without --dpi nothing is stated and the sizes are the old ones.
TEST(Boxes, WithoutTheOptionNoneIsStated) {
    testkit::TempDir dir;
    const std::string preview = convert(dir, 300, 150, {});
    EXPECT_EQ(comment(preview, "BoundingBox"), "0 0 375 187");
    EXPECT_EQ(comment(preview, "HiResBoundingBox"), std::nullopt);
    const std::string plain = convert(dir, 300, 150, {"/P"});
    EXPECT_EQ(comment(plain, "BoundingBox"), "25 40 325 190");
    EXPECT_EQ(comment(plain, "HiResBoundingBox"), std::nullopt);
}

// ---------------------------------------------------------------------------
// Ghostscript: at --dpi=300 a 300-pixel-wide GIF is an inch wide.

class Drawn : public ::testing::TestWithParam<bool> {};

// Drawn at 300 dots to the inch on the cropped page, every GIF pixel is one
// device pixel, each of the GIF's level.
TEST_P(Drawn, OnePixelADotAtTheStatedResolution) {
    REQUIRE_TOOL("gs");
    const bool preview = GetParam();
    testkit::TempDir dir;
    std::vector<std::string> words = {"--dpi=300"};
    if (!preview) words.push_back("/P");
    const Gif gif = two_level_gif(300, 150);
    convert(dir, 300, 150, words);
    const auto gs = testkit::draw_with_ghostscript(dir.path(), "PIC.EPS", "pgmraw",
                                                   {"-r300", "-dEPSCrop", "-dGraphicsAlphaBits=1"});
    ASSERT_TRUE(gs.drawn) << gs.run.errors;
    ASSERT_EQ(gs.image.width, 300u);
    ASSERT_EQ(gs.image.height, 150u);
    size_t wrong = 0;
    for (size_t i = 0; i < gs.image.pixels.size(); ++i) {
        const uint8_t want = gif.frames[0].pixels[i] == 0 ? 0 : 255;
        if (gs.image.pixels[i][0] != want && ++wrong <= 5)
            ADD_FAILURE() << "pixel " << i % 300 << "," << i / 300 << " is " << int{gs.image.pixels[i][0]};
    }
    EXPECT_EQ(wrong, 0u);
}

// On the whole page at 72 dots to the inch, the picture covers 72 x 36
// points, from the page's corner with the preview and from 25, 40 without.
TEST_P(Drawn, AnInchWideOnThePage) {
    REQUIRE_TOOL("gs");
    const bool preview = GetParam();
    testkit::TempDir dir;
    testkit::write_gif(dir.file("pic.gif"), testkit::make_gif({{0, 0, 0}}, {testkit::make_frame(300, 150, std::vector<uint8_t>(300 * 150, 0))}));
    std::vector<std::string> args = {"--dpi=300", "pic"};
    if (!preview) args.push_back("/P");
    ASSERT_EQ(testkit::run_driver(args, dir.path()).exit_status, 0);
    const auto gs = testkit::draw_with_ghostscript(dir.path(), "PIC.EPS", "pgmraw",
                                                   {"-r72", "-dGraphicsAlphaBits=1", "-dDEVICEWIDTHPOINTS=200",
                                                    "-dDEVICEHEIGHTPOINTS=100", "-dFIXEDMEDIA"});
    ASSERT_TRUE(gs.drawn) << gs.run.errors;
    uint32_t left = gs.image.width, right = 0, top = gs.image.height, bottom = 0;
    for (uint32_t y = 0; y < gs.image.height; ++y)
        for (uint32_t x = 0; x < gs.image.width; ++x)
            if (gs.image.pixels[size_t{y} * gs.image.width + x][0] < 128) {
                left = std::min(left, x);
                right = std::max(right, x + 1);
                top = std::min(top, y);
                bottom = std::max(bottom, y + 1);
            }
    EXPECT_EQ(right - left, 72u);
    EXPECT_EQ(bottom - top, 36u);
    EXPECT_EQ(left, preview ? 0u : 25u);
    EXPECT_EQ(gs.image.height - bottom, preview ? 0u : 40u);
}

INSTANTIATE_TEST_SUITE_P(Preview, Drawn, ::testing::Bool(),
                         [](const auto& param_info) { return param_info.param ? "with_preview" : "plain"; });

// ---------------------------------------------------------------------------
// The preview's resolution, read by libtiff.

TEST(PreviewResolution, StatesThePixelsToTheInch) {
    REQUIRE_LIBTIFF();
    for (const uint32_t dpi : {1u, 300u, 65535u}) {
        testkit::TempDir dir;
        const std::string eps = convert(dir, 13, 5, {"--dpi=" + std::to_string(dpi)});
        const auto sections = testkit::split_sections(eps, true);
        ASSERT_TRUE(sections);
        EXPECT_EQ(testkit::binary_header_problem(eps), "");
        const testkit::Preview p = testkit::read_preview(sections->tiff, dir.file("preview.tif"));
        ASSERT_TRUE(p.opened);
        for (const std::string& message : p.messages) ADD_FAILURE() << "libtiff: " << message;
        EXPECT_TRUE(p.resolution_stated);
        EXPECT_EQ(p.x_resolution, static_cast<float>(dpi));
        EXPECT_EQ(p.y_resolution, static_cast<float>(dpi));
        EXPECT_EQ(p.resolution_unit, 2) << "inch";
        EXPECT_EQ(p.width, 13u);
        ASSERT_EQ(p.rows.size(), 5u);
    }
}

// The same picture with and without --dpi has the same preview pixels, and
// without it no resolution is stated.
TEST(PreviewResolution, ChangesNothingElse) {
    REQUIRE_LIBTIFF();
    testkit::TempDir dir;
    const std::string plain_eps = convert(dir, 21, 9, {});
    const std::string stated_eps = convert(dir, 21, 9, {"--dpi=150"});
    const auto plain_sections = testkit::split_sections(plain_eps, true);
    const auto stated_sections = testkit::split_sections(stated_eps, true);
    ASSERT_TRUE(plain_sections && stated_sections);
    const testkit::Preview plain = testkit::read_preview(plain_sections->tiff, dir.file("plain.tif"));
    const testkit::Preview stated = testkit::read_preview(stated_sections->tiff, dir.file("stated.tif"));
    ASSERT_TRUE(plain.opened && stated.opened);
    EXPECT_FALSE(plain.resolution_stated);
    EXPECT_TRUE(stated.resolution_stated);
    EXPECT_EQ(plain.rows, stated.rows);
    const auto directory = testkit::read_tiff_directory(stated_sections->tiff);
    ASSERT_TRUE(directory);
    for (size_t i = 1; i < directory->entries.size(); ++i)
        EXPECT_LT(directory->entries[i - 1].tag, directory->entries[i].tag) << "tags in ascending order";
}

// ---------------------------------------------------------------------------
// What --dpi refuses: a usage error, and nothing converted.

struct RefusedCase {
    std::vector<std::string> words;
    std::string error;
};

class Refused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(Refused, IsAUsageError) {
    testkit::TempDir dir;
    testkit::write_gif(dir.file("pic.gif"), two_level_gif(4, 4));
    std::vector<std::string> args = GetParam().words;
    args.push_back("pic");
    const auto run = testkit::run_driver(args, dir.path());
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors, "tamsel: " + GetParam().error + "\nTry 'tamsel --help' for more information.\n");
    EXPECT_FALSE(testkit::read_file(dir.file("PIC.EPS")).size() > 0);
}

INSTANTIATE_TEST_SUITE_P(
    Words, Refused,
    ::testing::Values(RefusedCase{{"--dpi=0"}, "option --dpi takes a whole number from 1 to 65535, not 0"},
                      RefusedCase{{"--dpi", "65536"}, "option --dpi takes a whole number from 1 to 65535, not 65536"},
                      RefusedCase{{"--dpi=99999999999"},
                                  "option --dpi takes a whole number from 1 to 65535, not 99999999999"},
                      RefusedCase{{"--dpi=3e2"}, "option --dpi takes a whole number from 1 to 65535, not 3e2"},
                      RefusedCase{{"--dpi", "-5"}, "option --dpi takes a whole number from 1 to 65535, not -5"},
                      RefusedCase{{"--dpi", "+5"}, "option --dpi takes a whole number from 1 to 65535, not +5"},
                      RefusedCase{{"--dpi="}, "option --dpi needs a N"},
                      RefusedCase{{"--dpi=3", "--dpi=4"}, "--dpi N may be given only once"}));

}  // namespace
