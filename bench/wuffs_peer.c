// SPDX-License-Identifier: MIT
// The Wuffs peer: its single-file release built with the GIF module only.
// The source lies beside the project (bench/CMakeLists.txt finds it) and is
// never copied in.
#include "wuffs_peer.h"

#define WUFFS_IMPLEMENTATION
#define WUFFS_CONFIG__MODULES
#define WUFFS_CONFIG__MODULE__BASE
#define WUFFS_CONFIG__MODULE__GIF
#include "wuffs-v0.4.c"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

// Grows *buffer to at least size bytes; false if memory runs out.
static bool reserve(uint8_t** buffer, size_t* capacity, size_t size) {
    if (*capacity >= size) return true;
    uint8_t* grown = (uint8_t*)realloc(*buffer, size);
    if (grown == NULL) return false;
    *buffer = grown;
    *capacity = size;
    return true;
}

static uint8_t* file_bytes;
static size_t file_capacity;
static uint8_t* pixels;  // the 1024-byte palette, then the indices
static size_t pixel_capacity;
static uint8_t* work;
static size_t work_capacity;
static wuffs_gif__decoder decoder;

// The whole file, read with one read per chunk as a program that loads a
// file into memory does; its length in *size.
static bool read_whole(const char* path, size_t* size) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    bool ok = fstat(fd, &info) == 0 && reserve(&file_bytes, &file_capacity, (size_t)info.st_size + 1);
    size_t got = 0;
    while (ok) {
        const ssize_t n = read(fd, file_bytes + got, file_capacity - got);
        if (n < 0) ok = false;
        if (n <= 0) break;
        got += (size_t)n;
        if (got == file_capacity) ok = reserve(&file_bytes, &file_capacity, 2 * file_capacity);
    }
    close(fd);
    *size = got;
    return ok;
}

const uint8_t* wuffs_read_and_decode(const char* path) {
    size_t size = 0;
    if (!read_whole(path, &size)) return NULL;
    wuffs_base__status status =
        wuffs_gif__decoder__initialize(&decoder, sizeof decoder, WUFFS_VERSION, WUFFS_INITIALIZE__DEFAULT_OPTIONS);
    if (status.repr != NULL) return NULL;
    wuffs_base__io_buffer source = wuffs_base__ptr_u8__reader(file_bytes, size, true);
    wuffs_base__image_config config = {0};
    status = wuffs_gif__decoder__decode_image_config(&decoder, &config, &source);
    if (status.repr != NULL) return NULL;

    const uint32_t width = wuffs_base__pixel_config__width(&config.pixcfg);
    const uint32_t height = wuffs_base__pixel_config__height(&config.pixcfg);
    wuffs_base__pixel_config__set(&config.pixcfg, WUFFS_BASE__PIXEL_FORMAT__INDEXED__BGRA_BINARY,
                                  WUFFS_BASE__PIXEL_SUBSAMPLING__NONE, width, height);
    const size_t pixel_bytes = WUFFS_BASE__PIXEL_FORMAT__INDEXED__PALETTE_BYTE_LENGTH + (size_t)width * height;
    const size_t work_bytes = (size_t)wuffs_gif__decoder__workbuf_len(&decoder).max_incl;
    if (!reserve(&pixels, &pixel_capacity, pixel_bytes) || !reserve(&work, &work_capacity, work_bytes + 1))
        return NULL;
    wuffs_base__pixel_buffer buffer;
    status = wuffs_base__pixel_buffer__set_from_slice(&buffer, &config.pixcfg,
                                                      wuffs_base__make_slice_u8(pixels, pixel_bytes));
    if (status.repr != NULL) return NULL;

    for (;;) {
        status = wuffs_gif__decoder__decode_frame(&decoder, &buffer, &source, WUFFS_BASE__PIXEL_BLEND__SRC,
                                                  wuffs_base__make_slice_u8(work, work_bytes), NULL);
        if (status.repr == wuffs_base__note__end_of_data) break;
        if (status.repr != NULL) return NULL;
    }
    return pixels + WUFFS_BASE__PIXEL_FORMAT__INDEXED__PALETTE_BYTE_LENGTH;
}
