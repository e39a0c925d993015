// SPDX-License-Identifier: MIT
// The limits of LZW as GIF89a and PostScript's LZWDecode filter (TIFF's LZW)
// both use it: codes of at most 12 bits, so a table of 4096 entries. The
// GIF decoder and the EPS writer's encoder read them from here.
#pragma once

#include <cstdint>

inline constexpr uint32_t LZW_MAX_CODE_BITS = 12;
inline constexpr uint32_t LZW_TABLE_SIZE = 1u << LZW_MAX_CODE_BITS;
