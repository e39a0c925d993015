// SPDX-License-Identifier: MIT
// Random images through the test encoder and back through gif_decode: every
// LZW minimum code size decoded (1 to 11), plain and interlaced, with the code-stream quirks
// that real encoders produce. Pixels must come back exactly, row by row.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/gif_encoder.h"
#include "testkit/gif_recorder.h"

namespace {

using namespace testkit;

std::vector<uint32_t> display_rows_in_file_order(uint32_t height, bool interlaced) {
    if (interlaced) return interlaced_row_order(height);
    std::vector<uint32_t> rows(height);
    for (uint32_t r = 0; r < height; ++r) rows[r] = r;
    return rows;
}

// Decodes the encoded file and checks every frame against what went in.
void expect_round_trip(const Gif& gif) {
    const DecodeRun run = decode_bytes(encode_gif(gif));
    ASSERT_EQ(run.result, GIF_OK);
    ASSERT_EQ(run.count(GifEventKind::error), 0u);
    const std::vector<DecodedImage> images = run.images();
    ASSERT_EQ(images.size(), gif.frames.size());
    for (size_t i = 0; i < images.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const Frame& frame = gif.frames[i];
        const DecodedImage& image = images[i];
        EXPECT_TRUE(image.ended);
        EXPECT_EQ(image.width, frame.width);
        EXPECT_EQ(image.height, frame.height);
        EXPECT_EQ(image.left, frame.left);
        EXPECT_EQ(image.top, frame.top);
        EXPECT_EQ(image.interlaced, frame.interlaced ? 0x40 : 0);
        EXPECT_EQ(image.rows, display_rows_in_file_order(frame.height, frame.interlaced));
        EXPECT_TRUE(image.pixels == frame.pixels) << "decoded pixels differ";
        const std::vector<Rgb>& table = frame.local_palette.empty() ? gif.global_palette : frame.local_palette;
        for (size_t c = 0; c < table.size(); ++c) EXPECT_EQ(image.palette[c], table[c]) << "entry " << c;
    }
}

// Pixels of every colour the code size has roots for, or of all 256 for the
// sizes above 8, whose further roots are no pixels.
Gif one_frame(uint16_t width, uint16_t height, int min_code_size, uint32_t seed, bool smooth) {
    const int colours = min_code_size < 8 ? 1 << min_code_size : 256;
    Gif gif;
    gif.global_palette = random_palette(colours, seed);
    Frame frame;
    frame.width = width;
    frame.height = height;
    frame.pixels = random_pixels(width, height, colours, seed, smooth);
    frame.lzw.min_code_size = min_code_size;
    gif.frames.push_back(frame);
    return gif;
}

struct StreamShape {
    const char* name;
    LzwOptions lzw;
};

LzwOptions shape(bool initial_clear, int clear_every, int sub_block_size) {
    LzwOptions lzw;
    lzw.initial_clear = initial_clear;
    lzw.clear_every = clear_every;
    lzw.sub_block_size = sub_block_size;
    return lzw;
}

const StreamShape stream_shapes[] = {
    {"plain", shape(true, 0, 255)},
    {"no initial clear", shape(false, 0, 255)},
    {"clear every 37 codes", shape(true, 37, 255)},
    {"no initial clear, clear every 5 codes", shape(false, 5, 200)},
    {"sub-blocks of 1 byte", shape(true, 0, 1)},
    {"sub-blocks of 7 bytes, clears", shape(false, 61, 7)},
};

TEST(GifRoundTrip, EveryCodeSizeAndStreamShapePlainAndInterlaced) {
    for (int mcs = 1; mcs <= 11; ++mcs) {
        for (const StreamShape& stream : stream_shapes) {
            for (bool interlaced : {false, true}) {
                for (bool smooth : {false, true}) {
                    SCOPED_TRACE("mcs " + std::to_string(mcs) + ", " + stream.name +
                                 (interlaced ? ", interlaced" : "") + (smooth ? ", smooth" : ", noise"));
                    Gif gif = one_frame(37, 23, mcs, static_cast<uint32_t>(mcs * 100 + (smooth ? 1 : 0)), smooth);
                    gif.frames[0].interlaced = interlaced;
                    gif.frames[0].lzw = stream.lzw;
                    gif.frames[0].lzw.min_code_size = mcs;
                    expect_round_trip(gif);
                }
            }
        }
    }
}

// Narrow images of long runs: strings longer than a line run on into the
// next lines, and a line may end inside a string.
TEST(GifRoundTrip, StringsLongerThanTheLine) {
    for (uint16_t width : {uint16_t{1}, uint16_t{2}, uint16_t{3}, uint16_t{5}}) {
        for (bool interlaced : {false, true}) {
            SCOPED_TRACE("width " + std::to_string(width) + (interlaced ? ", interlaced" : ""));
            Gif gif = one_frame(width, 400, 2, width, true);
            gif.frames[0].pixels.assign(size_t{width} * 400, 3);  // one colour: strings grow to hundreds
            for (size_t i = 0; i < gif.frames[0].pixels.size(); i += 97) gif.frames[0].pixels[i] = 1;
            gif.frames[0].interlaced = interlaced;
            expect_round_trip(gif);
        }
    }
}

// Large enough noise fills the 4096-entry table. Without a clear code the
// decoder must go on with the full table at 12 bits (GIF89a deferred clear).
// With minimum code size 11 the codes are 12 bits wide from the start.
TEST(GifRoundTrip, FullTableWithoutClearDecodesInFull) {
    for (int mcs = 1; mcs <= 11; ++mcs) {
        for (int clear_after : {0, 9000}) {
            SCOPED_TRACE("mcs " + std::to_string(mcs) +
                         (clear_after ? ", clear after 9000 codes" : ", never cleared"));
            // Two colours make long strings: more pixels to fill the table.
            Gif gif = one_frame(300, mcs == 1 ? 800 : 200, mcs, static_cast<uint32_t>(mcs), false);
            Frame& frame = gif.frames[0];
            frame.lzw.deferred_clear = true;
            frame.lzw.clear_every = clear_after;
            frame.lzw.sub_block_size = mcs % 2 == 0 ? 255 : 1;  // 12-bit codes across sub-blocks

            // The stream really does run on with a full table.
            const std::vector<Code> codes = lzw_codes(frame.pixels, mcs, frame.lzw);
            const uint16_t clear = static_cast<uint16_t>(1u << mcs);
            size_t clears = 0, twelve_bit = 0;
            for (size_t i = 1; i < codes.size(); ++i) {
                clears += codes[i].value == clear ? 1 : 0;
                twelve_bit += codes[i].width == 12 ? 1 : 0;
            }
            ASSERT_GT(twelve_bit, 4096u - (clear + 2u) + 500u);
            EXPECT_EQ(clears != 0, clear_after != 0);
            expect_round_trip(gif);
        }
    }
}

// A table filled early and never cleared, in an image of several hundred
// thousand pixels: late codes stand for strings decoded long before, far
// more pixels back than any decoder keeps at hand, and the lines may be as
// wide as a descriptor allows.
TEST(GifRoundTrip, StringsDecodedLongBeforeTheirLastUse) {
    struct Case {
        uint16_t width, height;
        int min_code_size;
        bool smooth, interlaced;
    };
    const Case cases[] = {
        {600, 1000, 2, false, false},
        {600, 1000, 8, false, true},
        {1000, 900, 4, true, false},
        {65535, 9, 8, false, false},
        {7, 65535, 3, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + ", mcs " +
                     std::to_string(c.min_code_size) + (c.smooth ? ", smooth" : ", noise") +
                     (c.interlaced ? ", interlaced" : ""));
        Gif gif = one_frame(c.width, c.height, c.min_code_size, c.width + c.height, c.smooth);
        gif.frames[0].interlaced = c.interlaced;
        gif.frames[0].lzw.deferred_clear = true;
        expect_round_trip(gif);
    }
}

TEST(GifRoundTrip, FramesWithLocalTablesSizesAndPositions) {
    Gif gif;
    gif.screen_width = 120;
    gif.screen_height = 90;
    gif.global_palette = random_palette(4, 1);
    gif.global_bits = 2;

    Frame first;
    first.width = 50;
    first.height = 31;
    first.left = 3;
    first.top = 300;
    first.local_palette = random_palette(16, 2);
    first.pixels = random_pixels(first.width, first.height, 16, 3);
    first.extensions_before.push_back(graphic_control_extension(10, 2));

    Frame second;
    second.width = 120;
    second.height = 9;
    second.left = 0x1234;
    second.top = 0xFEDC;
    second.interlaced = true;
    second.local_palette = random_palette(256, 4);
    second.pixels = random_pixels(second.width, second.height, 256, 5, true);
    second.lzw.initial_clear = false;
    second.lzw.sub_block_size = 3;

    Frame third;  // back on the global table
    third.width = 7;
    third.height = 7;
    third.pixels = random_pixels(third.width, third.height, 4, 6);

    gif.frames = {first, second, third};
    expect_round_trip(gif);
}

}  // namespace
