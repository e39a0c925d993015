// SPDX-License-Identifier: MIT
// Grey map and image store: colour tables become grey levels, decoded lines
// land in their rows.

#include <cstring>

#include "eps_internal.h"
#include "gif/gif.h"

uint8_t grey_map[256];
uint8_t* image_store;

namespace {

// Luminance weights of red, green and blue, in hundredths. Whole-number
// arithmetic gives the exact truncated level; doubles come out one low for
// many neutral greys.
constexpr uint32_t grey_weights[3] = {30, 59, 11};
constexpr uint32_t grey_weight_total = 100;

}  // namespace

void eps_palette_handler(uint16_t count, const uint8_t (*palette)[3]) {
    const uint32_t entries = count < 256 ? count : 256;
    for (uint32_t i = 0; i < entries; ++i) {
        uint32_t sum = 0;
        for (int c = 0; c < 3; ++c) sum += grey_weights[c] * palette[i][c];
        grey_map[i] = static_cast<uint8_t>(sum / grey_weight_total);
    }
}

void eps_line_handler() {
    if (image_store == nullptr) return;  // the image was abandoned
    std::memcpy(image_store + image_row_offset(gif_image.row, gif_image.width), gif_image.line,
                gif_image.width);
}

void eps_capture_image(EpsCapture& capture) {
    capture.width = gif_image.width;
    capture.height = gif_image.height;
    capture.palette_count = gif_image.palette_count;
    std::memcpy(capture.palette, gif_image.palette, sizeof capture.palette);
    const uint32_t known = gif_image.palette_most != 0 ? gif_image.palette_most : 256;
    for (uint32_t i = 0; i < 256; ++i) capture.levels[i] = i < known ? grey_map[i] : 0;
    capture.transparent = gif_image.transparent;
    capture.transparent_index = gif_image.transparent_index;
}
