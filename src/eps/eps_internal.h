// Shared by the parts of the EPS writer; not for the writer's users.
#pragma once

#include <cstdint>
#include <cstdio>

#include "eps.h"

// Size of the DOS EPS binary header that leads a file with a preview.
inline constexpr uint32_t EPS_BINARY_HEADER_SIZE = 30;

// Output file of the current image, open from image start to image end.
extern std::FILE* eps_file;

// The current image as palette indices, one byte per pixel, rows top first,
// row r at offset r * width. Allocated at image start, freed at image end.
extern uint8_t* image_store;

// Offset of row r in the image store; 64-bit, as a store may exceed 4 GiB.
inline uint64_t image_row_offset(uint32_t row, uint32_t width) {
    return static_cast<uint64_t>(row) * width;
}

// Appends the TIFF preview to eps_file and fills in the binary header at
// offset 0. Returns false if the file cannot hold it (a section larger than
// a 32-bit field describes).
bool write_tiff_preview(const uint8_t* store);
