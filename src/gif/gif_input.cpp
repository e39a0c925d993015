// SPDX-License-Identifier: MIT
// The decoder's byte reader over the file being decoded.

#include "gif_input.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

GifInput gif_input;

namespace {

// Windows must read the file in binary mode; elsewhere the descriptor is
// kept from programs the process might start.
#ifdef _WIN32
constexpr int GIF_OPEN_FLAGS = O_RDONLY | O_BINARY;
#else
constexpr int GIF_OPEN_FLAGS = O_RDONLY | O_CLOEXEC;
#endif

}  // namespace

bool gif_open_input(const char* path) {
    std::memset(&gif_input, 0, sizeof gif_input);
    gif_input.cursor = gif_input.buffer;
    int fd;
    do {
        fd = ::open(path, GIF_OPEN_FLAGS);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return false;
    gif_input.handle = fd;
    gif_input.owns_handle = true;
    return true;
}

void gif_adopt_input(int descriptor) {
    std::memset(&gif_input, 0, sizeof gif_input);
    gif_input.cursor = gif_input.buffer;
    gif_input.handle = descriptor;
}

void gif_close_input() {
    if (gif_input.owns_handle) ::close(gif_input.handle);
}

int gif_read_byte_refill() {
    gif_input.buffer_offset = gif_input_position();
    gif_input.cursor = gif_input.buffer;
    ssize_t got;
    do {
        got = ::read(gif_input.handle, gif_input.buffer, GIF_INPUT_BUFFER_SIZE);
    } while (got < 0 && errno == EINTR);
    if (got < 0) gif_input.read_error = errno;
    if (got <= 0) return -1;  // buffered stays 0: every later call tries again
    gif_input.cursor = gif_input.buffer + 1;
    gif_input.buffered = static_cast<uint32_t>(got) - 1;
    return gif_input.buffer[0];
}

void gif_skip_data_blocks() {
    for (;;) {
        while (gif_input.block_left > 0) {
            if (gif_read_byte() < 0) {
                gif_input.block_left = 0;
                return;
            }
            --gif_input.block_left;
        }
        const int length = gif_read_byte();
        if (length <= 0) {
            gif_input.block_left = 0;
            return;
        }
        gif_input.block_left = length;
    }
}
