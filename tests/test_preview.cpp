// SPDX-License-Identifier: MIT
// The 1-bit TIFF preview and the DOS EPS binary header, checked on files the
// real program writes: the header's offsets, the TIFF directory byte by
// byte, libtiff reading the preview back, and Ghostscript drawing the file.
#include <gtest/gtest.h>

#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testkit/eps_layout.h"
#include "testkit/ghostscript.h"
#include "testkit/gif_encoder.h"
#include "testkit/pnm.h"
#include "testkit/test_env.h"
#include "testkit/tiff_preview.h"
#include "testkit/work_files.h"

namespace {

using testkit::Frame;
using testkit::Gif;
using testkit::Rgb;
using testkit::grey_of;

// A picture as grey levels, rows top first.
struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> grey;
};

// What the last image of the file should look like. Each colour table
// overwrites the levels of its entries and nothing else, so a local table
// leaves the global table's other entries in place.
Picture expected_picture(const Gif& gif) {
    uint8_t levels[256] = {};
    const auto apply = [&levels](const std::vector<Rgb>& table) {
        for (size_t i = 0; i < table.size(); ++i) levels[i] = grey_of(table[i]);
    };
    apply(gif.global_palette);
    for (const Frame& f : gif.frames) apply(f.local_palette);
    const Frame& last = gif.frames.back();
    Picture p{last.width, last.height, {}};
    for (uint8_t index : last.pixels) p.grey.push_back(levels[index]);
    return p;
}

// Writes the GIF as PIC.gif in dir, converts it with the preview on and
// returns PIC.EPS.
std::string convert(const Gif& gif, const testkit::TempDir& dir) {
    testkit::write_gif(dir.file("PIC.gif"), gif);
    const auto run = testkit::run_tamsel({"PIC"}, dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.output << run.errors;
    return testkit::read_file(dir.file("PIC.EPS"));
}

// Checks the binary header, the ends of the PostScript section and the TIFF
// header and directory; returns the two sections, or nothing if the file is
// too broken to cut them out.
std::optional<testkit::Sections> check_layout(const std::string& eps, uint32_t width, uint32_t height) {
    EXPECT_EQ(testkit::binary_header_problem(eps), "");
    const auto sections = testkit::split_sections(eps, true);
    if (!sections) {
        ADD_FAILURE() << "the binary header does not place the sections in the file of " << eps.size() << " bytes";
        return std::nullopt;
    }
    EXPECT_TRUE(sections->postscript.starts_with(testkit::PS_FIRST_LINE));
    EXPECT_TRUE(sections->postscript.ends_with(testkit::PS_ENDING));

    const std::string_view tiff = sections->tiff;
    EXPECT_TRUE(tiff.starts_with(testkit::TIFF_HEADER));
    const auto directory = testkit::read_tiff_directory(tiff);
    if (!directory) {
        ADD_FAILURE() << "TIFF section of " << tiff.size() << " bytes holds no directory";
        return std::nullopt;
    }
    // The strips start after the directory and its next-directory offset.
    constexpr uint32_t STRIPS = 98;
    const testkit::TiffEntry entries[] = {
        {255, 3, 1, 1},     {256, 3, 1, width}, {257, 3, 1, height},
        {259, 3, 1, 32773}, {262, 3, 1, 1},     {273, 4, 1, STRIPS},
        {279, 4, 1, static_cast<uint32_t>(tiff.size() - STRIPS)},
    };
    EXPECT_EQ(directory->entries.size(), std::size(entries));
    for (size_t i = 0; i < std::size(entries) && i < directory->entries.size(); ++i) {
        SCOPED_TRACE("directory entry " + std::to_string(i + 1));
        const testkit::TiffEntry& got = directory->entries[i];
        EXPECT_EQ(got.tag, entries[i].tag);
        EXPECT_EQ(got.type, entries[i].type);
        EXPECT_EQ(got.count, entries[i].count);
        // A SHORT value fills the first two bytes of the field, the rest zero.
        EXPECT_EQ(got.value, entries[i].value);
    }
    EXPECT_EQ(directory->next_directory, 0u) << "next-directory offset";
    if (tiff.size() < STRIPS) return std::nullopt;
    return sections;
}

// Reads the preview through libtiff, where any warning or error fails the
// test, and checks every pixel against the threshold: grey above 128 is a
// set bit (white), 128 and below a clear one (black). Bits after the last
// pixel of a row must be clear.
void check_with_libtiff(std::string_view tiff, const Picture& picture, const std::string& path) {
    const testkit::Preview t = testkit::read_preview(tiff, path);
    ASSERT_TRUE(t.opened);
    EXPECT_EQ(t.width, picture.width);
    EXPECT_EQ(t.height, picture.height);
    EXPECT_EQ(t.bits_per_sample, 1);
    EXPECT_EQ(t.samples_per_pixel, 1);
    EXPECT_EQ(t.photometric, testkit::TIFF_MIN_IS_BLACK);
    EXPECT_EQ(t.compression, testkit::TIFF_PACKBITS);
    EXPECT_EQ(t.directories, 1u);
    for (const std::string& message : t.messages) ADD_FAILURE() << "libtiff: " << message;

    const size_t row_bytes = (picture.width + 7) / 8;
    EXPECT_EQ(t.scanline_size, row_bytes);
    ASSERT_EQ(t.rows.size(), t.height);
    size_t wrong = 0;
    for (uint32_t y = 0; y < t.height && y < picture.height; ++y) {
        for (uint32_t x = 0; x < row_bytes * 8 && x < t.scanline_size * 8; ++x) {
            const bool white = t.bit(x, y);
            const bool want = x < picture.width && picture.grey[size_t{y} * picture.width + x] > 128;
            if (white != want && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << (white ? "white" : "black")
                              << (x < picture.width
                                      ? " for grey " + std::to_string(picture.grey[size_t{y} * picture.width + x])
                                      : std::string(" past the row's end"));
        }
    }
    EXPECT_EQ(wrong, 0u) << "wrong preview pixels";
}

// Colours around the threshold. Greys (g, g, g) have level g. The two
// colours weigh 128.99 and exactly 129: rounding would make the first white,
// and double-precision weights (0.30, 0.59, 0.11) give 128.999... for the
// second, making it black.
const std::vector<Rgb> threshold_palette = {
    {0, 0, 0},       {255, 255, 255}, {128, 128, 128}, {129, 129, 129},
    {101, 138, 157},  // 128.99: black
    {17, 188, 118},   // 129.00: white
    {255, 0, 0},     {0, 255, 0},     {0, 0, 255},     {127, 127, 127},
    {130, 130, 130}, {200, 90, 30},   {20, 180, 250},  {90, 200, 10},
    {250, 250, 0},   {60, 60, 200},
};
constexpr uint8_t BLACK = 0, WHITE = 1, GREY_128 = 2, GREY_129 = 3, BELOW = 4, ABOVE = 5;

// Row 0 alternates the threshold pairs side by side; row 1 is all white and
// row 2 all black (long runs: a row of 1025 pixels is 129 bytes); the rest
// is noise.
Frame threshold_frame(uint16_t width, uint16_t height, uint32_t seed) {
    Frame f;
    f.width = width;
    f.height = height;
    f.pixels = testkit::random_pixels(width, height, static_cast<int>(threshold_palette.size()), seed);
    const uint8_t pairs[] = {GREY_128, GREY_129, BELOW, ABOVE, GREY_129, GREY_128, ABOVE, BELOW};
    for (uint32_t x = 0; x < width; ++x) {
        f.pixels[x] = pairs[x % std::size(pairs)];
        if (height > 2) {
            f.pixels[width + x] = WHITE;
            f.pixels[2 * size_t{width} + x] = BLACK;
        }
    }
    return f;
}

TEST(Preview, EveryWidthReadsBackThroughLibtiff) {
    REQUIRE_LIBTIFF();
    struct Size {
        uint16_t width, height;
    };
    const Size sizes[] = {{1, 6}, {8, 5}, {9, 5}, {100, 50}, {1024, 4}, {1025, 5}, {3000, 4}};
    for (const Size& s : sizes) {
        SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
        testkit::TempDir dir;
        Gif gif;
        gif.global_palette = threshold_palette;
        gif.frames.push_back(threshold_frame(s.width, s.height, s.width));
        if (s.width == 1) {  // a column: the pair stacked
            gif.frames[0].pixels = {GREY_128, GREY_129, BELOW, ABOVE, WHITE, BLACK};
        }
        const std::string eps = convert(gif, dir);
        const auto sections = check_layout(eps, s.width, s.height);
        if (sections) check_with_libtiff(sections->tiff, expected_picture(gif), dir.file("preview.tif"));
    }
}

// Interlaced rows, local colour tables and several images in one file: the
// file left holds the last image, and so do its header and preview.
TEST(Preview, InterlacedLocalTablesAndTwoImages) {
    REQUIRE_LIBTIFF();
    struct Case {
        const char* what;
        Gif gif;
    };
    std::vector<Case> cases;

    Gif interlaced;
    interlaced.global_palette = threshold_palette;
    interlaced.frames.push_back(threshold_frame(37, 21, 11));
    interlaced.frames[0].interlaced = true;
    cases.push_back({"interlaced, 21 rows through all four passes", interlaced});

    Gif local;
    local.global_palette = std::vector<Rgb>(16, Rgb{255, 255, 255});
    local.frames.push_back(threshold_frame(40, 9, 12));
    local.frames[0].local_palette = threshold_palette;  // every global entry is white
    cases.push_back({"local table over a white global table", local});

    Gif two;
    two.global_palette = threshold_palette;
    two.frames.push_back(threshold_frame(64, 40, 13));
    Frame second = threshold_frame(23, 17, 14);
    second.interlaced = true;
    // The same colours in reverse order: every index changes sides.
    second.local_palette.assign(threshold_palette.rbegin(), threshold_palette.rend());
    two.frames.push_back(second);
    two.screen_width = 64;
    two.screen_height = 40;
    cases.push_back({"two images, the second smaller with a local table", two});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::TempDir dir;
        const Picture picture = expected_picture(c.gif);
        const std::string eps = convert(c.gif, dir);
        const auto sections = check_layout(eps, picture.width, picture.height);
        if (!sections) continue;
        const std::string size = std::to_string(picture.width) + " " + std::to_string(picture.height);
        EXPECT_NE(sections->postscript.find("%%TemplateBox:0 0 " + size + "\r\n"), std::string::npos);
        check_with_libtiff(sections->tiff, picture, dir.file("preview.tif"));
    }
}

// Ghostscript reads the file through its binary header and draws the
// PostScript image cropped to the bounding box, which with the preview on
// is 1.25 points per pixel. At 57.6 dpi a point is 0.8 device pixels, so a
// GIF pixel covers exactly one device pixel when the sizes are multiples of
// 4 (no resampling, no edge pixels shared). Every device pixel must then
// hold the GIF pixel's grey level; Ghostscript's colour handling may move a
// level by one.
TEST(Preview, GhostscriptDrawsTheGifPicture) {
    REQUIRE_TOOL("gs");
    struct Case {
        const char* what;
        Gif gif;
    };
    std::vector<Case> cases;

    Gif noise;
    noise.global_palette = testkit::random_palette(256, 21);
    noise.frames.push_back({});
    noise.frames[0].width = 64;
    noise.frames[0].height = 48;
    noise.frames[0].pixels = testkit::random_pixels(64, 48, 256, 22);
    cases.push_back({"256 random colours, every pixel its own", noise});

    Gif two;
    two.global_palette = testkit::grey_ramp_palette(256);
    two.frames.push_back({});
    two.frames[0].width = 40;
    two.frames[0].height = 40;
    two.frames[0].pixels = testkit::random_pixels(40, 40, 256, 23);
    Frame second;
    second.width = 100;
    second.height = 52;
    second.pixels = testkit::random_pixels(100, 52, 16, 24, true);
    second.local_palette = testkit::random_palette(16, 25);
    second.interlaced = true;
    two.frames.push_back(second);
    two.screen_width = 100;
    two.screen_height = 52;
    cases.push_back({"two images, the second interlaced with a local table", two});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::TempDir dir;
        const Picture want = expected_picture(c.gif);
        convert(c.gif, dir);
        const auto gs = testkit::draw_with_ghostscript(dir.path(), "PIC.EPS", "pgmraw",
                                                        {"-dEPSCrop", "-r57.6", "-dGraphicsAlphaBits=1"});
        ASSERT_EQ(gs.run.exit_status, 0) << gs.run.output << gs.run.errors;
        ASSERT_TRUE(gs.drawn) << "Ghostscript wrote no PGM";
        const testkit::RgbImage& drawn = gs.image;
        ASSERT_EQ(drawn.width, want.width);
        ASSERT_EQ(drawn.height, want.height);
        size_t wrong = 0;
        for (size_t i = 0; i < want.grey.size(); ++i) {
            const int level = drawn.pixels[i][0];
            const int diff = level - int{want.grey[i]};
            if ((diff < -1 || diff > 1) && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << i % want.width << "," << i / want.width << " drawn "
                              << level << ", GIF grey " << int{want.grey[i]};
        }
        EXPECT_EQ(wrong, 0u) << "pixels off by more than one level";
    }
}

}  // namespace
