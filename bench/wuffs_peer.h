// SPDX-License-Identifier: MIT
// Wuffs, the decoder's second benchmark peer, behind a call of its own. It
// is C and stays out of every other file of the benchmark.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Reads the whole file at path into memory, then decodes every frame of it
// into palette indices. Returns the pixels (width x height bytes, kept
// until the next call) or NULL if the file cannot be read or decoded.
// The buffers are kept from call to call, as our decoder keeps its own.
const uint8_t* wuffs_read_and_decode(const char* path);

#ifdef __cplusplus
}
#endif
