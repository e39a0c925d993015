// SPDX-License-Identifier: MIT
// PackBits run-length encoding of one row (TIFF 6.0, compression 32773).
#pragma once

#include <cstdint>
#include <cstdio>

// Longest run or literal group one PackBits header can describe.
inline constexpr uint32_t PACKBITS_MAX_GROUP = 128;

// Writes the PackBits form of the length bytes of row to file at its current
// position and returns the number of bytes written. The row is packed by
// itself: no group reaches into a neighbouring row.
uint32_t packbits_write_row(const uint8_t* row, uint32_t length, std::FILE* file);

// The size packbits_write_row gives the row, found without writing it.
uint32_t packbits_row_size(const uint8_t* row, uint32_t length);

// Bounds on the packed size of any row of length bytes. Each group covers
// at most PACKBITS_MAX_GROUP bytes and costs at least 2. At most, literal
// groups cost one byte more than they hold, and every run of two or more
// (2 bytes) can be flanked by a one-byte literal group: 3 bytes out for
// 2 in at worst, plus a header per full literal group and one at the end.
inline constexpr uint64_t packbits_least_size(uint32_t length) {
    return 2 * ((uint64_t{length} + PACKBITS_MAX_GROUP - 1) / PACKBITS_MAX_GROUP);
}
inline constexpr uint64_t packbits_most_size(uint32_t length) { return uint64_t{length} + length / 2 + 1; }
