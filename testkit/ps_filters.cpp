// SPDX-License-Identifier: MIT
// ASCII85Decode and LZWDecode after the PostScript Language Reference,
// third edition, section 3.13.3; FlateDecode by zlib.
#include "testkit/ps_filters.h"

#include <zlib.h>

#include "lzw/lzw_limits.h"

namespace testkit {

namespace {

// The null character belongs to PostScript's white space too. ascii85_decode skips all of these
// wherever they stand, even inside a group.
bool is_white_space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0';
}

}  // namespace

Decoded ascii85_decode(std::string_view text) {
    Decoded out;
    // Five digits reach 85^5 - 1 = 4437053124, more than 32 bits hold, so the group is kept in 64
    // bits and checked before its bytes are taken.
    uint64_t group = 0;
    int digits = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (is_white_space(c)) continue;
        if (c == '~') {
            if (i + 1 >= text.size() || text[i + 1] != '>') {
                out.error = "'~' not followed by '>'";
                return out;
            }
            // A last group of n digits carries n - 1 bytes, so a single digit would carry none.
            if (digits == 1) {
                out.error = "a last group of one digit";
                return out;
            }
            if (digits > 0) {
                // "5l" has digits 20 and 75; padded with three 84s the group is 1090685999, whose
                // top byte is 65, the one byte that two digits stand for.
                for (int d = digits; d < 5; ++d) group = group * 85 + 84;  // padded with 'u'
                if (group > 0xFFFFFFFF) {
                    out.error = "a last group above 2^32 - 1";
                    return out;
                }
                for (int b = 0; b < digits - 1; ++b) out.bytes.push_back(static_cast<uint8_t>(group >> (24 - 8 * b)));
            }
            out.used = i + 2;
            return out;
        }
        // 'z' is short for four zero bytes only between groups. Inside one it falls through to the
        // range check, where it is refused as above 'u'.
        if (c == 'z' && digits == 0) {
            out.bytes.insert(out.bytes.end(), 4, 0);
            continue;
        }
        if (c < '!' || c > 'u') {
            out.error = std::string("character '") + c + "' is not a base-85 digit";
            return out;
        }
        group = group * 85 + static_cast<uint64_t>(c - '!');
        if (++digits == 5) {
            if (group > 0xFFFFFFFF) {
                out.error = "a group above 2^32 - 1";
                return out;
            }
            for (int b = 0; b < 4; ++b) out.bytes.push_back(static_cast<uint8_t>(group >> (24 - 8 * b)));
            group = 0;
            digits = 0;
        }
    }
    out.error = "no \"~>\"";
    return out;
}

// Decodes first and then checks how the same text is broken into lines. Every line but the last
// has exactly line_digits characters; the last has fewer before its "~>", possibly none.
Decoded ascii85_decode(std::string_view text, size_t line_digits) {
    Decoded out = ascii85_decode(text);
    if (!out.error.empty()) return out;
    if (text.substr(out.used) != "\r\n") {
        out.error = "not CR LF after \"~>\"";
        return out;
    }
    size_t number = 0;
    for (size_t start = 0; start < text.size(); ++number) {
        // Always found, because the text was just shown to end in CR LF.
        const size_t end = text.find("\r\n", start);
        std::string_view line = text.substr(start, end - start);
        const bool last = end + 2 == text.size();
        const std::string where = "line " + std::to_string(number) + ": ";
        if (line.find_first_of("\r\n") != std::string_view::npos) {
            out.error = where + "a lone CR or LF";
            return out;
        }
        if (line.starts_with(" ")) {
            // '%' is a base-85 digit, so a line can begin with one; it must then be preceded by a
            // single space, which is removed here and not counted in the line's length.
            line.remove_prefix(1);
            if (!line.starts_with("%")) {
                out.error = where + "a space not before '%'";
                return out;
            }
        } else if (line.starts_with("%")) {
            out.error = where + "opens with '%'";
            return out;
        }
        // The length is given because the set contains a null character, at which a plain literal
        // would end.
        if (line.find_first_of(std::string_view(" \t\f\0", 4)) != std::string_view::npos) {
            out.error = where + "white space within the line";
            return out;
        }
        if (last) {
            // ends_with is tested first, so size() - 2 cannot wrap.
            if (!line.ends_with("~>") || line.size() - 2 >= line_digits) {
                out.error = where + "the last line is " + std::to_string(line.size()) + " characters";
                return out;
            }
        } else if (line.size() != line_digits) {
            out.error = where + std::to_string(line.size()) + " digits, not " + std::to_string(line_digits);
            return out;
        }
        start = end + 2;
    }
    return out;
}

Decoded lzw_decode(const std::vector<uint8_t>& data) {
    LzwStats stats;
    return lzw_decode(data, stats);
}

// Counts are added to stats without resetting it, and starts_with_clear is set when the count
// reaches 1, so a fresh object is needed for each call.
Decoded lzw_decode(const std::vector<uint8_t>& data, LzwStats& stats) {
    constexpr uint32_t CLEAR = 256, EOD = 257, FIRST = 258;
    Decoded out;
    // Entry c is the string of prefix[c] followed by last[c]; 0..255 are
    // the single bytes.
    std::vector<uint32_t> prefix(LZW_TABLE_SIZE), length(LZW_TABLE_SIZE);
    // first_byte spares a walk down the prefix chain to learn how a string begins, and length lets
    // append size the output beforehand.
    std::vector<uint8_t> last(LZW_TABLE_SIZE), first_byte(LZW_TABLE_SIZE);
    for (uint32_t c = 0; c < 256; ++c) {
        last[c] = first_byte[c] = static_cast<uint8_t>(c);
        length[c] = 1;
    }
    uint32_t next = FIRST;
    bool have_previous = false;
    uint32_t previous = 0;
    size_t bit = 0;
    const size_t total_bits = data.size() * 8;

    // The prefix chain gives a string's bytes last to first, so they are written from the back
    // into space made for them.
    auto append = [&](uint32_t code) {
        const size_t start = out.bytes.size();
        out.bytes.resize(start + length[code]);
        for (size_t at = start + length[code]; at-- > start; code = prefix[code]) out.bytes[at] = last[code];
    };

    for (;;) {
        // The code that follows the making of entry 511 is the first of 10
        // bits; likewise 1023 for 11 and 2047 for 12. next is the entry that
        // the code about to be read lets the decoder make.
        const uint32_t width = next >= 2047 ? 12 : next >= 1023 ? 11 : next >= 511 ? 10 : 9;
        if (bit + width > total_bits) {
            out.error = "the data ends before EOD";
            return out;
        }
        uint32_t code = 0;
        // Codes are packed with the most significant bit first.
        for (uint32_t b = 0; b < width; ++b, ++bit)
            code = code << 1 | ((data[bit / 8] >> (7 - bit % 8)) & 1u);
        ++stats.codes;
        if (stats.codes == 1) stats.starts_with_clear = code == CLEAR;

        if (code == CLEAR) {
            ++stats.clears;
            // Old entries need no erasing: codes beyond next are refused, and each entry is
            // written again before next moves past it.
            next = FIRST;
            have_previous = false;
            continue;
        }
        if (code == EOD) {
            stats.last_next = next;
            break;
        }
        // This also holds at the start of data that does not open with Clear: the first code must
        // be a single byte and makes no entry.
        if (!have_previous) {
            if (code >= 256) {
                out.error = "code " + std::to_string(code) + " right after a Clear";
                return out;
            }
            append(code);
        } else {
            if (next >= LZW_TABLE_SIZE) {
                out.error = "a code after entry 4095 that is neither Clear nor EOD";
                return out;
            }
            if (code > next) {
                out.error = "code " + std::to_string(code) + " beyond the table (next " + std::to_string(next) + ")";
                return out;
            }
            // code == next is the string of previous and its own first byte.
            const uint8_t first_of_code = code == next ? first_byte[previous] : first_byte[code];
            // The entry is completed before append, since code may be this very entry. For "aaa"
            // the codes are 97 and 258: entry 258 becomes 97 followed by 'a', and is output at
            // once as "aa".
            prefix[next] = previous;
            last[next] = first_of_code;
            first_byte[next] = first_byte[previous];
            length[next] = length[previous] + 1;
            ++next;
            append(code);
        }
        previous = code;
        have_previous = true;
    }
    // If EOD ends at bit 21, 3 bits of padding follow and used is 3 bytes.
    stats.padding_bits = (8 - bit % 8) % 8;
    for (size_t b = bit; b % 8 != 0; ++b)
        if ((data[b / 8] >> (7 - b % 8)) & 1u) stats.padding_zero = false;
    out.used = (bit + 7) / 8;
    return out;
}

Decoded flate_decode(const std::vector<uint8_t>& data) {
    Decoded out;
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        out.error = "zlib cannot start";
        return out;
    }
    // zlib's interface is not const-correct; it does not write the input.
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    uint8_t piece[1 << 16];
    int status = Z_OK;
    // Each round empties up to 64 KiB of output into bytes. inflate keeps returning Z_OK while it
    // makes progress, so any other status ends the loop, and what was decoded before an error is
    // kept.
    while (status == Z_OK) {
        z.next_out = piece;
        z.avail_out = sizeof piece;
        status = inflate(&z, Z_NO_FLUSH);
        out.bytes.insert(out.bytes.end(), piece, piece + (sizeof piece - z.avail_out));
        if (status == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    // Bytes behind the end of the zlib stream stay unread, so used is then smaller than
    // data.size().
    out.used = data.size() - z.avail_in;
    if (status == Z_STREAM_END) {
        // done
    } else if (status == Z_BUF_ERROR || status == Z_OK) {
        out.error = "the data ends before the stream does";
    } else {
        out.error = std::string("inflate: ") + (z.msg != nullptr ? z.msg : "error " + std::to_string(status));
    }
    inflateEnd(&z);
    return out;
}

}  // namespace testkit
