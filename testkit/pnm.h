// SPDX-License-Identifier: MIT
// Reading the netpbm formats that outside tools write for the tests
// (giftopnm, tifftopnm, Ghostscript's pnm devices): PBM (P4), PGM (P5) and
// PPM (P6), 8-bit, every image as RGB.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testkit/colour.h"

namespace testkit {

struct RgbImage {
    uint32_t width = 0, height = 0;
    std::vector<Rgb> pixels;  // rows top first; PBM's 1 (black) is (0, 0, 0)
};

// Reads concatenated PBM, PGM and PPM images. Returns false if the stream
// is not that.
bool parse_pnm_stream(const std::string& data, std::vector<RgbImage>& images);

// Reads a file holding exactly one such image; false if it does not.
bool read_pnm_file(const std::string& path, RgbImage& image);

}  // namespace testkit
