// SPDX-License-Identifier: MIT
// The decoding filters that compact EPS bodies use: ASCII85Decode and
// LZWDecode with its defaults (EarlyChange 1), written from the PostScript
// Language Reference, and FlateDecode through zlib's inflate, an inflater
// nobody here wrote. Strict: whatever the reference does not allow is an
// error, so a test sees every slip of an encoder. Ghostscript stays the
// outside oracle; these give exact bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testkit {

struct Decoded {
    std::vector<uint8_t> bytes;
    std::string error;  // empty when the data was well formed up to its end marker
    size_t used = 0;    // input read up to and with the end marker
};

// Base-85 text up to and with "~>". White space is skipped; 'z' stands for
// four zeros, between groups only; a last group of 2 to 4 digits gives 1 to
// 3 bytes.
Decoded ascii85_decode(std::string_view text);

// The same, and the text laid out in lines of line_digits digits, as the
// EPS writer lays it: each line ends in CR LF; one opens with a space when,
// and only when, its first digit is '%'; every line before the one with
// "~>" holds exactly line_digits digits, that one fewer before "~>", and
// nothing follows it but its CR LF.
Decoded ascii85_decode(std::string_view text, size_t line_digits);

// LZW codes, most significant bit first, up to and with the EOD code.
// Errors: a code not in the table, a code after entry 4095 other than Clear
// or EOD, data that ends before EOD.
Decoded lzw_decode(const std::vector<uint8_t>& data);

// What lzw_decode saw of the code stream, for checks of its form.
struct LzwStats {
    size_t codes = 0;         // every code read, Clear and EOD included
    size_t clears = 0;
    bool starts_with_clear = false;
    uint32_t last_next = 0;   // the entry a data code in place of EOD would have made
    size_t padding_bits = 0;  // bits after EOD in its last byte
    bool padding_zero = true;
};
Decoded lzw_decode(const std::vector<uint8_t>& data, LzwStats& stats);

// A zlib stream (RFC 1950) up to and with its Adler-32, as zlib's inflate
// reads it. Errors: whatever inflate refuses (a bad header, a bad code, a
// wrong check), data that ends before the stream does.
Decoded flate_decode(const std::vector<uint8_t>& data);

}  // namespace testkit
