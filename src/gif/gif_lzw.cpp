// LZW decompression of GIF image data and the scan-line stage that turns
// the pixels into lines in display order.

#include <cstring>

#include "gif_internal.h"

namespace {

constexpr int LZW_MAX_CODE_BITS = 12;
constexpr int LZW_TABLE_SIZE = 1 << LZW_MAX_CODE_BITS;
constexpr int LZW_MIN_ROOT_BITS = 2;
constexpr int LZW_MAX_ROOT_BITS = 8;
constexpr int16_t LZW_ROOT = -1;       // prefix of a single-character code
constexpr int16_t LZW_UNDEFINED = -2;  // prefix of a code not yet defined
constexpr int LZW_NO_CODE = -1;

// GIF interlaced passes: every 8th row from 0, every 8th from 4, every 4th
// from 2, every 2nd from 1. The fifth entry is where the row rests after
// the last pass.
constexpr uint32_t interlace_start[5] = {0, 4, 2, 1, 0};
constexpr uint32_t interlace_step[5] = {8, 8, 4, 2, 0};
constexpr int INTERLACE_LAST_PASS = 4;

struct LzwDecoder {
    uint32_t clear_code;
    uint32_t end_code;
    uint32_t code_size;
    uint32_t code_limit;      // when next_code reaches it, codes grow a bit
    uint32_t next_code;
    uint32_t bit_buffer;      // bits fetched and not yet used, next bit at bit 0
    uint32_t bit_count;
    int old_code;             // the previous code, or LZW_NO_CODE
    uint32_t pixels_left;     // pixels missing from the current line
    int interlace_pass;
    bool discard;             // width or height 0: decode, store nothing
    uint8_t string_stack[LZW_TABLE_SIZE];
    uint8_t first_char[LZW_TABLE_SIZE];
    uint8_t last_char[LZW_TABLE_SIZE];
    uint16_t length[LZW_TABLE_SIZE];  // characters in each code's string
    int16_t prefix[LZW_TABLE_SIZE];
};

LzwDecoder lzw;

void lzw_reset_table() {
    lzw.next_code = lzw.clear_code + 2;
    lzw.code_limit = lzw.clear_code * 2;
    for (uint32_t code = 0; code < lzw.clear_code; ++code) {
        lzw.first_char[code] = static_cast<uint8_t>(code);
        lzw.last_char[code] = static_cast<uint8_t>(code);
        lzw.length[code] = 1;
        lzw.prefix[code] = LZW_ROOT;
    }
    for (uint32_t code = lzw.clear_code; code < LZW_TABLE_SIZE; ++code) lzw.prefix[code] = LZW_UNDEFINED;
}

// Opens sub-blocks as needed. A terminator or the end of the file before the
// end code means the data cannot be read.
inline int lzw_next_data_byte() {
    if (gif_input.block_left == 0) {
        gif_input.block_left = gif_read_byte();
        if (gif_input.block_left <= 0) {
            gif_input.block_left = 0;
            gif_fail_data();
            return 0;
        }
    }
    const int byte = gif_read_byte();
    if (byte < 0) {
        gif_input.block_left = 0;
        gif_fail_data();
        return 0;
    }
    --gif_input.block_left;
    return byte;
}

// Fetches a byte only when its bits are needed, so nothing is read past the
// byte that holds the end code.
inline uint32_t lzw_read_code() {
    while (lzw.bit_count < lzw.code_size) {
        lzw.bit_buffer |= static_cast<uint32_t>(lzw_next_data_byte()) << lzw.bit_count;
        lzw.bit_count += 8;
    }
    const uint32_t code = lzw.bit_buffer & ((1u << lzw.code_size) - 1);
    lzw.bit_buffer >>= lzw.code_size;
    lzw.bit_count -= lzw.code_size;
    return code;
}

// Defines next_code as the string of p followed by the first character of x.
// A full table takes no entries until the next clear code (GIF89a deferred
// clear).
inline void lzw_add_entry(uint32_t p, uint32_t x) {
    if (lzw.next_code >= LZW_TABLE_SIZE) return;
    const uint32_t code = lzw.next_code;
    lzw.prefix[code] = static_cast<int16_t>(p);
    lzw.last_char[code] = lzw.first_char[x];
    lzw.first_char[code] = lzw.first_char[p];
    lzw.length[code] = static_cast<uint16_t>(lzw.length[p] + 1);
    ++lzw.next_code;
    if (lzw.next_code == lzw.code_limit && lzw.code_size < LZW_MAX_CODE_BITS) {
        ++lzw.code_size;
        lzw.code_limit *= 2;
    }
}

void scan_line_complete() {
    gif_handlers.on_line();
    gif_image.column = 0;
    lzw.pixels_left = gif_image.width;
    if (!gif_image.interlaced) {
        if (++gif_image.row >= gif_image.height) gif_image.row = 0;
        return;
    }
    gif_image.row += interlace_step[lzw.interlace_pass];
    while (gif_image.row >= gif_image.height && lzw.interlace_pass < INTERLACE_LAST_PASS) {
        ++lzw.interlace_pass;
        gif_image.row = interlace_start[lzw.interlace_pass];
    }
}

// Hands the string of code k to the scan-line stage. A string that fits the
// rest of the line is written straight into place, last character first; a
// longer one goes through the stack and may run on into the next lines.
void lzw_emit_string(uint32_t k) {
    if (lzw.discard) return;
    uint32_t count = lzw.length[k];
    if (count <= lzw.pixels_left) {
        uint8_t* out = gif_image.line + gif_image.column + count;
        uint32_t code = k;
        for (uint32_t i = 0; i < count; ++i) {
            *--out = lzw.last_char[code];
            code = static_cast<uint32_t>(lzw.prefix[code]);
        }
        gif_image.column += count;
        lzw.pixels_left -= count;
        if (lzw.pixels_left == 0) scan_line_complete();
        return;
    }
    uint32_t code = k;
    for (uint32_t i = count; i > 0; --i) {
        lzw.string_stack[i - 1] = lzw.last_char[code];
        code = static_cast<uint32_t>(lzw.prefix[code]);
    }
    const uint8_t* in = lzw.string_stack;
    while (count > 0) {
        const uint32_t part = count < lzw.pixels_left ? count : lzw.pixels_left;
        std::memcpy(gif_image.line + gif_image.column, in, part);
        in += part;
        count -= part;
        gif_image.column += part;
        lzw.pixels_left -= part;
        if (lzw.pixels_left == 0) scan_line_complete();
    }
}

}  // namespace

void lzw_clear_state() { std::memset(&lzw, 0, sizeof lzw); }

void lzw_decode_image(int min_code_size, [[maybe_unused]] int bits_per_pixel) {
    if (min_code_size < LZW_MIN_ROOT_BITS || min_code_size > LZW_MAX_ROOT_BITS) {
        gif_fail_data();
        return;
    }
    const auto root_bits = static_cast<uint32_t>(min_code_size);
    lzw.clear_code = 1u << root_bits;
    lzw.end_code = lzw.clear_code + 1;
    lzw.code_size = root_bits + 1;
    lzw_reset_table();
    lzw.old_code = LZW_NO_CODE;
    lzw.interlace_pass = 0;
    lzw.pixels_left = gif_image.width;
    lzw.discard = gif_image.width == 0 || gif_image.height == 0;
    lzw.bit_count = 0;
    lzw.bit_buffer = 0;
    gif_image.column = 0;
    gif_image.row = 0;

    for (;;) {
        const uint32_t code = lzw_read_code();
        if (gif_input.failed) return;
        if (code == lzw.clear_code) {
            lzw_reset_table();
            lzw.code_size = root_bits + 1;
            lzw.old_code = LZW_NO_CODE;
            continue;
        }
        if (code == lzw.end_code) {
            gif_skip_data_blocks();
            return;
        }
        if (lzw.old_code == LZW_NO_CODE) {
            // First code after the start or a clear: only a root is sound.
            if (lzw.prefix[code] == LZW_UNDEFINED) {
                gif_fail_data();
                return;
            }
        } else if (code == lzw.next_code && lzw.next_code < LZW_TABLE_SIZE) {
            // The code about to be defined: old string plus its own first character.
            lzw_add_entry(static_cast<uint32_t>(lzw.old_code), static_cast<uint32_t>(lzw.old_code));
        } else if (lzw.prefix[code] == LZW_UNDEFINED) {
            gif_fail_data();  // beyond the table: corrupt data
            return;
        } else {
            lzw_add_entry(static_cast<uint32_t>(lzw.old_code), code);
        }
        lzw_emit_string(code);
        lzw.old_code = static_cast<int>(code);
    }
}
