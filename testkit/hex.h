// SPDX-License-Identifier: MIT
// Bytes as hexadecimal text, two upper-case digits each as the hex body
// writes its samples, and the hex body's rows read back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testkit {

std::string hex_digits(const uint8_t* bytes, size_t count);
std::string hex_digits(const std::vector<uint8_t>& bytes);

// The samples of the hex body's rows: 2 * width upper-case digits and CR LF
// each.
std::vector<uint8_t> hex_samples(std::string_view rows);

}  // namespace testkit
