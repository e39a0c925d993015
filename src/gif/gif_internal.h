// Shared between the stream reader (gif_decode.cpp) and the LZW and
// scan-line stage (gif_lzw.cpp). Not part of the decoder's public contract.
#pragma once

#include <cstdint>

#include "gif.h"

inline constexpr uint32_t GIF_INPUT_BUFFER_SIZE = 4096;

// Buffered input of the file being decoded.
struct GifInput {
    const uint8_t* cursor;  // next unread byte in buffer
    uint32_t buffered;      // unread bytes in buffer, 0 to GIF_INPUT_BUFFER_SIZE
    uint8_t buffer[GIF_INPUT_BUFFER_SIZE];
    int handle;             // the open file
    int block_left;         // bytes left in the current image-data sub-block
    bool failed;            // the image data could not be read; decoding stops
};

extern GifInput gif_input;
extern GifHandlers gif_handlers;

// Refills the buffer and returns its first byte, or -1 at the end of the
// file or on a read error. Kept out of line: it runs once per 4096 bytes.
int gif_read_byte_refill();

// The next byte of the file, 0 to 255, or -1 when no byte can be had.
inline int gif_read_byte() {
    if (gif_input.buffered == 0) return gif_read_byte_refill();
    --gif_input.buffered;
    return *gif_input.cursor++;
}

// Passes over the rest of the current sub-block and all further sub-blocks
// through the terminator. Stops early at the end of the file.
void gif_skip_data_blocks();

// The image data could not be read: tell on_error, and stop decoding if it
// returns.
void gif_fail_data();

// Zeroes the LZW stage's state; part of clearing the decoder at each call.
void lzw_clear_state();

// Decodes one image's data, delivering lines through on_line. Returns once
// the end code has been read and the rest of the data skipped, or as soon as
// gif_input.failed is set.
// bits_per_pixel is the size of the colour table in force; every code
// character is one pixel whatever its value.
void lzw_decode_image(int min_code_size, int bits_per_pixel);
