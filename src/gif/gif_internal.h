// SPDX-License-Identifier: MIT
// The LZW and scan-line stage (gif_lzw.cpp) as the stream reader
// (gif_decode.cpp) uses it. Not part of the decoder's public contract.
#pragma once

#include "gif.h"

// Zeroes the LZW stage's state; part of clearing the decoder at each call.
void lzw_clear_state();

// Decodes one image's data, delivering lines through on_line. Returns true
// once the end code has been read and the rest of the data skipped, or once
// a terminator ends data that has delivered every line. Returns
// false as soon as the data cannot be read, after noting the fault and
// telling on_error. Every code character is one pixel whatever the size of
// the colour table.
bool lzw_decode_image(int min_code_size);
