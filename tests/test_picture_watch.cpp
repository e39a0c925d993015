// SPDX-License-Identifier: MIT
// The picture watch, which the page uses to show what each file holds: the
// rows it gives are the file's picture as Ghostscript draws the file, pixel
// for pixel, unpainted exactly where the page shows through; and it is told
// of each image in turn, so that a file rewritten by a later image, or left
// partial by one, is never shown with an earlier picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "driver/driver.h"
#include "eps/eps.h"
#include "gif/gif.h"
#include "testkit/ghostscript.h"
#include "testkit/gif_encoder.h"
#include "testkit/pnm.h"
#include "testkit/work_files.h"

namespace {

using testkit::Frame;
using testkit::Rgb;

// What the watch was told, as "begun" and "WxH" words, and the last
// picture's pixels, four bytes each.
std::string events;
std::vector<uint8_t> last_rgba;

void on_begun() { events += "begun "; }
void on_written(uint32_t width, uint32_t height) {
    events += std::to_string(width) + "x" + std::to_string(height) + " ";
    last_rgba.assign(size_t{width} * height * 4, 0x5A);
    for (uint32_t row = 0; row < height; ++row) eps_written_row(row, last_rgba.data() + size_t{row} * width * 4);
}

// The driver in this process, with the watch on, on the GIF at path.
int convert_watched(std::vector<std::string> words, const std::string& gif, const std::string& eps) {
    gif_reset();
    eps_reset();
    driver_reset();
    events.clear();
    last_rgba.clear();
    eps_watch_pictures({on_begun, on_written});
    words.insert(words.begin(), {"tamsel", "-q", "-o", eps});
    words.insert(words.end(), {"--", gif});
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const int status = driver_main(static_cast<int>(argv.size() - 1), argv.data());
    eps_reset();
    return status;
}

// Three images, the last smaller, with its own table and a transparent
// index that its pixels use.
testkit::Gif three_images() {
    Frame last = testkit::random_frame(25, 19, 16, 8);
    last.local_palette = testkit::random_palette(16, 5);
    last.extensions_before = {testkit::graphic_control_extension(0, 3)};
    return testkit::make_gif(testkit::random_palette(16, 6),
                             {testkit::random_frame(40, 30, 16, 7), testkit::random_frame(33, 17, 8, 4), last});
}

// The page shows through where the file leaves it unpainted.
const Rgb PAGE = {255, 0, 255};

class WatchedPicture : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(WatchedPicture, IsTheFileAsGhostscriptDrawsIt) {
    const testkit::TempDir dir;
    testkit::write_gif(dir.file("anim.gif"), three_images());
    std::vector<std::string> words = GetParam();
    words.push_back("/P");  // a pixel a point: one device pixel each at 72 dpi
    ASSERT_EQ(convert_watched(words, dir.file("anim.gif"), dir.file("PIC.EPS")), 0);
    ASSERT_EQ(events, "begun 40x30 begun 33x17 begun 25x19 ");

    std::vector<std::string> options = {"-r72", "-dEPSCrop"};
    for (const std::string& option : testkit::page_colour_options("1 0 1")) options.push_back(option);
    const auto gs = testkit::draw_with_ghostscript(dir.path(), "PIC.EPS", "png16m", options);
    ASSERT_TRUE(gs.drawn) << gs.run.output << gs.run.errors;
    ASSERT_EQ(gs.image.width, 25u);
    ASSERT_EQ(gs.image.height, 19u);
    size_t unpainted = 0;
    for (size_t i = 0; i < gs.image.pixels.size(); ++i) {
        const uint8_t* p = &last_rgba[i * 4];
        ASSERT_TRUE(p[3] == 0 || p[3] == 255) << "pixel " << i;
        const Rgb told = p[3] == 0 ? PAGE : Rgb{p[0], p[1], p[2]};
        if (p[3] == 0) {
            ++unpainted;
            EXPECT_EQ((Rgb{p[0], p[1], p[2]}), (Rgb{0, 0, 0})) << "pixel " << i;
        }
        ASSERT_EQ(told, gs.image.pixels[i]) << "pixel " << i % 25 << "," << i / 25;
    }
    const bool masked = std::find(words.begin(), words.end(), "/T") != words.end();
    if (masked) EXPECT_GT(unpainted, 0u) << "the transparent index is in the picture";
    else EXPECT_EQ(unpainted, 0u);
}

INSTANTIATE_TEST_SUITE_P(Pictures, WatchedPicture,
                         testing::Values(std::vector<std::string>{}, std::vector<std::string>{"/R"},
                                         std::vector<std::string>{"/T"}, std::vector<std::string>{"/R", "/T"},
                                         std::vector<std::string>{"/C", "/R", "/T"},
                                         std::vector<std::string>{"/F", "/R"}));

// Small images at offsets on a 48 x 36 screen: the first with a
// transparent index and disposal 2, the second with its own table, so that
// --frame=3 holds colours of two tables and clear pixels.
testkit::Gif offset_images() {
    Frame first = testkit::random_frame(20, 14, 16, 30);
    first.left = 3;
    first.top = 4;
    first.extensions_before = {testkit::graphic_control_extension(0, 2, 4, 2)};
    Frame own = testkit::random_frame(18, 12, 32, 31);
    own.left = 26;
    own.top = 2;
    own.local_palette = testkit::random_palette(32, 32);
    Frame last = testkit::random_frame(30, 10, 16, 33);
    last.left = 10;
    last.top = 24;
    last.extensions_before = {testkit::graphic_control_extension(0, 5)};
    testkit::Gif gif = testkit::make_gif(testkit::random_palette(16, 34), {first, own, last});
    gif.screen_width = 48;
    gif.screen_height = 36;
    return gif;
}

// The composed screen's picture in each form the writer gives it: grey
// levels, red, green and blue, an indexed picture, a mask sample before
// each pixel's colour, and the PDF's mask kept apart.
class WatchedScreen : public testing::TestWithParam<std::vector<std::string>> {};

TEST_P(WatchedScreen, IsTheFileAsGhostscriptDrawsIt) {
    const testkit::TempDir dir;
    testkit::write_gif(dir.file("offsets.gif"), offset_images());
    std::vector<std::string> words = GetParam();
    const bool pdf = std::find(words.begin(), words.end(), "--pdf") != words.end();
    if (!pdf) words.push_back("/P");  // a pixel a point
    const std::string file = pdf ? "PIC.PDF" : "PIC.EPS";
    ASSERT_EQ(convert_watched(words, dir.file("offsets.gif"), dir.file(file)), 0);
    ASSERT_EQ(events, "begun 48x36 ");

    // Ghostscript draws a PDF's soft mask onto its own white page, so the
    // PDF is drawn with its alpha; the EPS onto a page of PAGE's colour.
    std::vector<std::string> options = {"-r72"};
    if (!pdf) {
        options.push_back("-dEPSCrop");
        for (const std::string& option : testkit::page_colour_options("1 0 1")) options.push_back(option);
    }
    const auto gs = testkit::draw_with_ghostscript(dir.path(), file, pdf ? "pngalpha" : "png16m", options);
    ASSERT_TRUE(gs.drawn) << gs.run.output << gs.run.errors;
    ASSERT_EQ(gs.image.width, 48u);
    ASSERT_EQ(gs.image.height, 36u);
    if (pdf) {
        ASSERT_EQ(gs.image.alpha.size(), gs.image.pixels.size());
    }
    size_t unpainted = 0;
    for (size_t i = 0; i < gs.image.pixels.size(); ++i) {
        const uint8_t* p = &last_rgba[i * 4];
        ASSERT_TRUE(p[3] == 0 || p[3] == 255) << "pixel " << i;
        if (p[3] == 0) ++unpainted;
        if (pdf) {
            ASSERT_EQ(p[3], gs.image.alpha[i]) << "pixel " << i % 48 << "," << i / 48;
            if (p[3] == 0) continue;
        }
        const Rgb told = p[3] == 0 ? PAGE : Rgb{p[0], p[1], p[2]};
        ASSERT_EQ(told, gs.image.pixels[i]) << "pixel " << i % 48 << "," << i / 48;
    }
    const bool masked = std::find(words.begin(), words.end(), "/T") != words.end();
    if (masked) EXPECT_GT(unpainted, 0u) << "the screen is clear outside the images";
    else EXPECT_EQ(unpainted, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Frames, WatchedScreen,
    testing::Values(std::vector<std::string>{"--frame=3"}, std::vector<std::string>{"/T", "--frame=3"},
                    std::vector<std::string>{"/R", "--frame=3"}, std::vector<std::string>{"/R", "/T", "--frame=3"},
                    std::vector<std::string>{"/R", "--frame=1"}, std::vector<std::string>{"/R", "/T", "--frame=1"},
                    std::vector<std::string>{"/C", "/R", "/T", "--frame=3"},
                    std::vector<std::string>{"--pdf", "/T", "--frame=3"},
                    std::vector<std::string>{"--pdf", "/R", "/T", "--frame=3"}));

// Its last image cut short: the file is partial, and the watch is told
// that the image began, never that it was written.
TEST(PictureWatch, IsNotToldOfAnImageThatStoppedPartWay) {
    const testkit::TempDir dir;
    testkit::Gif gif = three_images();
    gif.frames.back().lzw.end_code = false;
    gif.frames.back().lzw.terminator = false;
    std::vector<uint8_t> bytes = testkit::encode_gif(gif);
    bytes.resize(bytes.size() - 20);
    testkit::write_file(dir.file("cut.gif"), bytes);
    EXPECT_NE(convert_watched({}, dir.file("cut.gif"), dir.file("PIC.EPS")), 0);
    EXPECT_EQ(events, "begun 40x30 begun 33x17 begun ");
}

}  // namespace
