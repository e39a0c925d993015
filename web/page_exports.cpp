// SPDX-License-Identifier: MIT
// What the page's worker asks of the program besides running it. Built
// into the page's module only.
#include <emscripten/emscripten.h>

#include <cstdint>
#include <limits>

#include "eps/eps.h"

namespace {

// The longer side of the picture as shown, at most, in pixels: the page
// shows it in a box of 8rem, which this fills at two device pixels to a
// CSS pixel. A smaller picture is shown whole, pixel for pixel.
constexpr uint32_t SHOWN_MOST = 256;
// A GIF's sides are 16-bit.
constexpr uint32_t WIDTH_MOST = std::numeric_limits<uint16_t>::max();

// The picture that the file of the last image holds; 0 by 0 where the
// last image left no file whole.
uint32_t picture_width, picture_height;
// It as shown: every pixel, or at most SHOWN_MOST on the longer side, each
// the picture's pixel nearest its centre; four bytes a pixel, as the
// writer gives them.
uint32_t shown_width, shown_height;
uint8_t shown[SHOWN_MOST * SHOWN_MOST * 4];
uint8_t row_rgba[WIDTH_MOST * 4];

void forget_picture() { picture_width = picture_height = shown_width = shown_height = 0; }

uint32_t shown_side(uint32_t side, uint32_t longer) {
    if (longer <= SHOWN_MOST) return side;
    const uint64_t scaled = uint64_t{side} * SHOWN_MOST / longer;
    return scaled == 0 ? 1 : static_cast<uint32_t>(scaled);
}

// The pixel nearest the centre of shown pixel i of count, on a side of size.
uint32_t source_of(uint32_t i, uint32_t count, uint32_t size) {
    return static_cast<uint32_t>((uint64_t{2} * i + 1) * size / (uint64_t{2} * count));
}

void keep_picture(uint32_t width, uint32_t height) {
    forget_picture();
    if (width == 0 || height == 0 || width > WIDTH_MOST) return;
    const uint32_t longer = width > height ? width : height;
    shown_width = shown_side(width, longer);
    shown_height = shown_side(height, longer);
    for (uint32_t y = 0; y < shown_height; ++y) {
        eps_written_row(source_of(y, shown_height, height), row_rgba);
        uint8_t* to = shown + uint64_t{y} * shown_width * 4;
        for (uint32_t x = 0; x < shown_width; ++x, to += 4) {
            const uint8_t* from = row_rgba + uint64_t{source_of(x, shown_width, width)} * 4;
            to[0] = from[0];
            to[1] = from[1];
            to[2] = from[2];
            to[3] = from[3];
        }
    }
    picture_width = width;
    picture_height = height;
}

}  // namespace

// The MIME type of the files that the run just ended wrote, from the
// writer's container for the options its switches set: the worker labels
// the files it hands back with it.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tamsel_mime_type() { return eps_mime_type(eps_options); }
// Their extension, in capitals ("EPS", "PDF"): what the page calls them.
extern "C" EMSCRIPTEN_KEEPALIVE const char* tamsel_file_extension() { return eps_file_extension(eps_options); }

// Before a run: the pictures the files hold are kept, the last one for
// the functions below, so that the page shows what the file holds rather
// than the GIF as the browser draws it.
extern "C" EMSCRIPTEN_KEEPALIVE void tamsel_keep_pictures() { eps_watch_pictures({forget_picture, keep_picture}); }

// After it: the picture's size (0 by 0 for none), and it as shown, its
// size and its pixels, red, green, blue and alpha (0 where the file
// leaves the page unpainted).
extern "C" EMSCRIPTEN_KEEPALIVE uint32_t tamsel_picture_width() { return picture_width; }
extern "C" EMSCRIPTEN_KEEPALIVE uint32_t tamsel_picture_height() { return picture_height; }
extern "C" EMSCRIPTEN_KEEPALIVE uint32_t tamsel_shown_width() { return shown_width; }
extern "C" EMSCRIPTEN_KEEPALIVE uint32_t tamsel_shown_height() { return shown_height; }
extern "C" EMSCRIPTEN_KEEPALIVE const uint8_t* tamsel_shown_pixels() { return shown; }
