// SPDX-License-Identifier: MIT
// A small GIF89a encoder for the test suite. It writes ordinary files and, on
// request, files with quirks (no clear code, deferred clear, odd sub-block
// sizes, data after the end code, ...) so the decoder can be tested against
// inputs that real-world encoders produce. Invalid requests throw
// std::invalid_argument rather than writing something unintended.
#pragma once

#include <initializer_list>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "testkit/colour.h"

namespace testkit {

struct LzwOptions {
    // 0: max(2, bits needed for the largest index). Otherwise used as given
    // (2..8 in a valid GIF; 1 and 9..11 as some encoders write them); every
    // index must be < 2^min_code_size. With 1, codes widen to 3 bits after
    // the first code, as giflib reads them.
    int min_code_size = 0;
    bool initial_clear = true;   // start the code stream with a clear code
    // >0: emit a clear code (and reset the table) after every N data codes
    // counted since the last clear, when more data follows.
    int clear_every = 0;
    // When the table is full (next code 4096) emit no clear code; keep coding
    // with the full table at 12 bits, adding no entries, until the data ends
    // (GIF89a "deferred clear"). When false a full table triggers a clear.
    bool deferred_clear = false;
    bool end_code = true;        // write the end-of-information code
    int sub_block_size = 255;    // 1..255 bytes per data sub-block (last may be shorter)
    bool terminator = true;      // write the zero-length terminator sub-block
    // Raw bytes placed in the data sub-blocks right after the final byte of
    // the code stream (garbage after the end code). Empty: none.
    std::vector<uint8_t> trailing_bytes;
};

struct Code {
    uint16_t value;
    uint8_t width;
};

// max(2, bits needed for the largest index): the code size an encoder picks.
int min_code_size_for(const std::vector<uint8_t>& indices);

// The codes (and widths) that lzw_encode emits. min_code_size 0 derives it
// from the indices; opt.min_code_size is not consulted here.
std::vector<Code> lzw_codes(const std::vector<uint8_t>& indices, int min_code_size,
                            const LzwOptions& opt);

// Packs codes LSB-first into bytes, appends opt.trailing_bytes, splits into
// sub-blocks of opt.sub_block_size and adds the terminator if asked.
std::vector<uint8_t> pack_codes(const std::vector<Code>& codes, const LzwOptions& opt);

// Indices (in file storage order) to GIF image data: sub-blocks plus the
// terminator; the minimum-code-size byte is not included.
std::vector<uint8_t> lzw_encode(const std::vector<uint8_t>& indices, int min_code_size,
                                const LzwOptions& opt);

// Splits bytes into sub-blocks of 'chunk' (1..255) bytes and adds the 0 terminator.
std::vector<uint8_t> sub_blocks(const std::vector<uint8_t>& data, size_t chunk = 255);

struct Frame {
    uint16_t width = 0, height = 0, left = 0, top = 0;
    // width*height indices, rows top first (display order). When not
    // interlaced, other lengths are written as given (truncated or
    // overlong image data).
    std::vector<uint8_t> pixels;
    // Empty: no local table; else padded up to a power of two 2..256 with black.
    std::vector<Rgb> local_palette;
    bool interlaced = false;     // store rows in GIF interlaced order
    LzwOptions lzw;
    // Raw extension blocks (each starting with 0x21) written just before
    // this frame's image descriptor.
    std::vector<std::vector<uint8_t>> extensions_before;
};

struct Gif {
    std::string signature = "GIF89a";  // written byte for byte, whatever its length
    uint16_t screen_width = 0, screen_height = 0;  // 0: take the first frame's size
    // Empty: no global table (the colour resolution and size fields are still
    // set from global_bits).
    std::vector<Rgb> global_palette;
    // 0: derive from global_palette's size. Used for the flags' size field
    // even when there is no table; the table is padded to 2^global_bits.
    int global_bits = 0;
    uint8_t background = 0;
    uint8_t aspect = 0;
    std::vector<Frame> frames;
    std::vector<std::vector<uint8_t>> extensions_after;  // raw blocks after the last frame
    bool trailer = true;
    std::vector<uint8_t> after_trailer;  // raw bytes after the trailer
};

std::vector<uint8_t> encode_gif(const Gif& gif);
// Encodes the GIF into the file at path, making its directories first.
void write_gif(const std::string& path, const Gif& gif);

// An image descriptor: the separator 0x2C, position, size and flags.
std::vector<uint8_t> image_descriptor(uint16_t width, uint16_t height, uint8_t flags = 0, uint16_t left = 0,
                                      uint16_t top = 0);

// Shorthands for building test files.
Frame make_frame(uint16_t width, uint16_t height, std::vector<uint8_t> pixels,
                 std::vector<Rgb> local_palette = {}, bool interlaced = false);
Gif make_gif(std::vector<Rgb> global_palette, std::vector<Frame> frames);
// A frame of random_pixels(width, height, colors, seed).
Frame random_frame(uint16_t width, uint16_t height, int colors, uint32_t seed);
// The parts one after another: for files spelled out byte by byte.
std::vector<uint8_t> concat(std::initializer_list<std::vector<uint8_t>> parts);

// A frame's pixels in the order they are stored in the file (deinterlaced
// display order in, interlaced storage order out when 'interlaced').
std::vector<uint8_t> stored_order(const std::vector<uint8_t>& pixels, uint32_t width,
                                  uint32_t height, bool interlaced);

// Extension blocks, ready for Frame::extensions_before or Gif::extensions_after.
std::vector<uint8_t> comment_extension(const std::string& text, size_t chunk = 255);
// transparent < 0: no transparent index. block_size other than GIF89a's 4
// gives a malformed one: the four fields cut short, or followed by zeros.
// disposal is the method, 0 to 7, in flag bits 2 to 4.
std::vector<uint8_t> graphic_control_extension(uint16_t delay = 0, int transparent = -1, uint8_t block_size = 4,
                                               uint8_t disposal = 0);
// id11: the 8-byte identifier plus 3-byte authentication code, exactly 11 bytes.
std::vector<uint8_t> application_extension(const std::string& id11,
                                           const std::vector<uint8_t>& data);
// The GIF file with block (an extension, say) put right before its first
// image descriptor, after whatever extensions precede it there. Throws
// std::invalid_argument when the file has no image.
std::vector<uint8_t> insert_before_first_image(const std::vector<uint8_t>& gif, const std::vector<uint8_t>& block);
// NETSCAPE2.0 looping block (0: loop forever).
std::vector<uint8_t> netscape_loop_extension(uint16_t loops = 0);

// The display row stored at each position of an interlaced image of this height.
std::vector<uint32_t> interlaced_row_order(uint32_t height);

// Deterministic from seed. 'colors' 2..256; 'smooth' gives long runs and
// repeated rows (flat graphics) instead of noise.
std::vector<uint8_t> random_pixels(uint32_t width, uint32_t height, int colors, uint32_t seed,
                                   bool smooth = false);
std::vector<Rgb> grey_ramp_palette(int entries);  // evenly spaced greys 0..255
std::vector<Rgb> random_palette(int entries, uint32_t seed);

}  // namespace testkit
