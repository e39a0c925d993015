// SPDX-License-Identifier: MIT
#include "bench_images.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "testkit/gif_encoder.h"
#include "testkit/work_files.h"

namespace bench_images {

namespace {

constexpr int PHOTO_COLOURS = 256;
constexpr int FLAT_COLOURS = 32;
constexpr uint32_t PIXEL_SEED = 20240611;
// Grain of +-GRAIN_AMPLITUDE levels, as a dithered photograph has; it sets
// how short the LZW strings are.
constexpr int GRAIN_AMPLITUDE = 3;

// Shading whose features have fixed sizes in pixels, so the cost per pixel
// does not depend on the image size.
std::vector<uint8_t> photo_pixels(uint32_t width, uint32_t height) {
    const double tau = 2 * std::numbers::pi;
    std::vector<double> across(width), down(height), diagonal(width + height);
    for (uint32_t x = 0; x < width; ++x) across[x] = 55 * std::sin(tau * x / 311.0);
    for (uint32_t y = 0; y < height; ++y) down[y] = 45 * std::cos(tau * y / 197.0);
    for (uint32_t d = 0; d < width + height; ++d) diagonal[d] = 20 * std::sin(tau * d / 83.0);

    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    uint32_t noise = PIXEL_SEED;
    size_t at = 0;
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            noise ^= noise << 13;
            noise ^= noise >> 17;
            noise ^= noise << 5;
            const int grain = static_cast<int>(noise % (2 * GRAIN_AMPLITUDE + 1)) - GRAIN_AMPLITUDE;
            const double level = 128 + across[x] + down[y] + diagonal[x + y] + grain;
            pixels[at++] = static_cast<uint8_t>(std::clamp(level, 0.0, 255.0));
        }
    }
    return pixels;
}

// A colour ramp whose grey levels rise with the index, as a photograph's
// sorted palette does.
std::vector<testkit::Rgb> photo_palette() {
    std::vector<testkit::Rgb> palette(PHOTO_COLOURS);
    for (int i = 0; i < PHOTO_COLOURS; ++i)
        palette[static_cast<size_t>(i)] = {static_cast<uint8_t>(i), static_cast<uint8_t>(std::min(255, i * 5 / 4)),
                                           static_cast<uint8_t>(i / 2)};
    return palette;
}

}  // namespace

std::vector<uint8_t> make_gif(Kind kind, uint16_t width, uint16_t height) {
    testkit::Gif gif;
    testkit::Frame frame;
    frame.width = width;
    frame.height = height;
    if (kind == Kind::flat) {
        gif.global_palette = testkit::random_palette(FLAT_COLOURS, PIXEL_SEED);
        frame.pixels = testkit::random_pixels(width, height, FLAT_COLOURS, PIXEL_SEED, true);
    } else {
        gif.global_palette = photo_palette();
        frame.pixels = photo_pixels(width, height);
    }
    frame.interlaced = kind == Kind::interlaced;
    frame.lzw.min_code_size = 8;
    gif.frames.push_back(std::move(frame));
    return testkit::encode_gif(gif);
}

void write_gif(const std::string& path, Kind kind, uint16_t width, uint16_t height) {
    testkit::write_file(path, make_gif(kind, width, height));
}

bool kind_from_name(const std::string& name, Kind& kind) {
    if (name == "photo") kind = Kind::photo;
    else if (name == "flat") kind = Kind::flat;
    else if (name == "interlaced") kind = Kind::interlaced;
    else return false;
    return true;
}

}  // namespace bench_images
