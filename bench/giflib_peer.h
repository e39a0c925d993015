// SPDX-License-Identifier: MIT
// giflib, the decoder's benchmark peer, behind a call of its own: its
// header's macros (GIF_OK, ...) clash with our decoder's names.
#pragma once

#include <cstdint>

// Reads the whole file with DGifSlurp. Returns the first image's raster, or
// nullptr if giflib cannot read the file; the raster is gone after the next call.
const uint8_t* giflib_slurp(const char* path);
