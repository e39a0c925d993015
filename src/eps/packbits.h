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
