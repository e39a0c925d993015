// SPDX-License-Identifier: MIT
// A code stream written code by code, with the decoder's view of its table.
#include "testkit/code_stream.h"

#include <algorithm>
#include <stdexcept>
#include "lzw/lzw_limits.h"

namespace testkit {

namespace {

// A table of 4096 entries keeps run lengths well below 65536, so length and colour never overlap:
// colour 3, length 5 gives 0x30005.
uint32_t run_key(uint8_t colour, uint32_t length) { return uint32_t{colour} << 16 | length; }

}  // namespace

CodeStream::CodeStream(int min_code_size)
    : min_code_size_(min_code_size),
      clear_code_(static_cast<uint16_t>(1u << min_code_size)),
      next_(0),
      width_(0),
      length_(LZW_TABLE_SIZE, 0),
      colour_(LZW_TABLE_SIZE, -1),
      first_(LZW_TABLE_SIZE, -1),
      longest_(256, 0) {
    if (min_code_size < 1 || min_code_size > 8) throw std::invalid_argument("minimum code size must be 1..8");
    clear();
}

void CodeStream::clear() {
    // A clear goes out at the width in force before it, since a decoder resets its width only
    // after reading it. Width 0 marks the stream's first clear.
    codes_.push_back({clear_code_, width_ == 0 ? static_cast<uint8_t>(min_code_size_ + 1) : width_});
    width_ = static_cast<uint8_t>(min_code_size_ + 1);
    next_ = static_cast<uint16_t>(clear_code_ + 2);
    // With no previous string, the first code after a clear adds no entry.
    previous_ = -1;
    runs_.clear();
    std::fill(longest_.begin(), longest_.end(), 0);
    std::fill(length_.begin(), length_.end(), 0);
    for (uint16_t root = 0; root < clear_code_; ++root) {
        length_[root] = 1;
        colour_[root] = root;
        first_[root] = root;
        runs_[run_key(static_cast<uint8_t>(root), 1)] = root;
        longest_[root] = 1;
    }
}

void CodeStream::end() { codes_.push_back({static_cast<uint16_t>(clear_code_ + 1), width_}); }

void CodeStream::emit_unchecked(uint16_t code) { codes_.push_back({code, width_}); }

void CodeStream::emit(uint16_t code) {
    const bool defined = code < clear_code_ || (code >= clear_code_ + 2 && code < next_ && length_[code] != 0);
    const bool about_to_be = previous_ >= 0 && code == next_ && next_ < LZW_TABLE_SIZE;
    if (!defined && !about_to_be) throw std::invalid_argument("code neither defined nor about to be");
    codes_.push_back({code, width_});

    if (previous_ >= 0 && next_ < LZW_TABLE_SIZE) {
        const auto prev = static_cast<uint16_t>(previous_);
        const int first = about_to_be ? first_[prev] : first_[code];
        // The new entry: the previous string and the first character of this one.
        length_[next_] = length_[prev] + 1;
        first_[next_] = first_[prev];
        colour_[next_] = colour_[prev] >= 0 && colour_[prev] == first ? first : -1;
        if (colour_[next_] >= 0) {
            const auto colour = static_cast<uint8_t>(colour_[next_]);
            runs_.try_emplace(run_key(colour, length_[next_]), next_);
            longest_[colour] = std::max(longest_[colour], length_[next_]);
        }
        ++next_;
    }
    // With minimum code size 1 the first free code needs 3 bits before any
    // entry takes it: the width grows after the first code.
    if (next_ == (1u << width_) && width_ < LZW_MAX_CODE_BITS) ++width_;
    pixels_ += length_[code];
    previous_ = code;
}

int CodeStream::run_code(uint8_t colour, uint32_t length) const {
    const auto it = runs_.find(run_key(colour, length));
    return it == runs_.end() ? -1 : it->second;
}

uint32_t CodeStream::longest_run(uint8_t colour) const { return longest_[colour]; }

void emit_one_colour(CodeStream& stream, uint8_t colour, uint64_t count) {
    while (count > 0) {
        // The code about to be defined extends the previous string by its own
        // first character: one colour still if the previous one was.
        const uint32_t longest = stream.longest_run(colour);
        const int longest_code = stream.run_code(colour, longest);
        // Growth needs the longest run to be the code just sent, as the new entry extends that
        // one. After a fresh clear with minimum code size 2, ten pixels of colour 1 go out as
        // codes 1, 6, 7, 8, for 1 + 2 + 3 + 4.
        const bool can_grow = stream.next_code() < LZW_TABLE_SIZE && !stream.codes().empty() &&
                              stream.codes().back().value == longest_code &&
                              uint64_t{longest} + 1 <= count;
        if (can_grow) {
            stream.emit(stream.next_code());
            count -= longest + 1;
            continue;
        }
        // Reached to start a chain, for a remainder too short to grow, or when the table is full
        // and the longest run is repeated.
        uint32_t length = static_cast<uint32_t>(std::min<uint64_t>(count, longest));
        while (stream.run_code(colour, length) < 0) --length;
        stream.emit(static_cast<uint16_t>(stream.run_code(colour, length)));
        count -= length;
    }
}

}  // namespace testkit
