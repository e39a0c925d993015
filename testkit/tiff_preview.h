// SPDX-License-Identifier: MIT
// A preview's TIFF section read back through libtiff, a reader nobody here
// wrote: the one place the tests read TIFF pixels.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "testkit/test_env.h"

namespace testkit {

// TIFF 6.0 field values the preview must carry.
inline constexpr uint16_t TIFF_MIN_IS_BLACK = 1;
inline constexpr uint16_t TIFF_PACKBITS = 32773;

// Whether this build has libtiff (Debian package libtiff-dev); without it
// read_preview opens nothing.
bool libtiff_available();

struct Preview {
    bool opened = false;  // libtiff took the file
    uint32_t width = 0, height = 0;
    uint16_t bits_per_sample = 0, samples_per_pixel = 0, photometric = 0, compression = 0;
    // XResolution and YResolution, when the directory has them, and
    // ResolutionUnit as libtiff gives it (2, inch, when absent).
    bool resolution_stated = false;
    float x_resolution = 0, y_resolution = 0;
    uint16_t resolution_unit = 0;
    unsigned directories = 0;
    size_t scanline_size = 0;
    std::vector<std::vector<uint8_t>> rows;  // each row as libtiff decoded it, top first
    std::vector<std::string> messages;       // every warning and error libtiff gave

    // Bit x of row y, the leftmost pixel in the top bit; set is white.
    bool bit(uint32_t x, uint32_t y) const { return (rows[y][x / 8] >> (7 - x % 8)) & 1; }
};

// Writes the section to path and reads every row through libtiff.
Preview read_preview(std::string_view tiff, const std::string& path);

}  // namespace testkit

// Skips the test when the build has no libtiff; under CI=true, fails instead.
#define REQUIRE_LIBTIFF()                                                                        \
    do {                                                                                         \
        if (!::testkit::libtiff_available()) {                                              \
            if (::testkit::running_in_ci()) FAIL() << "required libtiff missing (libtiff-dev)"; \
            GTEST_SKIP() << "skipped: built without libtiff (Debian package libtiff-dev)";        \
        }                                                                                        \
    } while (0)
