// SPDX-License-Identifier: MIT
// The decoder state that the stream reader and the LZW stage both read: the
// published image record (gif_image, in gif.h) and the registered handlers.
// Kept in a file of its own so that neither stage needs the other's
// definitions. Not part of the decoder's public contract.
#pragma once

#include "gif.h"

// The registered handlers; both stages call them.
extern GifHandlers gif_handlers;
