// SPDX-License-Identifier: MIT
// ASCII85 (base-85) text of a byte stream, in lines: each group of four bytes
// becomes five characters from '!' to 'u'; a last group of k < 4 bytes
// becomes k + 1 characters; "~>" ends the text.
//
// Lines hold the groups that ascii85_begin is given and end in CR LF. A line that would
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

// The two line lengths: 75 characters, and 250 for text that may use the
// room DSC 3.0 gives (255 characters a line; with the space and, on the
// last line, "~>", a line of 250 stays within it).
inline constexpr uint32_t ASCII85_LINE_GROUPS = 15;
inline constexpr uint32_t ASCII85_LONG_LINE_GROUPS = 50;

// Most characters one ascii85_encode call of n bytes writes in lines of
// line_groups groups: the groups that it completes with up to 3 bytes
// waiting from earlier, each line with its space and CR LF. Shorter lines
// take more, so the figure for ASCII85_LINE_GROUPS holds for both lengths.
inline constexpr uint64_t ascii85_text_most(uint64_t n, uint32_t line_groups = ASCII85_LINE_GROUPS) {
    const uint64_t groups = (n + 3) / 4;
    return 5 * groups + 3 * (groups / line_groups + 1);
}
// Most characters ascii85_end writes: a space, a last group of up to five
// characters, "~>" and CR LF.
inline constexpr size_t ASCII85_END_MOST = 1 + 5 + 2 + 2;

// line_groups runs from ASCII85_LINE_GROUPS to ASCII85_LONG_LINE_GROUPS; a
// value outside is held to the nearer end.
void ascii85_begin(uint32_t line_groups);
size_t ascii85_encode(const uint8_t* in, size_t n, char* out);
size_t ascii85_end(char* out);
// The encoder as a process starts: no stream, nothing waiting.
void ascii85_reset();
