// SPDX-License-Identifier: MIT
// The composer: the GIF's logical screen as a viewer shows it once images
// 1 to N are drawn (GIF89a, with Firefox's and Chromium's readings where
// it is silent), written as one picture.
//
// The screen starts transparent: browsers do not paint the background
// colour. A screen 0 wide or high, or smaller than the first image, grows
// to the first image's right and bottom edges, the image in its place, as
// Chromium draws it (Firefox takes the image's size and moves it to 0,0).
// Each image is drawn at its place through its own colour table, clipped
// to the screen, its transparent index leaving the screen as it was.
// After each image before the N-th its disposal method applies: 0, 1 and
// 5 to 7 keep the screen, 2 clears the image's rectangle, 3 and 4 (as both
// browsers read 4) put back the screen from before the image. Only the
// rectangles drawn are touched, so the cost grows with the pixels drawn.
//
// --frame=1 on an image that covers the screen, with its transparent
// pixels unpainted or without any, is the default's picture: the default's
// handlers write it as they stream it, at the default's cost and memory.
//
// Memory: 6 bytes a screen pixel (red, green, blue, grey, palette index,
// alpha), 6 more a pixel of an image's rectangle while disposal 3 or 4
// needs the screen from before it, and at the end at most 4 a pixel for a
// masked picture's samples, once the copy is gone: at most 12 bytes a
// screen pixel.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "eps_container.h"
#include "eps_internal.h"
#include "eps_picture.h"
#include "gif/gif.h"

namespace {

constexpr uint32_t PLANES = 6;  // bytes a screen pixel
constexpr uint8_t OPAQUE = 255;
constexpr uint8_t WHITE = 255;

// Disposal methods of GIF89a, and 4 as the browsers take it.
constexpr uint8_t DISPOSAL_CLEAR = 2;
constexpr uint8_t DISPOSAL_PREVIOUS = 3;
constexpr uint8_t DISPOSAL_PREVIOUS_TOO = 4;

struct Screen {
    uint32_t width, height;
    uint8_t* block;  // the planes, one after another
    uint8_t *rgb, *grey, *index, *alpha;
};

// The image being drawn, clipped to the screen.
struct Drawing {
    uint32_t left, top, width, height;  // its rectangle on the screen, clipped
    uint8_t disposal;
    bool transparent;
    uint8_t transparent_index;
    EpsCapture capture;  // its colour table and grey levels
    uint8_t* saved;      // the rectangle's planes from before it, for disposal 3
};

struct Composer {
    // The first image is the whole picture: it covers the screen, and any
    // transparent pixels stay unpainted (/T). The default's handlers write
    // it as they stream it, at the default's cost.
    bool direct;
    Screen screen;
    Drawing drawing;
    uint32_t images;  // images started
    bool any_table;   // an image had a colour table
    // Whether every image so far used one colour table, and that table.
    bool shared;
    EpsCapture table;
    EpsCapture whole;  // the picture as written
    uint8_t* samples;  // a masked picture's samples
};

Composer composer;

uint8_t* plane(uint8_t* base, uint32_t p, uint64_t pixels) { return base + static_cast<uint64_t>(p) * pixels; }

uint64_t screen_pixels() { return static_cast<uint64_t>(composer.screen.width) * composer.screen.height; }

void release() {
    std::free(composer.screen.block);
    std::free(composer.drawing.saved);
    std::free(composer.samples);
    composer.screen = Screen{};
    composer.drawing.saved = nullptr;
    composer.samples = nullptr;
}

// Firefox and Chromium both let the first image enlarge a screen that is
// count blocks of size bytes, cleared if asked; null where they exceed
// the address space, as on a 32-bit target (the page's).
uint8_t* allocate(uint64_t count, uint64_t size, bool cleared) {
    if (count == 0 || size == 0 || count > SIZE_MAX / size) return nullptr;
    void* block = cleared ? std::calloc(static_cast<size_t>(count), static_cast<size_t>(size))
                          : std::malloc(static_cast<size_t>(count * size));
    return static_cast<uint8_t*>(block);
}

// smaller than it, or 0 wide or high; Chromium keeps the image's place.
bool open_screen() {
    Screen& s = composer.screen;
    s.width = gif_image.screen_width;
    s.height = gif_image.screen_height;
    const uint32_t right = uint32_t{gif_image.left} + gif_image.width;
    const uint32_t bottom = uint32_t{gif_image.top} + gif_image.height;
    if (right > s.width) s.width = right;
    if (bottom > s.height) s.height = bottom;
    const uint64_t pixels = screen_pixels();
    s.block = allocate(pixels, PLANES, true);
    if (s.block == nullptr) {
        eps_stop_for_memory(s.width, s.height);
        return false;
    }
    s.rgb = s.block;
    s.grey = plane(s.block, 3, pixels);
    s.index = plane(s.block, 4, pixels);
    s.alpha = plane(s.block, 5, pixels);
    return true;
}

// Copies the drawing's rectangle out of the screen (out) or back (!out).
void copy_rectangle(bool out) {
    const Screen& s = composer.screen;
    Drawing& d = composer.drawing;
    const uint32_t sizes[] = {3, 1, 1, 1};
    uint8_t* planes[] = {s.rgb, s.grey, s.index, s.alpha};
    uint64_t at = 0;
    for (uint32_t p = 0; p < 4; ++p) {
        for (uint32_t y = 0; y < d.height; ++y) {
            uint8_t* row = planes[p] + (static_cast<uint64_t>(d.top + y) * s.width + d.left) * sizes[p];
            const size_t n = static_cast<size_t>(d.width) * sizes[p];
            if (out)
                std::memcpy(d.saved + at, row, n);
            else
                std::memcpy(row, d.saved + at, n);
            at += n;
        }
    }
}

void clear_rectangle() {
    const Screen& s = composer.screen;
    const Drawing& d = composer.drawing;
    for (uint32_t y = 0; y < d.height; ++y)
        std::memset(s.alpha + static_cast<uint64_t>(d.top + y) * s.width + d.left, 0, d.width);
}

// How the last image leaves the screen for the next.
void dispose() {
    Drawing& d = composer.drawing;
    if (d.disposal == DISPOSAL_CLEAR) clear_rectangle();
    if (d.saved != nullptr) copy_rectangle(false);
    std::free(d.saved);
    d.saved = nullptr;
}

// Which indices the opaque pixels use, and whether any pixel is left transparent.
void survey(bool (&used)[256], bool& any_clear) {
    const Screen& s = composer.screen;
    any_clear = false;
    const uint64_t pixels = screen_pixels();
    for (uint64_t i = 0; i < pixels; ++i) {
        if (s.alpha[i] == OPAQUE)
            used[s.index[i]] = true;
        else
            any_clear = true;
    }
}

// Sets the pixels left transparent in a plane of one byte a pixel to value.
void fill_clear(uint8_t* target, uint8_t value) {
    const uint64_t pixels = screen_pixels();
    for (uint64_t i = 0; i < pixels; ++i)
        if (composer.screen.alpha[i] != OPAQUE) target[i] = value;
}

// A masked picture's samples: the mask, then the colour samples of each pixel.
bool make_masked_samples(const uint8_t* colour, uint32_t components) {
    const uint64_t pixels = screen_pixels();
    composer.samples = allocate(pixels, components + 1, false);
    if (composer.samples == nullptr) {
        eps_stop_for_memory(composer.screen.width, composer.screen.height);
        return false;
    }
    uint8_t* out = composer.samples;
    for (uint64_t i = 0; i < pixels; ++i) {
        const bool opaque = composer.screen.alpha[i] == OPAQUE;
        *out++ = opaque ? OPAQUE : 0;
        for (uint32_t c = 0; c < components; ++c) *out++ = opaque ? colour[i * components + c] : 0;
    }
    return true;
}

// Whether the container takes the mask as a plane of its own.
bool mask_apart() { return eps_container_row(eps_options.container).mask_apart; }

// The alpha plane as a mask plane: 0 where the screen is clear, 255 where
// it is painted.
const uint8_t* mask_plane() {
    const uint64_t pixels = screen_pixels();
    for (uint64_t i = 0; i < pixels; ++i)
        if (composer.screen.alpha[i] != OPAQUE) composer.screen.alpha[i] = 0;
    return composer.screen.alpha;
}

// Writes the screen as it stands.
void write_screen() {
    const Screen& s = composer.screen;
    EpsCapture& w = composer.whole;
    w = EpsCapture{};
    w.width = s.width;
    w.height = s.height;
    for (uint32_t i = 0; i < 256; ++i) w.levels[i] = static_cast<uint8_t>(i);
    bool used[256] = {};
    bool any_clear = false;
    survey(used, any_clear);
    const bool mask = eps_options.transparency && any_clear;

    if (!(eps_options.colour && composer.any_table)) {
        fill_clear(s.grey, WHITE);  // the paper, in the preview too
        if (!mask || mask_apart()) {
            eps_write_whole(w, EPS_PICTURE_GREY, s.grey, s.grey, mask ? mask_plane() : nullptr);
            return;
        }
        if (make_masked_samples(s.grey, 1)) eps_write_whole(w, EPS_PICTURE_MASK_GREY, composer.samples, s.grey, nullptr);
        return;
    }

    if (composer.shared) {
        // One table for every image: an indexed picture, if an index is
        // free for the white or the mask that the clear pixels need.
        uint32_t free_index = 256;
        for (uint32_t i = 256; i-- > 0;)
            if (!used[i]) free_index = i;
        uint32_t white_index = 256;
        for (uint32_t i = 0; i < composer.table.palette_count && white_index == 256; ++i)
            if (composer.table.palette[i][0] == WHITE && composer.table.palette[i][1] == WHITE &&
                composer.table.palette[i][2] == WHITE)
                white_index = i;
        std::memcpy(w.palette, composer.table.palette, sizeof w.palette);
        std::memcpy(w.levels, composer.table.levels, sizeof w.levels);
        w.palette_count = composer.table.palette_count;
        if (!any_clear) {
            eps_write_whole(w, EPS_PICTURE_COLOUR, s.index, s.index, nullptr);
            return;
        }
        if (!mask && white_index == 256 && free_index != 256) {
            white_index = free_index;
            std::memset(w.palette[white_index], WHITE, 3);
            w.levels[white_index] = WHITE;
        }
        if (!mask && white_index != 256) {
            fill_clear(s.index, static_cast<uint8_t>(white_index));
            eps_write_whole(w, EPS_PICTURE_COLOUR, s.index, s.index, nullptr);
            return;
        }
        if (mask && free_index != 256) {
            w.transparent = true;
            w.transparent_index = static_cast<uint8_t>(free_index);
            fill_clear(s.index, w.transparent_index);
            eps_write_whole(w, EPS_PICTURE_MASKED_COLOUR, s.index, s.index, nullptr);
            return;
        }
        // Every index is in use: red, green and blue samples.
        for (uint32_t i = 0; i < 256; ++i) w.levels[i] = static_cast<uint8_t>(i);
        w.palette_count = 0;
    }

    fill_clear(s.grey, WHITE);
    if (!mask || mask_apart()) {
        const uint64_t pixels = screen_pixels();
        for (uint64_t i = 0; i < pixels; ++i)
            if (s.alpha[i] != OPAQUE) std::memset(s.rgb + 3 * i, WHITE, 3);
        eps_write_whole(w, EPS_PICTURE_RGB, s.rgb, s.grey, mask ? mask_plane() : nullptr);
        return;
    }
    if (make_masked_samples(s.rgb, 3)) eps_write_whole(w, EPS_PICTURE_MASK_RGB, composer.samples, s.grey, nullptr);
}

}  // namespace

// Whether the first image alone is the screen once drawn.
bool first_image_is_the_screen() {
    const GifImage& g = gif_image;
    return eps_options.frame == 1 && g.left == 0 && g.top == 0 && g.width >= g.screen_width &&
           g.height >= g.screen_height && g.width != 0 && g.height != 0 && (!g.transparent || eps_options.transparency);
}

void eps_compose_start_handler() {
    if (composer.images == 0 && first_image_is_the_screen()) {
        composer.direct = true;
        composer.images = 1;
        eps_start_handler();
        return;
    }
    if (composer.images == 0) {
        release();
        composer.any_table = false;
        composer.shared = true;
        if (!open_screen()) return;
    }
    if (composer.screen.block == nullptr) return;  // stopped
    ++composer.images;
    Drawing& d = composer.drawing;
    const Screen& s = composer.screen;
    d.left = gif_image.left;
    d.top = gif_image.top;
    d.width = d.left >= s.width ? 0 : std::min<uint32_t>(gif_image.width, s.width - d.left);
    d.height = d.top >= s.height ? 0 : std::min<uint32_t>(gif_image.height, s.height - d.top);
    d.disposal = gif_image.disposal;
    d.transparent = gif_image.transparent;
    d.transparent_index = gif_image.transparent_index;
    eps_capture_image(d.capture);
    for (uint32_t i = d.capture.palette_count; i < 256; ++i) std::memset(d.capture.palette[i], 0, 3);

    if (d.capture.palette_count != 0) composer.any_table = true;
    if (composer.images == 1)
        composer.table = d.capture;
    else if (composer.shared)
        composer.shared = d.capture.palette_count == composer.table.palette_count &&
                          std::memcmp(d.capture.palette, composer.table.palette, sizeof d.capture.palette) == 0 &&
                          std::memcmp(d.capture.levels, composer.table.levels, sizeof d.capture.levels) == 0;

    const bool last = composer.images == eps_options.frame;
    if (!last && (d.disposal == DISPOSAL_PREVIOUS || d.disposal == DISPOSAL_PREVIOUS_TOO) && d.width != 0 &&
        d.height != 0) {
        d.saved = allocate(uint64_t{d.width} * d.height, PLANES, false);
        if (d.saved == nullptr) {
            eps_stop_for_memory(d.width, d.height);
            release();
            return;
        }
        copy_rectangle(true);
    }
}

void eps_compose_line_handler() {
    if (composer.direct) {
        eps_line_handler();
        return;
    }
    const Screen& s = composer.screen;
    const Drawing& d = composer.drawing;
    if (s.block == nullptr) return;
    const uint32_t row = gif_image.row;
    if (row >= d.height) return;
    const uint64_t at = static_cast<uint64_t>(d.top + row) * s.width + d.left;
    const uint8_t* line = gif_image.line;
    const EpsCapture& c = d.capture;
    uint8_t* rgb = s.rgb + 3 * at;
    uint8_t* grey = s.grey + at;
    uint8_t* index = s.index + at;
    uint8_t* alpha = s.alpha + at;
    for (uint32_t x = 0; x < d.width; ++x) {
        const uint8_t i = line[x];
        if (d.transparent && i == d.transparent_index) continue;
        std::memcpy(rgb + 3 * x, c.palette[i], 3);
        grey[x] = c.levels[i];
        index[x] = i;
        alpha[x] = OPAQUE;
    }
}

void eps_compose_end_handler() {
    if (composer.direct) {
        eps_end_handler();
        gif_stop_after_image();
        return;
    }
    if (composer.screen.block == nullptr) return;
    if (composer.images < eps_options.frame) {
        dispose();
        return;
    }
    write_screen();
    release();
    gif_stop_after_image();
}

uint32_t eps_compose_finish() {
    const uint32_t images = composer.images;
    release();
    composer.images = 0;
    composer.direct = false;
    return images;
}
