// SPDX-License-Identifier: MIT
// The writer's picture and container tables, and the capture that feeds
// them: which picture an image gets, its colours as data, the levels of
// indices beyond the file's tables, and what each container names itself.
#include <gtest/gtest.h>

#include <cstring>

#include "eps/eps_container.h"
#include "eps/eps_picture.h"
#include "gif/gif.h"

namespace {

struct CaptureCase {
    const char* what;
    uint16_t palette_most;  // of the file, as the decoder gives it
    uint32_t black_from;    // the first index captured as black
};

// The grey map holds levels earlier files left; the file's largest table
// decides which of them count. A file that has read no table keeps them all.
TEST(EpsCapture, LevelsBeyondTheFilesLargestTableAreBlack) {
    const CaptureCase cases[] = {
        {"no table yet", 0, 256},
        {"two entries", 2, 2},
        {"sixteen entries", 16, 16},
        {"every entry", 256, 256},
    };
    for (const CaptureCase& c : cases) {
        SCOPED_TRACE(c.what);
        gif_image = GifImage{};
        gif_image.width = 3;
        gif_image.height = 2;
        gif_image.palette_count = c.palette_most;
        gif_image.palette_most = c.palette_most;
        gif_image.transparent = true;
        gif_image.transparent_index = 9;
        std::memset(grey_map, 200, sizeof grey_map);
        EpsCapture capture{};
        eps_capture_image(capture);
        EXPECT_EQ(capture.width, 3u);
        EXPECT_EQ(capture.height, 2u);
        EXPECT_EQ(capture.palette_count, c.palette_most);
        EXPECT_TRUE(capture.transparent);
        EXPECT_EQ(capture.transparent_index, 9);
        for (uint32_t i = 0; i < 256; ++i) ASSERT_EQ(capture.levels[i], i < c.black_from ? 200 : 0) << i;
    }
    std::memset(grey_map, 0, sizeof grey_map);
    gif_image = GifImage{};
}

struct PictureCase {
    const char* what;
    bool colour, transparency;      // the options
    uint32_t palette_count;         // of the capture
    bool transparent;
    EpsPicture picture;
    bool indexed;
    EpsDeviceSpace device;
    uint32_t bytes_per_entry;
};

const PictureCase picture_cases[] = {
    {"grey", false, false, 16, true, EPS_PICTURE_GREY, false, EpsDeviceSpace::grey, 0},
    {"/R", true, false, 16, false, EPS_PICTURE_COLOUR, true, EpsDeviceSpace::rgb, 3},
    {"/R on a file without a table", true, false, 0, false, EPS_PICTURE_GREY, false, EpsDeviceSpace::grey, 0},
    {"/R /T", true, true, 16, true, EPS_PICTURE_MASKED_COLOUR, true, EpsDeviceSpace::rgb, 3},
    {"/T", false, true, 16, true, EPS_PICTURE_MASKED_GREY, true, EpsDeviceSpace::grey, 1},
    {"/T without a transparent index", false, true, 16, false, EPS_PICTURE_GREY, false, EpsDeviceSpace::grey, 0},
};

class PictureOf : public testing::TestWithParam<PictureCase> {};

// The lookup table lists the entries up to the last that is not black, from
// the captured table or levels, never the decoder's record.
TEST_P(PictureOf, ChoosesThePictureAndGivesItsColoursAsData) {
    const PictureCase& c = GetParam();
    EpsOptions options;
    options.colour = c.colour;
    options.transparency = c.transparency;
    EpsCapture capture{};
    capture.palette_count = c.palette_count;
    capture.transparent = c.transparent;
    capture.transparent_index = 7;
    for (uint32_t i = 0; i < 12; ++i) {
        capture.levels[i] = static_cast<uint8_t>(i + 1);
        capture.palette[i][2] = static_cast<uint8_t>(i + 1);
    }
    const EpsPicture picture = eps_picture_of(options, capture);
    ASSERT_EQ(picture, c.picture);
    const EpsPictureRow& row = eps_picture_row(picture);
    EXPECT_EQ(row.picture, picture);
    EXPECT_EQ(row.samples_per_pixel, 1u);
    const EpsColourSpace space = eps_picture_colours(row, capture);
    EXPECT_EQ(space.indexed, c.indexed);
    EXPECT_EQ(space.device, c.device);
    EXPECT_EQ(space.masked, c.transparency && c.transparent);
    if (space.masked) {
        EXPECT_EQ(space.masked_index, 7);
    }
    const uint8_t(&samples)[256] = eps_picture_samples(row, capture);
    if (!c.indexed) {
        EXPECT_EQ(samples[3], capture.levels[3]) << "the samples are not the levels";
        return;
    }
    EXPECT_EQ(samples[3], 3) << "the samples are not the indices";
    EXPECT_EQ(space.lookup_entries, 256u);
    EXPECT_EQ(space.bytes_per_entry, c.bytes_per_entry);
    EXPECT_EQ(space.entries_given, 12u);
    const uint8_t* expected = c.bytes_per_entry == 3 ? &capture.palette[0][0] : capture.levels;
    EXPECT_EQ(space.lookup, expected);
}

INSTANTIATE_TEST_SUITE_P(Options, PictureOf, testing::ValuesIn(picture_cases),
                         [](const testing::TestParamInfo<PictureCase>& param) {
                             return "case" + std::to_string(param.index);
                         });

// What the writer's users read of a container: the page and the driver
// name files and their type from it.
TEST(EpsContainerTable, TheRowNamesItsExtensionAndMimeType) {
    EpsOptions options;
    for (const bool preview : {true, false}) {
        options.preview = preview;
        EXPECT_STREQ(eps_file_extension(options), "EPS");
        EXPECT_STREQ(eps_mime_type(options), "application/postscript");
    }
    const EpsContainerRow& row = eps_container_row(EPS_CONTAINER_EPS);
    EXPECT_EQ(row.container, EPS_CONTAINER_EPS);
    EXPECT_STREQ(row.extension, eps_file_extension(options));
}

// Lays the picture out as it has always been: 1.25 points a pixel with the
// preview, shifted 25 40 without.
TEST(EpsContainerTable, EpsLaysThePictureOut) {
    EpsOptions options;
    const EpsGeometry with = eps_container_row(EPS_CONTAINER_EPS).lay_out(100, 50, options);
    EXPECT_EQ(with.pixwidth, 125u);
    EXPECT_EQ(with.pixheight, 62u);
    EXPECT_EQ(with.left + with.bottom, 0u);
    options.preview = false;
    const EpsGeometry without = eps_container_row(EPS_CONTAINER_EPS).lay_out(100, 50, options);
    EXPECT_EQ(without.pixwidth, 100u);
    EXPECT_EQ(without.pixheight, 50u);
    EXPECT_EQ(without.left, 25u);
    EXPECT_EQ(without.bottom, 40u);
}

}  // namespace
