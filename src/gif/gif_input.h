// SPDX-License-Identifier: MIT
// The decoder's byte reader: the file read front to back through a buffer,
// and the passes over data sub-blocks. The stream reader and the LZW stage
// read through it; it calls neither. Not part of the decoder's public
// contract.
#pragma once

#include <cstdint>

#include "gif_layout.h"

inline constexpr uint32_t GIF_INPUT_BUFFER_SIZE = 4096;

// Buffered input of the file being decoded. Its buffer starts a page
// (gif_layout.h).
struct alignas(GIF_PAGE_BYTES) GifInput {
    uint8_t buffer[GIF_INPUT_BUFFER_SIZE];
    const uint8_t* cursor;  // next unread byte in buffer
    uint32_t buffered;      // unread bytes in buffer, 0 to GIF_INPUT_BUFFER_SIZE
    int handle;             // the open file
    int block_left;         // bytes left in the current image-data sub-block
    int block_size;         // bytes of the current image-data sub-block
    uint64_t buffer_offset; // offset in the file of buffer[0]
    int read_error;         // errno of the last read that failed, or 0
    bool owns_handle;       // opened here, so closed here
};

extern GifInput gif_input;

// Clears the reader and opens the file at path. False if it cannot be
// opened for reading; errno then says why.
bool gif_open_input(const char* path);
// Clears the reader and reads from an open descriptor, which stays open.
void gif_adopt_input(int descriptor);
void gif_close_input();

// Offset in the file of the next byte the reader hands out.
inline uint64_t gif_input_position() {
    return gif_input.buffer_offset + static_cast<uint64_t>(gif_input.cursor - gif_input.buffer);
}

// Refills the buffer and returns its first byte, or -1 at the end of the
// file or on a read error, which read_error notes. Kept out of line: it
// runs once per 4096 bytes.
int gif_read_byte_refill();

// The next byte of the file, 0 to 255, or -1 when no byte can be had.
// Inline: the LZW stage calls it for every byte of data it cannot take a
// word at a time.
inline int gif_read_byte() {
    if (gif_input.buffered == 0) return gif_read_byte_refill();
    --gif_input.buffered;
    return *gif_input.cursor++;
}

// Passes over the rest of the current sub-block and all further sub-blocks
// through the terminator. Stops early at the end of the file.
void gif_skip_data_blocks();
