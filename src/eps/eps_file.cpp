// SPDX-License-Identifier: MIT
// The output file of the current image: created with a large buffer,
// written by the document and the preview, told and sought with 64-bit
// offsets, and closed.

#include <cstdio>

#ifndef _WIN32
#include <sys/types.h>
#endif

#include "eps_internal.h"

std::FILE* eps_file;

namespace {

// A larger stdio buffer: the body is megabytes of text.
constexpr size_t EPS_FILE_BUFFER_SIZE = 1 << 16;
char eps_file_buffer[EPS_FILE_BUFFER_SIZE];

}  // namespace

bool eps_file_create(const char* name) {
    eps_file = std::fopen(name, "wb");
    if (eps_file == nullptr) return false;
    std::setvbuf(eps_file, eps_file_buffer, _IOFBF, sizeof eps_file_buffer);
    return true;
}

bool eps_file_close() {
    const bool written = std::fflush(eps_file) == 0 && std::ferror(eps_file) == 0;
    const bool closed = std::fclose(eps_file) == 0;
    eps_file = nullptr;
    return written && closed;
}

void eps_file_discard() {
    if (eps_file != nullptr) std::fclose(eps_file);
    eps_file = nullptr;
}

#ifdef _WIN32
int64_t eps_file_position() { return _ftelli64(eps_file); }
bool eps_file_seek(int64_t offset) { return _fseeki64(eps_file, offset, SEEK_SET) == 0; }
#else
static_assert(sizeof(off_t) == 8, "build with _FILE_OFFSET_BITS=64 for files past 2 GiB");
int64_t eps_file_position() { return ftello(eps_file); }
bool eps_file_seek(int64_t offset) { return fseeko(eps_file, static_cast<off_t>(offset), SEEK_SET) == 0; }
#endif
