// SPDX-License-Identifier: MIT
// LZW compression of a byte stream in the form that the LZWDecode filter of
// PostScript Level 2 reads with its defaults (EarlyChange 1), which is also
// TIFF's LZW: codes of 9 to 12 bits, most significant bit first; a Clear
// code first and an EOD code last; the code width grows after entry 511,
// 1023 and 2047 is created; a Clear and a fresh table once entry 4095 is.
//
// One stream at a time: lzw_encode_begin, any number of lzw_encode calls,
// lzw_encode_end. Each call writes the whole bytes it completes into out and
// returns their count; the bits of a code not yet complete wait in the
// encoder's state for the next call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lzw/lzw_limits.h"

inline constexpr uint32_t LZW_CLEAR_CODE = 256;
inline constexpr uint32_t LZW_EOD_CODE = 257;
inline constexpr uint32_t LZW_FIRST_ENTRY = 258;

// Most bytes one lzw_encode call of n bytes writes. A call emits at most one
// code per byte, plus a Clear each time the table fills, which takes more
// than 2048 codes, plus one Clear carried over from an earlier fill; each
// code has at most 12 bits, and up to 31 bits wait from earlier calls (the
// bytes go out four at a time).
inline constexpr uint64_t lzw_encoded_most(uint64_t n) {
    return (LZW_MAX_CODE_BITS * (n + n / 2048 + 1) + 31) / 8;
}
// Most bytes lzw_encode_begin and lzw_encode_end write: the Clear; the
// waiting bits, the last code, the EOD and the padding.
inline constexpr size_t LZW_BEGIN_MOST = 4;
inline constexpr size_t LZW_END_MOST = (31 + 2 * LZW_MAX_CODE_BITS + 7) / 8;

// Starts a stream with a Clear and a fresh table.
size_t lzw_encode_begin(uint8_t* out);
// Adds n bytes to the stream; writes at most lzw_encoded_most(n) bytes.
size_t lzw_encode(const uint8_t* in, size_t n, uint8_t* out);
// Ends the stream: the code of the string in hand, the EOD, and the last
// bits padded with zeros to a whole byte.
size_t lzw_encode_end(uint8_t* out);
// The encoder as a process starts: its table all 0 and no stream. Not
// needed between streams, which trust no slot of an earlier table.
void lzw_encoder_reset();
