// SPDX-License-Identifier: MIT
// Where the decoder's hot records lie in memory. Each record that the decode
// loop reads or writes at every code (the input buffer, the code table and
// window, the published image) starts at a page, with its arrays at fixed
// cache lines within it. So which of their addresses match in the low 12
// bits, where a processor may take a load for one that waits on an earlier
// store, and how they fall across cache lines, is decided here, the same
// whatever order the linker places the program's globals in. Not part of the
// decoder's public contract.
#pragma once

#include <cstddef>

inline constexpr size_t GIF_PAGE_BYTES = 4096;
inline constexpr size_t GIF_LINE_BYTES = 64;
