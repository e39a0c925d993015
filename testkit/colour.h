// SPDX-License-Identifier: MIT
// Colours as the tests build them, and the grey level the program gives one.
#pragma once

#include <array>
#include <cstdint>

namespace testkit {

using Rgb = std::array<uint8_t, 3>;

// The grey level of a colour: 30/59/11 weights, truncated.
constexpr uint8_t grey_of(const Rgb& c) {
    return static_cast<uint8_t>((30u * c[0] + 59u * c[1] + 11u * c[2]) / 100u);
}

}  // namespace testkit
