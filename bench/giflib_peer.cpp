// SPDX-License-Identifier: MIT
#include "giflib_peer.h"

#include <gif_lib.h>

namespace {

// Owns the memory behind the pointer giflib_slurp last returned, so it stays open after a
// successful call. Null means nothing is open, and close_last then only resets it.
GifFileType* last_file;

void close_last() {
    int error = 0;
    if (last_file != nullptr) DGifCloseFile(last_file, &error);
    last_file = nullptr;
}

}  // namespace

const uint8_t* giflib_slurp(const char* path) {
    close_last();
    int error = 0;
    last_file = DGifOpenFileName(path, &error);
    if (last_file == nullptr) return nullptr;
    if (DGifSlurp(last_file) != GIF_OK || last_file->ImageCount < 1) {
        close_last();
        return nullptr;
    }
    return last_file->SavedImages[0].RasterBits;
}
