// SPDX-License-Identifier: MIT
// The geometry of the LZW stage's history window (gif_lzw.cpp explains the
// window). Kept apart so that tests can aim strings at its edges. Not part
// of the decoder's public contract.
#pragma once

#include <cstdint>

#include "gif.h"
#include "lzw/lzw_limits.h"

// The minimum code sizes decoded: GIF89a's 2..8, and those that encoders
// write and viewers open all the same. Past 11 the clear code would lie
// outside the table.
inline constexpr int LZW_MIN_ROOT_BITS = 1;
inline constexpr int LZW_MAX_ROOT_BITS = 11;
// Roots that are pixels: a pixel is one byte. With a minimum code size of 9
// to 11 the roots above them stand for no colour, and are refused.
inline constexpr int LZW_PIXEL_ROOT_BITS = 8;
inline constexpr uint32_t LZW_PIXEL_ROOTS = 1u << LZW_PIXEL_ROOT_BITS;
// The longest string a code can stand for: with the fewest roots, every code
// past the clear and end codes extends a chain from a root by one character.
inline constexpr uint32_t LZW_MAX_STRING = LZW_TABLE_SIZE - (1u << LZW_MIN_ROOT_BITS) - 1;

// Copies move LZW_COPY_CHUNK bytes at a time, so a copy stores its string's
// length rounded up to whole chunks; the next string overwrites the excess.
inline constexpr uint32_t LZW_COPY_CHUNK = 16;
inline constexpr uint32_t LZW_MAX_COPY = (LZW_MAX_STRING + LZW_COPY_CHUNK - 1) / LZW_COPY_CHUNK * LZW_COPY_CHUNK;

// The window: the pixel roots' one-character strings, then the decoded pixels.
// Once the output reaches WINDOW_SLIDE_AT, the last WINDOW_KEEP bytes move to
// the front, and the output goes on from WINDOW_START + WINDOW_KEEP. They
// hold the line being assembled (fewer than GIF_MAX_WIDTH pixels) and the
// previous string, which the next table entry begins with.
inline constexpr uint32_t WINDOW_START = LZW_PIXEL_ROOTS;
inline constexpr uint32_t WINDOW_KEEP = 1u << 16;
inline constexpr uint32_t WINDOW_SLIDE_AT = WINDOW_START + (1u << 18);
// Every copy starts below WINDOW_SLIDE_AT; the window ends where the longest
// one, started at the last such place, stops.
inline constexpr uint32_t WINDOW_SIZE = WINDOW_SLIDE_AT - 1 + LZW_MAX_COPY;
static_assert(WINDOW_KEEP > GIF_MAX_WIDTH && WINDOW_KEEP >= LZW_MAX_STRING);
static_assert(WINDOW_SLIDE_AT - WINDOW_KEEP >= WINDOW_START);
