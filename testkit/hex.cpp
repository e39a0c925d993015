// SPDX-License-Identifier: MIT
// Hexadecimal text written and read back.
#include "testkit/hex.h"

namespace testkit {

std::string hex_digits(const uint8_t* bytes, size_t count) {
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(2 * count);
    for (size_t i = 0; i < count; ++i) text += {digits[bytes[i] >> 4], digits[bytes[i] & 15]};
    return text;
}

std::string hex_digits(const std::vector<uint8_t>& bytes) { return hex_digits(bytes.data(), bytes.size()); }

std::vector<uint8_t> hex_samples(std::string_view rows) {
    std::vector<uint8_t> samples;
    samples.reserve(rows.size() / 2);
    const auto value = [](char c) { return c <= '9' ? c - '0' : c - 'A' + 10; };
    for (size_t i = 0; i + 1 < rows.size(); i += 2) {
        if (rows[i] == '\r') continue;  // the CR LF of a row: even-aligned, as each row has 2w digits
        samples.push_back(static_cast<uint8_t>(value(rows[i]) << 4 | value(rows[i + 1])));
    }
    return samples;
}

}  // namespace testkit
