// SPDX-License-Identifier: MIT
// Draws the bundled sample picture and writes it as examples/sample.gif:
// a sky, a sun and hills, in a 256-colour table, stored interlaced.
//   make_sample OUTPUT.gif

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "testkit/gif_encoder.h"

namespace {

constexpr uint16_t SAMPLE_WIDTH = 240;
constexpr uint16_t SAMPLE_HEIGHT = 160;

// Palette bands: 0-95 sky, 96-127 sun, 128-223 hills, 224-255 earth.
testkit::Rgb mix(testkit::Rgb a, testkit::Rgb b, double t) {
    testkit::Rgb out{};
    // Rounds to the nearest level: t = 0 gives a and t = 1 gives b exactly. From 20 to 190 with t
    // = 0.5 the result is 105.
    for (size_t c = 0; c < 3; ++c) out[c] = static_cast<uint8_t>(std::lround(a[c] + (b[c] - a[c]) * t));
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample OUTPUT.gif\n");
        return 2;
    }
    std::vector<testkit::Rgb> palette(256);
    // Each band divides by its length less one, so t runs from 0 to 1 and the last entry is
    // exactly the end colour.
    for (int i = 0; i < 96; ++i) palette[static_cast<size_t>(i)] = mix({20, 60, 160}, {190, 225, 250}, i / 95.0);
    for (int i = 0; i < 32; ++i) palette[static_cast<size_t>(96 + i)] = mix({255, 250, 200}, {250, 170, 30}, i / 31.0);
    for (int i = 0; i < 96; ++i) palette[static_cast<size_t>(128 + i)] = mix({150, 210, 90}, {20, 80, 30}, i / 95.0);
    for (int i = 0; i < 32; ++i) palette[static_cast<size_t>(224 + i)] = mix({120, 80, 40}, {40, 25, 10}, i / 31.0);

    testkit::Frame frame;
    frame.width = SAMPLE_WIDTH;
    frame.height = SAMPLE_HEIGHT;
    frame.interlaced = true;
    frame.pixels.resize(static_cast<size_t>(SAMPLE_WIDTH) * SAMPLE_HEIGHT);
    for (int y = 0; y < SAMPLE_HEIGHT; ++y) {
        for (int x = 0; x < SAMPLE_WIDTH; ++x) {
            int index = 95 - y * 95 / SAMPLE_HEIGHT;  // sky, lighter towards the horizon
            const double sun = std::hypot(x - 175.0, y - 42.0);
            // Shades by distance from the centre at (175, 42): 0 gives entry 96, 12 gives 111, and
            // just under 24 gives 126, so the index stays inside the sun's band.
            if (sun < 24) index = 96 + static_cast<int>(sun * 31 / 24);
            const double far_hill = 100 + 14 * std::sin(x / 23.0) + 6 * std::sin(x / 7.0 + 1);
            const double near_hill = 122 + 10 * std::sin(x / 37.0 + 2);
            // The order of these tests is the drawing order: a later one overwrites the index, so
            // the near hill covers the far one. The cap of 47 splits the hill band into 128-175
            // and 176-223; ten rows below the far crest gives 148.
            if (y > far_hill) index = 128 + std::min(47, static_cast<int>((y - far_hill) * 2));
            if (y > near_hill) index = 176 + std::min(47, static_cast<int>((y - near_hill) * 1.5));
            // The near crest is never lower than row 132, so the earth covers hill in rows 151 to
            // 159. The remainder keeps the index in 224-255: x = 0, y = 151 gives 453 % 32 = 5,
            // entry 229.
            if (y > 150) index = 224 + (x * 7 + y * 3) % 32;
            frame.pixels[static_cast<size_t>(y) * SAMPLE_WIDTH + static_cast<size_t>(x)] =
                static_cast<uint8_t>(index);
        }
    }

    testkit::Gif gif;
    gif.global_palette = palette;
    gif.frames.push_back(frame);
    gif.extensions_after.push_back(testkit::comment_extension("tamsel sample"));
    testkit::write_gif(argv[1], gif);
    return 0;
}
