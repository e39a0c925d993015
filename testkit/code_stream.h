// SPDX-License-Identifier: MIT
// An LZW code stream written code by code, for tests and seeds that must
// put particular codes at particular places: long strings of one colour,
// strings that end where the decoder's window slides. The stream keeps the
// code table as a decoder builds it, so every code goes out at the width a
// decoder reads it with, and the length of each code's string is known.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "testkit/gif_encoder.h"

namespace testkit {

class CodeStream {
public:
    // 1..8. The stream starts with a clear code.
    explicit CodeStream(int min_code_size);

    // The clear code: the table starts over.
    void clear();
    // The end code.
    void end();
    // A defined code, or after the first code the one about to be defined.
    // Throws std::invalid_argument for any other.
    void emit(uint16_t code);
    // A code emitted at the current width without any check or table change:
    // data a decoder must refuse.
    void emit_unchecked(uint16_t code);

    // The code the next entry takes; 4096 once the table is full.
    uint16_t next_code() const { return next_; }
    // The length of a defined code's string.
    uint32_t length(uint16_t code) const { return length_.at(code); }
    // A code whose string is length pixels of one colour, or -1 if none.
    int run_code(uint8_t colour, uint32_t length) const;
    // The longest string of one colour that a code defined now stands for.
    uint32_t longest_run(uint8_t colour) const;

    uint64_t pixel_count() const { return pixels_; }
    int min_code_size() const { return min_code_size_; }
    const std::vector<Code>& codes() const { return codes_; }

private:
    int min_code_size_;
    uint16_t clear_code_;
    uint16_t next_;
    uint8_t width_;
    int previous_ = -1;  // the code before, or -1 right after a clear
    std::vector<uint32_t> length_;
    std::vector<int> colour_;  // of a string of one colour, else -1
    std::vector<int> first_;   // first character of each code's string
    std::unordered_map<uint32_t, uint16_t> runs_;  // colour << 16 | length -> code
    std::vector<uint32_t> longest_;  // by colour
    std::vector<Code> codes_;
    uint64_t pixels_ = 0;
};

// Emits codes standing for exactly count pixels of one colour: the longest
// strings the table has, growing a chain of ever longer ones (each code the
// one about to be defined) while the table has room.
void emit_one_colour(CodeStream& stream, uint8_t colour, uint64_t count);

}  // namespace testkit
