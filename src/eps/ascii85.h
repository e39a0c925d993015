// SPDX-License-Identifier: MIT
// ASCII85 (base-85) text of a byte stream, in lines: each group of four bytes
// becomes five characters from '!' to 'u'; a last group of k < 4 bytes
// becomes k + 1 characters; "~>" ends the text.
//
// Lines hold ASCII85_LINE_GROUPS groups and end in CR LF. A line that would
// begin with '%' gets a space in front: '%' is a base-85 digit, but programs
// that scan text lines for comments take such a line for one, and a decoder
// skips the space as it skips every white-space character.
//
// One stream at a time: ascii85_begin, any number of ascii85_encode calls,
// ascii85_end. Each call writes its text into out and returns its length;
// the bytes of a group not yet complete wait in the encoder for the next.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t ASCII85_LINE_GROUPS = 15;  // 75 characters a line

// Most characters one ascii85_encode call of n bytes writes: the groups that
// it completes with up to 3 bytes waiting from earlier, each line with its
// space and CR LF.
inline constexpr uint64_t ascii85_text_most(uint64_t n) {
    const uint64_t groups = (n + 3) / 4;
    return 5 * groups + 3 * (groups / ASCII85_LINE_GROUPS + 1);
}
// Most characters ascii85_end writes: a space, a last group of up to five
// characters, "~>" and CR LF.
inline constexpr size_t ASCII85_END_MOST = 1 + 5 + 2 + 2;

void ascii85_begin();
size_t ascii85_encode(const uint8_t* in, size_t n, char* out);
size_t ascii85_end(char* out);
