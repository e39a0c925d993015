// SPDX-License-Identifier: MIT
// The decoder state that the stream reader and the LZW stage both read: the
// published records (gif_image and gif_outcome, in gif.h) and the
// registered handlers.
// Kept in a file of its own so that neither stage needs the other's
// definitions. Not part of the decoder's public contract.
#pragma once

#include "gif.h"

// The registered handlers; both stages call them.
extern GifHandlers gif_handlers;

// Records in gif_outcome why decoding stops, and where: offset counts the
// bytes of the file before the fault. A failed read behind it is noted too.
void gif_note_fault(const char* reason, uint64_t offset);
