// SPDX-License-Identifier: MIT
// Reading the netpbm formats that outside tools write for the tests
// (giftopnm, tifftopnm, pngtopnm, Ghostscript's pnm devices, MuPDF's PAM):
// PBM (P4), PGM (P5), PPM (P6) and PAM (P7) of tuple type RGB_ALPHA,
// 8-bit, every image as RGB.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "testkit/colour.h"

namespace testkit {

struct RgbImage {
    uint32_t width = 0, height = 0;
    std::vector<Rgb> pixels;  // rows top first; PBM's 1 (black) is (0, 0, 0)
    std::vector<uint8_t> alpha;  // a PAM's alpha samples, as pixels; empty for the others
};

// Reads concatenated PBM, PGM, PPM and RGB_ALPHA PAM images. Returns false if the stream
// is not that.
bool parse_pnm_stream(const std::string& data, std::vector<RgbImage>& images);

// Reads a file holding exactly one such image; false if it does not.
bool read_pnm_file(const std::string& path, RgbImage& image);

}  // namespace testkit
