// SPDX-License-Identifier: MIT
// The synthetic GIFs the benchmarks run on, made with the test suite's own
// encoder so every run measures the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bench_images {

enum class Kind {
    photo,       // smooth shading plus grain, 256 colours: short LZW strings
    flat,        // flat-colour graphic: long runs and repeated rows, long strings
    interlaced,  // photo content stored in GIF interlaced order
};

// The whole GIF file for an image of this kind and size.
std::vector<uint8_t> make_gif(Kind kind, uint16_t width, uint16_t height);

// Writes make_gif() to path; throws std::runtime_error if it cannot.
void write_gif(const std::string& path, Kind kind, uint16_t width, uint16_t height);

// "photo", "flat" or "interlaced"; false for any other name.
bool kind_from_name(const std::string& name, Kind& kind);

}  // namespace bench_images
