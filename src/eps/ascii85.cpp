// SPDX-License-Identifier: MIT
// ASCII85: four bytes, read as a big-endian number, are five base-85 digits,
// most significant first, each written as 33 + digit. 'z' for a group of
// zeros is left out: compressed data hardly has one, and without it every
// full line has the same length.

#include "eps/ascii85.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char FIRST_DIGIT = '!';
constexpr char COMMENT_MARK = '%';

struct Ascii85Encoder {
    uint8_t waiting[4];     // bytes of the group not yet complete
    uint32_t waiting_count;
    uint32_t line_groups;   // groups on the current line
    uint32_t line_length;   // groups a line holds
};

Ascii85Encoder encoder;

// The five digits of one group.
inline void digits_of(uint32_t group, char (&digits)[5]) {
    for (int i = 4; i >= 0; --i) {
        digits[i] = static_cast<char>(FIRST_DIGIT + group % 85);
        group /= 85;
    }
}

inline uint32_t big_endian(const uint8_t* bytes) {
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

// Writes count of the group's digits, opening a line with a space where the
// first would be '%'.
inline char* put_digits(char* out, uint32_t group, uint32_t count) {
    char digits[5];
    digits_of(group, digits);
    if (encoder.line_groups == 0 && digits[0] == COMMENT_MARK) *out++ = ' ';
    std::memcpy(out, digits, count);
    return out + count;
}

inline char* put_group(char* out, uint32_t group) {
    out = put_digits(out, group, 5);
    if (++encoder.line_groups == encoder.line_length) {
        encoder.line_groups = 0;
        *out++ = '\r';
        *out++ = '\n';
    }
    return out;
}

}  // namespace

void ascii85_begin(uint32_t line_groups) {
    encoder.waiting_count = 0;
    encoder.line_groups = 0;
    // Held to the lengths whose lines DSC allows and ascii85_text_most bounds.
    encoder.line_length = std::clamp(line_groups, ASCII85_LINE_GROUPS, ASCII85_LONG_LINE_GROUPS);
}

size_t ascii85_encode(const uint8_t* in, size_t n, char* out) {
    char* o = out;
    size_t i = 0;
    if (encoder.waiting_count > 0) {
        i = std::min<size_t>(4 - encoder.waiting_count, n);
        std::memcpy(encoder.waiting + encoder.waiting_count, in, i);
        encoder.waiting_count += static_cast<uint32_t>(i);
        if (encoder.waiting_count < 4) return 0;
        o = put_group(o, big_endian(encoder.waiting));
        encoder.waiting_count = 0;
    }
    for (; i + 4 <= n; i += 4) o = put_group(o, big_endian(in + i));
    // Fewer than 4 bytes are left, and none waited before them if any are.
    const auto rest = static_cast<uint32_t>(n - i);
    std::memcpy(encoder.waiting + encoder.waiting_count, in + i, rest);
    encoder.waiting_count += rest;
    return static_cast<size_t>(o - out);
}

size_t ascii85_end(char* out) {
    char* o = out;
    if (encoder.waiting_count > 0) {
        // A last group of k bytes: padded with zeros, its first k + 1 digits.
        uint8_t padded[4] = {};
        std::memcpy(padded, encoder.waiting, encoder.waiting_count);
        o = put_digits(o, big_endian(padded), encoder.waiting_count + 1);
    }
    std::memcpy(o, "~>\r\n", 4);
    o += 4;
    encoder.waiting_count = 0;
    encoder.line_groups = 0;
    return static_cast<size_t>(o - out);
}

void ascii85_reset() { encoder = Ascii85Encoder{}; }
