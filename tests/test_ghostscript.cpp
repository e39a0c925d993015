// SPDX-License-Identifier: MIT
// Ghostscript as the reader of our PostScript: it draws the /P output at
// 72 dpi, where one sample is one point and the picture sits 25 points right
// and 40 points up from the page's bottom-left corner, and every device pixel
// must show the grey level the GIF asks for.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>

#include "testkit/ghostscript.h"
#include "testkit/gif_encoder.h"
#include "testkit/pnm.h"
#include "testkit/test_env.h"
#include "testkit/work_files.h"

namespace {

using testkit::Frame;
using testkit::Gif;
using testkit::Rgb;
using testkit::grey_of;
using testkit::make_frame;
using testkit::make_gif;

// Where the /P document places the picture, in points.
constexpr uint32_t PICTURE_LEFT = 25;
constexpr uint32_t PICTURE_BOTTOM = 40;
// White page around the picture on the other two sides.
constexpr uint32_t PAGE_MARGIN = 7;

// The GIF needs at least one frame, since the test takes the last one as the picture to expect.
// The palette is stated by hand for each case instead of being worked out from the GIF, so the
// choice between global and local table is itself under test.
struct RenderCase {
    const char* label;
    Gif gif;
    // The colour table that the last image must be drawn with.
    std::vector<Rgb> effective_palette;
};

std::vector<RenderCase> render_cases() {
    // The local tables have as many entries as the global one. Levels carry over between images,
    // so a smaller table would leave upper entries from the one before and no single palette would
    // describe the result.
    const auto colours16 = testkit::random_palette(16, 11);
    const auto global8 = testkit::random_palette(8, 12);
    const auto local8a = testkit::random_palette(8, 13);
    const auto local8b = testkit::random_palette(8, 14);
    const std::vector<Rgb> two_colours = {{200, 30, 30}, {20, 90, 250}};
    const std::vector<Rgb> black_white = {{0, 0, 0}, {255, 255, 255}};
    const auto ramp = testkit::grey_ramp_palette(256);

    std::vector<RenderCase> cases;
    // The passes bring 4, 4, 7 and 14 rows, 29 in all.
    cases.push_back({"interlaced, 29 rows through all four passes",
                     make_gif(colours16, {make_frame(37, 29, testkit::random_pixels(37, 29, 16, 1), {},
                                                     true)}),
                     colours16});
    // The two sizes differ as well, so a document left over from the first image would show in the
    // geometry too.
    cases.push_back({"two images with local tables: the second is drawn with its own",
                     make_gif(global8, {make_frame(23, 11, testkit::random_pixels(23, 11, 8, 2), local8a),
                                        make_frame(19, 13, testkit::random_pixels(19, 13, 8, 3), local8b,
                                                   true)}),
                     local8b});
    cases.push_back({"an image without a local table after one with: the global table again",
                     make_gif(global8, {make_frame(23, 11, testkit::random_pixels(23, 11, 8, 4), local8a),
                                        make_frame(21, 9, testkit::random_pixels(21, 9, 8, 5))}),
                     global8});
    cases.push_back({"two colours, black and white",
                     make_gif(black_white, {make_frame(33, 17, testkit::random_pixels(33, 17, 2, 6))}),
                     black_white});
    // By (30 R + 59 G + 11 B) div 100 these two colours come to 81 and 86, far enough apart that
    // swapped entries exceed the tolerance of one level.
    cases.push_back({"two colours, interlaced",
                     make_gif(two_colours,
                              {make_frame(16, 10, testkit::random_pixels(16, 10, 2, 7), {}, true)}),
                     two_colours});
    cases.push_back({"every grey level, wide rows",
                     make_gif(ramp, {make_frame(300, 60, testkit::random_pixels(300, 60, 256, 8))}),
                     ramp});
    return cases;
}

TEST(Ghostscript, DrawsEveryPixelAtItsPlaceAndLevel) {
    REQUIRE_TOOL("gs");
    for (const RenderCase& c : render_cases()) {
        SCOPED_TRACE(c.label);
        const Frame& last = c.gif.frames.back();
        const uint32_t w = last.width, h = last.height;
        // For the 37 x 29 case the page is 25 + 37 + 7 = 69 by 40 + 29 + 7 = 76 pixels.
        const uint32_t page_w = PICTURE_LEFT + w + PAGE_MARGIN;
        const uint32_t page_h = PICTURE_BOTTOM + h + PAGE_MARGIN;

        testkit::TempDir dir;
        testkit::write_gif(dir.file("pic.GIF"), c.gif);
        const auto run = testkit::run_tamsel({"/P", "pic"}, dir.path());
        ASSERT_EQ(run.exit_status, 0) << run.output;
        // The -g size counts device pixels, which equal points only because of -r72; changing the
        // resolution would break all the arithmetic below.
        const auto gs = testkit::draw_with_ghostscript(
            dir.path(), "PIC.EPS", "pgmraw", {"-r72", "-g" + std::to_string(page_w) + "x" + std::to_string(page_h)});
        ASSERT_EQ(gs.run.exit_status, 0) << gs.run.output << gs.run.errors;
        EXPECT_EQ(gs.run.errors, "");
        ASSERT_TRUE(gs.drawn) << "Ghostscript wrote no PGM";
        const testkit::RgbImage& page = gs.image;
        // Both sizes must hold before the loops, which index the page with page_w and page_h.
        ASSERT_EQ(page.width, page_w);
        ASSERT_EQ(page.height, page_h);

        // The picture's top row lies h points above its bottom edge.
        const uint32_t top = page_h - PICTURE_BOTTOM - h;
        // Both loops stop at five mismatches, so a shifted picture does not report thousands of
        // pixels.
        int wrong = 0;
        for (uint32_t y = 0; y < page_h && wrong < 5; ++y) {
            for (uint32_t x = 0; x < page_w && wrong < 5; ++x) {
                const bool inside = x >= PICTURE_LEFT && x < PICTURE_LEFT + w && y >= top && y < top + h;
                // The index is computed only when inside is true; elsewhere the unsigned
                // subtractions could wrap. At width 37 with top 7, device pixel (26, 8) reads
                // index 1 * 37 + 1 = 38.
                const int expected =
                    inside ? grey_of(c.effective_palette[last.pixels[size_t{y - top} * w + (x - PICTURE_LEFT)]])
                           : 255;
                const int drawn = page.pixels[size_t{y} * page_w + x][0];
                // Both values are int, so the difference may be negative. A level of 81 passes
                // when drawn as 80, 81 or 82.
                if (std::abs(drawn - expected) > 1) {
                    ++wrong;
                    ADD_FAILURE() << "device pixel (" << x << ", " << y << ")"
                                  << (inside ? " in the picture" : " outside the picture") << ": drawn "
                                  << drawn << ", expected " << expected;
                }
            }
        }
    }
}

}  // namespace
