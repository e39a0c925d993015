// SPDX-License-Identifier: MIT
// The output file of the current image: created with a large buffer,
// written by the document and the preview, told and sought with 64-bit
// offsets, and closed. Standard output may be a pipe, which cannot seek
// back to the binary header, so its file is built aside in a temporary
// file and sent out when the caller is done with it.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <sys/types.h>
#endif

#include "eps_internal.h"

std::FILE* eps_file;

namespace {

// A larger stdio buffer: the body is megabytes of text.
constexpr size_t EPS_FILE_BUFFER_SIZE = 1 << 16;
char eps_file_buffer[EPS_FILE_BUFFER_SIZE];

// The file for standard output, from its creation until it is sent. Each
// image creates it anew, as it does a named file.
std::FILE* aside_file;

#ifdef _WIN32
// Windows' tmpfile() makes its file in the root of the drive, where a user
// may not write: this one lies where TMP says, and goes when it is closed.
std::FILE* temporary_file() {
    char* name = _tempnam(nullptr, "tamsel");
    if (name == nullptr) return nullptr;
    std::FILE* file = std::fopen(name, "w+bTD");
    std::free(name);
    return file;
}
#else
std::FILE* temporary_file() { return std::tmpfile(); }
#endif

}  // namespace

bool eps_file_create(const char* name) {
    if (std::strcmp(name, EPS_STANDARD_OUTPUT) == 0) {
        if (aside_file != nullptr) std::fclose(aside_file);
        aside_file = temporary_file();
        eps_file = aside_file;
    } else {
        eps_file = std::fopen(name, "wb");
    }
    if (eps_file == nullptr) return false;
    std::setvbuf(eps_file, eps_file_buffer, _IOFBF, sizeof eps_file_buffer);
    return true;
}

bool eps_file_close() {
    const bool written = std::fflush(eps_file) == 0 && std::ferror(eps_file) == 0;
    const bool closed = eps_file == aside_file || std::fclose(eps_file) == 0;
    eps_file = nullptr;
    return written && closed;
}

void eps_file_discard() {
    if (eps_file != nullptr && eps_file != aside_file) std::fclose(eps_file);
    eps_file = nullptr;
}

bool eps_file_send_aside() {
    if (aside_file == nullptr) return true;
    // An image left unfinished is not sent: a reader at the other end of a
    // pipe could not tell it from a whole file.
    if (eps_file == aside_file) {
        eps_file = nullptr;
        std::fclose(aside_file);
        aside_file = nullptr;
        return true;
    }
#ifdef _WIN32
    _setmode(1, _O_BINARY);
#endif
    static char chunk[EPS_FILE_BUFFER_SIZE];
    bool sent = std::fflush(aside_file) == 0 && std::ferror(aside_file) == 0 && std::fseek(aside_file, 0, SEEK_SET) == 0;
    for (size_t got; sent && (got = std::fread(chunk, 1, sizeof chunk, aside_file)) > 0;)
        sent = std::fwrite(chunk, 1, got, stdout) == got;
    sent = sent && std::ferror(aside_file) == 0 && std::fflush(stdout) == 0;
    std::fclose(aside_file);
    aside_file = nullptr;
    return sent;
}

void eps_file_drop_aside() {
    if (eps_file == aside_file) eps_file = nullptr;
    if (aside_file != nullptr) std::fclose(aside_file);
    aside_file = nullptr;
}

#ifdef _WIN32
int64_t eps_file_position() { return _ftelli64(eps_file); }
bool eps_file_seek(int64_t offset) { return _fseeki64(eps_file, offset, SEEK_SET) == 0; }
#else
static_assert(sizeof(off_t) == 8, "build with _FILE_OFFSET_BITS=64 for files past 2 GiB");
int64_t eps_file_position() { return ftello(eps_file); }
bool eps_file_seek(int64_t offset) { return fseeko(eps_file, static_cast<off_t>(offset), SEEK_SET) == 0; }
#endif
