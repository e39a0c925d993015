// SPDX-License-Identifier: MIT
// LZW decompression and the scan-line stage through recording handlers:
// hand-written code streams with their exact widths, corrupt codes, code
// sizes at and beyond the edges of what is decoded, data that ends without
// its end code, row orders, and image sizes at the edges.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/gif_encoder.h"
#include "testkit/gif_recorder.h"

namespace {

using namespace testkit;
using Bytes = std::vector<uint8_t>;

// Signature, a screen without a global table, then the images.
Bytes file_of(std::initializer_list<Bytes> images) {
    return concat({{'G', 'I', 'F', '8', '9', 'a', 0, 1, 0, 1, 0x07, 0, 0}, concat(images), {0x3B}});
}

// An image whose data is the given codes, packed at their widths.
Bytes coded_image(uint16_t width, uint16_t height, int min_code_size, const std::vector<Code>& codes,
                  int sub_block_size = 255) {
    LzwOptions packing;
    packing.sub_block_size = sub_block_size;
    return concat({image_descriptor(width, height), {static_cast<uint8_t>(min_code_size)}, pack_codes(codes, packing)});
}

// An image encoded from its pixels (display order).
Bytes encoded_image(uint16_t width, uint16_t height, const Bytes& pixels, bool interlaced = false,
                    LzwOptions lzw = {}) {
    const int mcs = lzw.min_code_size != 0 ? lzw.min_code_size : min_code_size_for(pixels);
    return concat({image_descriptor(width, height, interlaced ? 0x40 : 0), {static_cast<uint8_t>(mcs)},
                lzw_encode(stored_order(pixels, width, height, interlaced), mcs, lzw)});
}

// All pixels of all lines, in the order they were reported.
Bytes reported_pixels(const DecodeRun& run) {
    Bytes out;
    for (const GifEvent& event : run.events)
        if (event.kind == GifEventKind::line) out.insert(out.end(), event.pixels.begin(), event.pixels.end());
    return out;
}

struct CodeCase {
    const char* note;
    uint16_t width;
    uint16_t height;
    std::vector<Code> codes;  // minimum code size 2: clear 4, end 5, first free code 6
    const char* trace;
    Bytes pixels;             // of the reported lines
    Bytes unfinished;         // corrupt data: the line as on_error sees it, column pixels
    const char* reason = nullptr;  // corrupt data: gif_outcome.reason
};

// Hand-written streams, minimum code size 2. Widths are what a sound decoder
// reads: 3 bits until next_code reaches 8, then 4.
TEST(GifLzw, HandWrittenCodeStreams) {
    const CodeCase cases[] = {
        {"data without a leading clear code", 2, 1, {{1, 3}, {2, 3}, {5, 3}}, "S L0 E", {1, 2}, {}},
        {"KwKwK: codes equal to next_code; 8 makes codes 4 bits wide", 6, 1,
         {{4, 3}, {1, 3}, {6, 3}, {7, 3}, {5, 4}}, "S L0 E", {1, 1, 1, 1, 1, 1}, {}},
        {"after a clear the next code adds no entry; the one after defines 6", 5, 1,
         {{4, 3}, {0, 3}, {1, 3}, {4, 3}, {2, 3}, {6, 3}, {5, 3}}, "S L0 E", {0, 1, 2, 2, 2}, {}},
        {"a clear code brings the width back to 3 bits", 7, 1,
         {{4, 3}, {0, 3}, {1, 3}, {2, 3}, {3, 4}, {4, 4}, {3, 3}, {6, 3}, {5, 3}}, "S L0 E",
         {0, 1, 2, 3, 3, 3, 3}, {}},
        {"clear codes in a row", 2, 1, {{4, 3}, {4, 3}, {4, 3}, {3, 3}, {0, 3}, {5, 3}}, "S L0 E", {3, 0}, {}},
        {"width 1: every pixel completes a line", 1, 4, {{4, 3}, {1, 3}, {6, 3}, {0, 3}, {5, 4}}, "S L0 L1 L2 L3 E",
         {1, 1, 1, 0}, {}},
        {"strings that run on into the next line", 2, 3, {{4, 3}, {2, 3}, {6, 3}, {7, 3}, {5, 4}}, "S L0 L1 L2 E",
         {2, 2, 2, 2, 2, 2}, {}},
        {"fewer pixels than width x height: only complete lines", 3, 3, {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {0, 4}, {5, 4}},
         "S L0 E", {1, 2, 3}, {}},
        {"more pixels than width x height: rows start over at 0", 1, 2, {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {5, 4}},
         "S L0 L1 L0 E", {1, 2, 3}, {}},
        {"the end code as the first code", 2, 2, {{5, 3}}, "S E", {}, {}},
        // Corrupt data: reported, then nothing more.
        {"code above next_code", 1, 3, {{4, 3}, {1, 3}, {7, 3}, {0, 3}, {5, 3}}, "S L0 X", {1}, {}, GIF_REASON_CODE_NOT_IN_TABLE},
        {"undefined code right after the clear code", 1, 3, {{4, 3}, {6, 3}, {5, 3}}, "S X", {}, {}, GIF_REASON_CODE_AT_TABLE_START},
        {"undefined code as the very first code", 1, 3, {{7, 3}, {1, 3}, {5, 3}}, "S X", {}, {}, GIF_REASON_CODE_AT_TABLE_START},
        {"undefined code right after a mid-stream clear", 1, 3, {{4, 3}, {1, 3}, {4, 3}, {6, 3}, {5, 3}}, "S L0 X", {1}, {}, GIF_REASON_CODE_AT_TABLE_START},
        {"code above next_code in the middle of a line", 5, 2, {{4, 3}, {1, 3}, {2, 3}, {6, 3}, {9, 4}, {5, 4}}, "S X",
         {}, {1, 2, 1, 2}, GIF_REASON_CODE_NOT_IN_TABLE},
        // A terminator instead of the end code ends an image that has all
        // its lines (here the last byte's padding reads as one more code,
        // a pixel of a line that never completes).
        {"every pixel, then the terminator without an end code", 3, 1, {{4, 3}, {1, 3}, {2, 3}, {3, 3}}, "S L0 E",
         {1, 2, 3}, {}},
        {"data cut short in the second line", 3, 3, {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {0, 4}}, "S L0 X", {1, 2, 3},
         {0}, GIF_REASON_DATA_TERMINATOR},
        {"one pixel short of the last line", 3, 2, {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {6, 4}}, "S L0 X", {1, 2, 3},
         {1, 2}, GIF_REASON_DATA_TERMINATOR},
        {"code far beyond the table at 4 bits", 1, 9, {{4, 3}, {0, 3}, {0, 3}, {0, 3}, {0, 4}, {15, 4}, {5, 4}}, "S L0 L1 L2 L3 X",
         {0, 0, 0, 0}, {}, GIF_REASON_CODE_NOT_IN_TABLE},
    };
    for (const CodeCase& c : cases) {
        SCOPED_TRACE(c.note);
        // A second, sound image after each: it must appear only if the first one ended well.
        const Bytes after = encoded_image(2, 1, {3, 1});
        const DecodeRun run = decode_bytes(file_of({coded_image(c.width, c.height, 2, c.codes), after}));
        const std::string trace = c.trace;
        const bool corrupt = trace.back() == 'X';
        EXPECT_EQ(run.result, corrupt ? GIF_BAD_FORMAT : GIF_OK);
        EXPECT_EQ(run.trace(), corrupt ? trace : trace + " S L0 E");
        Bytes expected = c.pixels;
        if (!corrupt) expected.insert(expected.end(), {3, 1});
        EXPECT_EQ(reported_pixels(run), expected);
        EXPECT_EQ(run.reason, c.reason);
        if (corrupt) {
            const GifEvent& error = run.events.back();
            EXPECT_EQ(error.message, GIF_DATA_ERROR_MESSAGE);
            EXPECT_EQ(error.column, c.unfinished.size());
            EXPECT_EQ(error.pixels, c.unfinished);
        }
    }
}

// With minimum code size 8 codes start 9 bits wide. The 255th code after
// the clear brings next_code to 512; from the next code on they are 10 bits.
TEST(GifLzw, CodesGrowToTenBitsAtNextCode512) {
    std::vector<Code> codes = {{256, 9}};
    Bytes expected;
    for (uint16_t v = 0; v < 255; ++v) {
        codes.push_back({v, 9});
        expected.push_back(static_cast<uint8_t>(v));
    }
    codes.push_back({512, 10});  // the entry being defined: string of 254 plus its first character
    expected.insert(expected.end(), {254, 254});
    codes.push_back({300, 10});  // defined by the 43rd code: 42 followed by 43
    expected.insert(expected.end(), {42, 43});
    codes.push_back({257, 10});
    const auto width = static_cast<uint16_t>(expected.size());
    const DecodeRun run = decode_bytes(file_of({coded_image(width, 1, 8, codes, 10)}));
    EXPECT_EQ(run.result, GIF_OK);
    EXPECT_EQ(run.trace(), "S L0 E");
    EXPECT_EQ(reported_pixels(run), expected);
}

// A 12-bit code is read least significant bits first, across sub-blocks of
// any size.
TEST(GifLzw, TwelveBitCodesAcrossSubBlocks) {
    // Noise with 256 colours needs every width up to 12 bits; sub-blocks of
    // 1 and 3 bytes make most codes straddle a boundary.
    const Bytes pixels = random_pixels(64, 128, 256, 12);
    const std::vector<Code> codes = lzw_codes(pixels, 8, LzwOptions{});
    size_t twelve = 0;
    for (const Code& code : codes) twelve += code.width == 12 ? 1 : 0;
    ASSERT_GT(twelve, 100u);
    for (int size : {1, 2, 3, 254, 255}) {
        SCOPED_TRACE("sub-blocks of " + std::to_string(size));
        const DecodeRun run = decode_bytes(file_of({coded_image(64, 128, 8, codes, size)}));
        EXPECT_EQ(run.result, GIF_OK);
        ASSERT_EQ(run.images().size(), 1u);
        EXPECT_EQ(run.images()[0].pixels, pixels);
    }
}

// With minimum code size 1 the codes widen to 3 bits right after the first
// code, and to 4 once next_code reaches 8, as giflib reads them. Read 2 bits
// wide throughout, as Pillow reads them, these would be other codes.
TEST(GifLzw, CodesOfSizeOneWidenAfterTheFirstCode) {
    // Clear 2, end 3, first free code 4.
    const std::vector<Code> codes = {{2, 2}, {1, 2}, {0, 3}, {4, 3}, {6, 3}, {1, 3}, {7, 4}, {3, 4}};
    const Bytes pixels = {1, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1, 1};
    for (const int sub_block_size : {1, 255}) {
        SCOPED_TRACE("sub-blocks of " + std::to_string(sub_block_size));
        const DecodeRun run = decode_bytes(file_of({coded_image(6, 2, 1, codes, sub_block_size)}));
        EXPECT_EQ(run.result, GIF_OK);
        EXPECT_EQ(run.trace(), "S L0 L1 E");
        EXPECT_EQ(reported_pixels(run), pixels);
    }
}

// With minimum code sizes 9 to 11 the roots above 255 are no pixel: the
// first one met is an error, at its place in the line. Root 255 is a pixel.
TEST(GifLzw, RootsAbove255AreRefused) {
    struct Case {
        int min_code_size;
        std::vector<uint16_t> roots;  // after the clear code, then the end code; a refused one last
        const char* trace;
        Bytes pixels;  // of the lines reported, or as on_error sees the line
    };
    const Case cases[] = {
        {9, {255, 0, 255}, "S L0 E", {255, 0, 255}},
        {9, {256}, "S X", {}},
        {9, {7, 300}, "S X", {7}},
        {10, {1, 2, 1023}, "S X", {1, 2}},
        {11, {255, 2047}, "S X", {255}},
        {11, {254, 255, 256}, "S X", {254, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("size " + std::to_string(c.min_code_size) + ", root " + std::to_string(c.roots.back()));
        const auto clear = static_cast<uint16_t>(1u << c.min_code_size);
        const auto width = static_cast<uint8_t>(c.min_code_size + 1);
        std::vector<Code> codes = {{clear, width}};
        for (const uint16_t root : c.roots) codes.push_back({root, width});  // too few to widen the codes
        codes.push_back({static_cast<uint16_t>(clear + 1), width});
        const DecodeRun run = decode_bytes(file_of({coded_image(3, 1, c.min_code_size, codes)}));
        EXPECT_EQ(run.trace(), c.trace);
        if (std::string(c.trace).back() != 'X') {
            EXPECT_EQ(run.result, GIF_OK);
            EXPECT_EQ(reported_pixels(run), c.pixels);
            continue;
        }
        EXPECT_EQ(run.result, GIF_BAD_FORMAT);
        EXPECT_EQ(run.reason, GIF_REASON_ROOT_NOT_PIXEL);
        EXPECT_EQ(run.events.back().pixels, c.pixels);
        // The header, the screen, the descriptor, the code size and the
        // length byte come before the data; the root's last bit lies in the
        // byte that ends the codes up to it.
        const uint64_t bits = uint64_t{width} * (c.roots.size() + 1);
        EXPECT_EQ(gif_outcome.offset, 13u + 10u + 1u + 1u + (bits - 1) / 8);
    }
}

TEST(GifLzw, MinimumCodeSizeOutsideOneToElevenIsAnError) {
    struct Case {
        const char* note;
        Bytes image;
    };
    const Case cases[] = {
        {"size 0", concat({image_descriptor(2, 2), {0}, sub_blocks({0x0C, 0x05})})},
        {"size 12", concat({image_descriptor(2, 2), {12}, sub_blocks({0x00, 0x10, 0x01, 0x10, 0x00})})},
        {"size 255", concat({image_descriptor(2, 2), {255}, sub_blocks({0x01})})},
    };
    const Bytes pixels = {1, 0, 1, 1};
    // Before each, an image whose data ends inside its second row, so the
    // column and row it leaves are not 0; on_error must see the new image's.
    const Bytes unfinished = coded_image(3, 3, 2, {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {0, 4}, {5, 4}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const DecodeRun run = decode_bytes(file_of({unfinished, c.image, encoded_image(2, 2, pixels)}));
        EXPECT_EQ(run.result, GIF_BAD_FORMAT);
        EXPECT_EQ(run.trace(), "S L0 E S X");
        EXPECT_EQ(run.reason, GIF_REASON_MIN_CODE_SIZE);
        const GifEvent& error = run.events.back();
        EXPECT_EQ(error.message, GIF_DATA_ERROR_MESSAGE);
        EXPECT_EQ(error.column, 0u);
        EXPECT_EQ(error.row, 0u);
    }
    // The file ends where the minimum code size should be.
    const Bytes header = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0, 0, 0};
    const DecodeRun run = decode_bytes(concat({header, image_descriptor(2, 2)}));
    EXPECT_EQ(run.result, GIF_BAD_FORMAT);
    EXPECT_EQ(run.trace(), "S X");
    EXPECT_EQ(run.reason, GIF_REASON_NO_DATA);
}

// Every code character is one pixel, also in an image of a 2-entry table
// with minimum code size 2 (characters 2 and 3 included).
TEST(GifLzw, TwoColourImagesGiveOnePixelPerCharacter) {
    Bytes pixels = random_pixels(23, 9, 2, 7);
    pixels[5] = 2;
    pixels[6] = 3;
    for (uint8_t screen_flags : {uint8_t{0x80}, uint8_t{0x87}}) {
        for (bool interlaced : {false, true}) {
            SCOPED_TRACE(std::string(screen_flags == 0x80 ? "global" : "local") + " 2-entry table" +
                         (interlaced ? ", interlaced" : ""));
            Frame frame;
            frame.width = 23;
            frame.height = 9;
            frame.pixels = pixels;
            frame.interlaced = interlaced;
            frame.lzw.min_code_size = 2;
            Gif gif;
            gif.global_palette = grey_ramp_palette(screen_flags == 0x80 ? 2 : 256);
            if (screen_flags != 0x80) frame.local_palette = grey_ramp_palette(2);
            gif.frames = {frame};
            const DecodeRun run = decode_bytes(encode_gif(gif));
            EXPECT_EQ(run.result, GIF_OK);
            ASSERT_EQ(run.images().size(), 1u);
            EXPECT_EQ(run.images()[0].pixels, pixels);
        }
    }
}

TEST(GifLzw, InterlacedRowOrders) {
    struct Case {
        uint16_t height;
        std::vector<uint32_t> rows;
    };
    // The four passes of GIF89a appendix E: rows 0,8,..; 4,12,..; 2,6,..; 1,3,..
    const Case cases[] = {
        {1, {0}},
        {2, {0, 1}},
        {3, {0, 2, 1}},
        {4, {0, 2, 1, 3}},
        {5, {0, 4, 2, 1, 3}},
        {10, {0, 8, 4, 2, 6, 1, 3, 5, 7, 9}},
        {17, {0, 8, 16, 4, 12, 2, 6, 10, 14, 1, 3, 5, 7, 9, 11, 13, 15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("height " + std::to_string(c.height));
        const Bytes pixels = random_pixels(3, c.height, 16, c.height);
        const DecodeRun run = decode_bytes(file_of({encoded_image(3, c.height, pixels, true)}));
        EXPECT_EQ(run.result, GIF_OK);
        EXPECT_EQ(run.line_rows(), c.rows);
        ASSERT_EQ(run.images().size(), 1u);
        EXPECT_EQ(run.images()[0].pixels, pixels);
    }
}

// Once the last pass is over, every further line is reported as row 0.
TEST(GifLzw, InterlacedLinesBeyondTheLastPassAreRowZero) {
    const std::vector<Code> codes = {{4, 3}, {1, 3}, {2, 3}, {3, 3}, {0, 4}, {1, 4}, {5, 4}};
    LzwOptions packing;
    const Bytes image = concat({image_descriptor(1, 3, 0x40), {2}, pack_codes(codes, packing)});
    const DecodeRun run = decode_bytes(file_of({image}));
    EXPECT_EQ(run.result, GIF_OK);
    EXPECT_EQ(run.trace(), "S L0 L2 L1 L0 L0 E");
}

// Widths up to 65535 decode; width or height 0 decodes its data without
// storing anything, and the next image is read as usual.
TEST(GifLzw, ImageSizesAtTheEdges) {
    const Bytes wide = random_pixels(65535, 3, 256, 65535);
    const DecodeRun run = decode_bytes(file_of({encoded_image(65535, 3, wide)}));
    EXPECT_EQ(run.result, GIF_OK);
    EXPECT_EQ(run.trace(), "S L0 L1 L2 E");
    ASSERT_EQ(run.images().size(), 1u);
    EXPECT_EQ(run.images()[0].pixels, wide);

    const Bytes some = random_pixels(40, 5, 16, 3);
    struct Case {
        uint16_t width, height;
    };
    for (const Case c : {Case{0, 5}, Case{40, 0}, Case{0, 0}}) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
        const Bytes empty = concat({image_descriptor(c.width, c.height), {4}, lzw_encode(some, 4, LzwOptions{})});
        const DecodeRun r = decode_bytes(file_of({empty, encoded_image(4, 1, {9, 8, 7, 6})}));
        EXPECT_EQ(r.result, GIF_OK);
        EXPECT_EQ(r.trace(), "S E S L0 E");
        EXPECT_EQ(reported_pixels(r), (Bytes{9, 8, 7, 6}));
    }
}

// Bytes after the end code, in its sub-block and in further sub-blocks, are
// passed over; whatever bits the first image's last byte left, the second
// image decodes as it would on its own.
TEST(GifLzw, WhatFollowsTheEndCodeIsSkipped) {
    const Bytes pixels = random_pixels(11, 6, 8, 4);
    const Bytes alone = encoded_image(11, 6, pixels);
    struct Case {
        const char* note;
        std::vector<Code> filler;  // codes packed after the end code
        Bytes trailing;            // whole bytes after those
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"set bits after the end code", {{0x7F, 7}}, {}},
        {"a half byte of ones", {{0xF, 4}}, {}},
        {"bytes that look like blocks", {{0x7F, 7}}, {0x2C, 0x3B, 0x21, 0x00, 0xFF}},
        {"several sub-blocks of garbage", {}, Bytes(700, 0xFF)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.note);
        const Bytes first_pixels = random_pixels(7, 5, 4, 9);
        std::vector<Code> codes = lzw_codes(first_pixels, 2, LzwOptions{});
        codes.insert(codes.end(), c.filler.begin(), c.filler.end());
        LzwOptions packing;
        packing.trailing_bytes = c.trailing;
        packing.sub_block_size = 100;
        const Bytes first = concat({image_descriptor(7, 5), {2}, pack_codes(codes, packing)});
        const DecodeRun run = decode_bytes(file_of({first, alone}));
        EXPECT_EQ(run.result, GIF_OK);
        const std::vector<DecodedImage> images = run.images();
        ASSERT_EQ(images.size(), 2u);
        EXPECT_EQ(images[0].pixels, first_pixels);
        EXPECT_EQ(images[1].pixels, pixels);
        EXPECT_TRUE(images[1].ended);
    }
}

}  // namespace
