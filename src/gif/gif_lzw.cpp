// LZW decompression of GIF image data and the scan-line stage that turns
// the pixels into lines in display order.

#include <bit>
#include <cstring>

#include "gif_internal.h"

namespace {

constexpr uint32_t LZW_MAX_CODE_BITS = 12;
constexpr uint32_t LZW_TABLE_SIZE = 1u << LZW_MAX_CODE_BITS;
constexpr int LZW_MIN_ROOT_BITS = 2;
constexpr int LZW_MAX_ROOT_BITS = 8;
// A code_limit next_code never reaches: codes stop growing at 12 bits.
constexpr uint32_t LZW_NEVER_GROWS = 2 * LZW_TABLE_SIZE;
// Bits the decoder's bit buffer holds.
constexpr uint32_t LZW_BIT_BUFFER_BITS = 64;

// GIF interlaced passes: every 8th row from 0, every 8th from 4, every 4th
// from 2, every 2nd from 1. The fifth entry is where the row rests after
// the last pass.
constexpr uint32_t interlace_start[5] = {0, 4, 2, 1, 0};
constexpr uint32_t interlace_step[5] = {8, 8, 4, 2, 0};
constexpr int INTERLACE_LAST_PASS = 4;

// The code table, one array per field. The string of a code is the
// string of its prefix followed by its last character; the first character
// and the length are kept so that adding an entry needs no walk along the
// chain. Codes from clear_code + 2 up to next_code - 1 are defined; roots
// are their own one-character strings. The last slot is the spare that a
// full table writes into.
struct LzwDecoder {
    int interlace_pass;
    uint8_t string_stack[LZW_TABLE_SIZE];
    uint16_t prefix[LZW_TABLE_SIZE + 1];
    uint16_t length[LZW_TABLE_SIZE + 1];
    uint8_t first_char[LZW_TABLE_SIZE + 1];
    uint8_t last_char[LZW_TABLE_SIZE + 1];
};

LzwDecoder lzw;

// Bits fetched from the data and not yet used, next bit at bit 0. Held in
// locals of the decode loop; these helpers take them by reference.
struct LzwBits {
    uint64_t buffer;
    uint32_t count;
};

// Tops the bit buffer up from the bytes of the current sub-block that are
// already buffered: no call, no read, nothing past the sub-block.
inline void lzw_take_buffered(LzwBits& bits) {
    uint32_t available = gif_input.buffered;
    if (static_cast<uint32_t>(gif_input.block_left) < available)
        available = static_cast<uint32_t>(gif_input.block_left);
    if constexpr (std::endian::native == std::endian::little) {
        if (available >= sizeof(uint64_t)) {
            uint64_t word;
            std::memcpy(&word, gif_input.cursor, sizeof word);
            const uint32_t take = (LZW_BIT_BUFFER_BITS - 1 - bits.count) / 8;
            const uint32_t filled = bits.count + 8 * take;
            bits.buffer |= (word << bits.count) & ((uint64_t{1} << filled) - 1);
            bits.count = filled;
            gif_input.cursor += take;
            gif_input.buffered -= take;
            gif_input.block_left -= static_cast<int>(take);
            return;
        }
    }
    uint32_t take = (LZW_BIT_BUFFER_BITS - bits.count) / 8;
    if (available < take) take = available;
    for (uint32_t i = 0; i < take; ++i) {
        bits.buffer |= static_cast<uint64_t>(gif_input.cursor[i]) << bits.count;
        bits.count += 8;
    }
    gif_input.cursor += take;
    gif_input.buffered -= take;
    gif_input.block_left -= static_cast<int>(take);
}

// The next data byte when none is buffered in the current sub-block: opens
// sub-blocks and refills the buffer as needed. A terminator or the end of
// the file before the end code means the data cannot be read; then it
// reports the failure and returns false.
bool lzw_fetch_byte(LzwBits& bits) {
    if (gif_input.block_left == 0) {
        gif_input.block_left = gif_read_byte();
        if (gif_input.block_left <= 0) {
            gif_input.block_left = 0;
            gif_fail_data();
            return false;
        }
    }
    const int byte = gif_read_byte();
    if (byte < 0) {
        gif_input.block_left = 0;
        gif_fail_data();
        return false;
    }
    --gif_input.block_left;
    bits.buffer |= static_cast<uint64_t>(byte) << bits.count;
    bits.count += 8;
    return true;
}

// Makes at least code_size bits available. Bytes are read from the file
// only when their bits are needed, so nothing is read past the byte that
// holds the end code; buffered bytes of the same sub-block are taken early.
// The column of out is published first, as on_error may look at it.
inline bool lzw_need_bits(LzwBits& bits, uint32_t code_size, const uint8_t* out) {
    if (bits.count >= code_size) return true;
    lzw_take_buffered(bits);
    if (bits.count >= code_size) return true;
    gif_image.column = static_cast<uint32_t>(out - gif_image.line);
    do {
        if (!lzw_fetch_byte(bits)) return false;
    } while (bits.count < code_size);
    return true;
}

void lzw_fail_at(const uint8_t* out) {
    gif_image.column = static_cast<uint32_t>(out - gif_image.line);
    gif_fail_data();
}

void scan_line_complete() {
    gif_image.column = gif_image.width;
    gif_handlers.on_line();
    gif_image.column = 0;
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

// A string longer than the rest of the line: spelled out on the stack, then
// copied line by line.
void lzw_emit_long_string(uint32_t k, uint32_t& column) {
    uint32_t count = lzw.length[k];
    uint32_t code = k;
    for (uint32_t i = count; i > 0; --i) {
        lzw.string_stack[i - 1] = lzw.last_char[code];
        code = lzw.prefix[code];
    }
    const uint8_t* in = lzw.string_stack;
    const uint32_t width = gif_image.width;
    while (count > 0) {
        const uint32_t room = width - column;
        const uint32_t part = count < room ? count : room;
        std::memcpy(gif_image.line + column, in, part);
        in += part;
        count -= part;
        column += part;
        if (column == width) {
            scan_line_complete();
            column = 0;
        }
    }
}

}  // namespace

void lzw_clear_state() { std::memset(&lzw, 0, sizeof lzw); }

void lzw_decode_image(int min_code_size, [[maybe_unused]] int bits_per_pixel) {
    // Reset first: on_error reads them, and they still hold the last image's.
    gif_image.column = 0;
    gif_image.row = 0;
    if (min_code_size < LZW_MIN_ROOT_BITS || min_code_size > LZW_MAX_ROOT_BITS) {
        gif_fail_data();
        return;
    }
    const auto root_bits = static_cast<uint32_t>(min_code_size);
    const uint32_t clear_code = 1u << root_bits;
    const uint32_t end_code = clear_code + 1;
    for (uint32_t code = 0; code < clear_code; ++code) {
        lzw.prefix[code] = static_cast<uint16_t>(code);
        lzw.length[code] = 1;
        lzw.first_char[code] = static_cast<uint8_t>(code);
        lzw.last_char[code] = static_cast<uint8_t>(code);
    }
    lzw.interlace_pass = 0;

    // Width or height 0: decode, store nothing. Then no string fits a line.
    const bool discard = gif_image.width == 0 || gif_image.height == 0;
    const uint32_t width = discard ? 0 : gif_image.width;
    uint8_t* const line = gif_image.line;
    uint8_t* out = line;  // where the next character goes
    uint32_t room = width;  // characters the line still takes

    // After a clear code next_code stands at end_code, one below the first
    // free code. The first code then "defines" the end code's unused slot,
    // which takes it to clear_code + 2 with no test of its own, and the
    // code > next_code test refuses everything but a root.
    uint32_t code_size = root_bits + 1;
    uint32_t code_mask = (1u << code_size) - 1;
    uint32_t code_limit = clear_code * 2;  // when next_code reaches it, codes grow a bit
    uint32_t next_code = end_code;
    uint32_t old_code = 0;  // any defined code: the first entry is a dummy
    LzwBits bits{0, 0};

    for (;;) {
        if (!lzw_need_bits(bits, code_size, out)) return;
        const auto code = static_cast<uint32_t>(bits.buffer) & code_mask;
        bits.buffer >>= code_size;
        bits.count -= code_size;

        if (code - clear_code <= end_code - clear_code) {
            if (code == end_code) {
                gif_image.column = static_cast<uint32_t>(out - line);
                gif_skip_data_blocks();
                return;
            }
            code_size = root_bits + 1;
            code_mask = (1u << code_size) - 1;
            code_limit = clear_code * 2;
            next_code = end_code;
            continue;
        }
        // One test for both corrupt cases: a code not yet defined, and any
        // code but a root straight after a clear (next_code is end_code then).
        if (code > next_code) {
            lzw_fail_at(out);
            return;
        }
        // The new entry is the old string plus the first character of this
        // code's string; a code equal to next_code is that very entry, so
        // its first character is the old string's. A full table takes no
        // entries until the next clear code (GIF89a deferred clear): they
        // go to the spare slot past its end.
        const uint8_t old_first = lzw.first_char[old_code];
        lzw.prefix[next_code] = static_cast<uint16_t>(old_code);
        lzw.length[next_code] = static_cast<uint16_t>(lzw.length[old_code] + 1);
        lzw.first_char[next_code] = old_first;
        lzw.last_char[next_code] = code == next_code ? old_first : lzw.first_char[code];
        if (next_code < LZW_TABLE_SIZE) ++next_code;
        if (next_code == code_limit) {
            ++code_size;
            code_mask = (1u << code_size) - 1;
            code_limit = code_size < LZW_MAX_CODE_BITS ? code_limit * 2 : LZW_NEVER_GROWS;
        }
        old_code = code;

        // A string that fits the rest of the line is written straight into
        // place. Its two ends are in the entry, so the strings of one and
        // two characters, most of a photograph's, need no walk and no
        // loop; longer ones walk the chain for the characters between.
        const uint32_t length = lzw.length[code];
        if (length <= room) {
            out[0] = lzw.first_char[code];
            out[length - 1] = lzw.last_char[code];
            if (length > 2) {
                uint32_t walk = lzw.prefix[code];
                for (uint32_t i = length - 2; i > 0; --i) {
                    out[i] = lzw.last_char[walk];
                    walk = lzw.prefix[walk];
                }
            }
            out += length;
            room -= length;
            if (room == 0) {
                scan_line_complete();
                out = line;
                room = width;
            }
        } else if (!discard) {
            auto column = static_cast<uint32_t>(out - line);
            lzw_emit_long_string(code, column);
            out = line + column;
            room = width - column;
        }
    }
}
