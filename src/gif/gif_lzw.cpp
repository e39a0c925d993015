// SPDX-License-Identifier: MIT
// LZW decompression of GIF image data and the scan-line stage that turns
// the pixels into lines in display order.
//
// The pixels are decoded into a history window rather than straight into
// the line. Every table entry's string is a run of pixels already decoded:
// the previous code's string followed by the first pixel of the code after
// it. So an entry records where that run lies in the window, and a code's
// string is one block copy from there, however long it is. Whole lines are
// handed out from the window. When the window is full its tail moves to the
// front; an entry whose run moved out is spelled along its prefix chain
// instead, once, and from then on copied from its new place.

#include <bit>
#include <cstddef>
#include <cstring>

#include "gif_input.h"
#include "gif_internal.h"
#include "gif_layout.h"
#include "gif_reasons.h"
#include "gif_state.h"
#include "gif_window.h"

// Under AddressSanitizer a poisoned zone follows the window: the window
// lies inside one record, so without it a copy that ran past the window's
// end would land unseen in the arrays after it. Other builds keep the
// record as it is.
#if defined(__SANITIZE_ADDRESS__)
#define LZW_GUARD_WINDOW 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LZW_GUARD_WINDOW 1
#endif
#endif
#ifdef LZW_GUARD_WINDOW
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Bits the decoder's bit buffer holds.
constexpr uint32_t LZW_BIT_BUFFER_BITS = 64;
// The place of an entry whose run has left the window.
constexpr uint32_t LZW_GONE = 0xFFFFFFFF;

// GIF interlaced passes: every 8th row from 0, every 8th from 4, every 4th
// from 2, every 2nd from 1. The fifth entry is where the row rests after
// the last pass.
constexpr uint32_t interlace_start[5] = {0, 4, 2, 1, 0};
constexpr uint32_t interlace_step[5] = {8, 8, 4, 2, 0};
constexpr int INTERLACE_LAST_PASS = 4;

// The code table, one array per field. The string of a code is the
// string of its prefix followed by its last character, and it lies in the
// window at place, unless place is LZW_GONE; the last character is noted
// only when the run leaves the window. Codes from clear_code + 2 up to
// next_code - 1 are defined; roots are their own one-character strings,
// kept at the window's start. The last slot is the spare that a full table
// writes into.
//
// The record starts at a page, every array at a cache line (gif_layout.h),
// those the loop touches at every code first.
struct alignas(GIF_PAGE_BYTES) LzwDecoder {
    uint32_t place[LZW_TABLE_SIZE + 1];
    alignas(GIF_LINE_BYTES) uint16_t length[LZW_TABLE_SIZE + 1];
    alignas(GIF_LINE_BYTES) uint16_t prefix[LZW_TABLE_SIZE + 1];
    // Every byte of it that reaches a line or lies within a string's run is
    // written first (a copy's chunks may read past a run, but what they
    // carry there is overwritten). It is cleared with the rest all the same,
    // so that no file's pixels can ever reach the next file's handlers.
    alignas(GIF_LINE_BYTES) uint8_t window[WINDOW_SIZE];
#ifdef LZW_GUARD_WINDOW
    uint8_t window_guard[GIF_LINE_BYTES];  // poisoned; starts right after the window's last byte
#endif
    alignas(GIF_LINE_BYTES) uint8_t last_char[LZW_TABLE_SIZE + 1];
    uint8_t string_stack[LZW_MAX_STRING];
    int interlace_pass;
    uint64_t pixels_slid;  // pixels of the current image that slides moved out of the window
};

LzwDecoder lzw;

// Bits fetched from the data and not yet used, next bit at bit 0, and the
// bytes of the current sub-block that are already in the input buffer.
// Held in locals of the decode loop, and written back to gif_input before
// anything else reads the file.
struct LzwBits {
    uint64_t buffer;
    uint32_t count;
    const uint8_t* next;  // the first of them
    const uint8_t* end;   // past the last: the buffered bytes, at most the sub-block's rest
};

void lzw_bits_from_input(LzwBits& bits) {
    uint32_t left = gif_input.buffered;
    if (static_cast<uint32_t>(gif_input.block_left) < left) left = static_cast<uint32_t>(gif_input.block_left);
    bits.next = gif_input.cursor;
    bits.end = bits.next + left;
}

void lzw_bits_to_input(const LzwBits& bits) {
    const auto taken = static_cast<uint32_t>(bits.next - gif_input.cursor);
    gif_input.cursor = bits.next;
    gif_input.buffered -= taken;
    gif_input.block_left -= static_cast<int>(taken);
}

// Tops the bit buffer up to 56 bits or more with one unaligned load, if
// eight buffered bytes of the sub-block remain. Bits above count are the
// stream's next bits or zero, so they may be loaded again, to the same place.
// Whole bytes are taken, so count keeps its low three bits.
inline void lzw_take_word(LzwBits& bits) {
    if constexpr (std::endian::native == std::endian::little) {
        if (bits.end - bits.next >= static_cast<ptrdiff_t>(sizeof(uint64_t))) [[likely]] {
            uint64_t word;
            std::memcpy(&word, bits.next, sizeof word);
            bits.buffer |= word << bits.count;
            bits.next += (LZW_BIT_BUFFER_BITS - 1 - bits.count) / 8;
            bits.count |= LZW_BIT_BUFFER_BITS - 8;
        }
    }
}

// The next data byte when none is buffered in the current sub-block: opens
// sub-blocks and refills the buffer as needed. A terminator or the end of
// the file before the end code means no byte: then it returns false. The
// end of the file is a fault, noted here; a terminator is noted by the
// caller, which knows whether the image already has every pixel.
bool lzw_fetch_byte(LzwBits& bits) {
    if (gif_input.block_left == 0) {
        gif_input.block_left = gif_read_byte();
        if (gif_input.block_left == 0) return false;
        if (gif_input.block_left < 0) {
            gif_input.block_left = 0;
            gif_note_fault(GIF_REASON_DATA_CUT, gif_input_position());
            return false;
        }
        gif_input.block_size = gif_input.block_left;
    }
    const int byte = gif_read_byte();
    if (byte < 0) {
        gif_input.block_left = 0;
        gif_note_fault(GIF_REASON_DATA_CUT, gif_input_position());
        return false;
    }
    --gif_input.block_left;
    bits.buffer |= static_cast<uint64_t>(byte) << bits.count;
    bits.count += 8;
    return true;
}

// Makes at least code_size bits available when fewer than eight bytes of
// the sub-block are buffered. Bytes are read from the file only when their
// bits are needed, so nothing is read past the byte that holds the end
// code; buffered bytes of the same sub-block are taken early.
bool lzw_need_bits(LzwBits& bits, uint32_t code_size) {
    for (; bits.next < bits.end && bits.count <= LZW_BIT_BUFFER_BITS - 8; ++bits.next) {
        bits.buffer |= static_cast<uint64_t>(*bits.next) << bits.count;
        bits.count += 8;
    }
    if (bits.count >= code_size) return true;
    lzw_bits_to_input(bits);
    do {
        if (!lzw_fetch_byte(bits)) return false;
    } while (bits.count < code_size);
    lzw_bits_from_input(bits);
    return true;
}

// Where the output stands in the window, and where the line being
// assembled ends there.
struct LzwOutput {
    uint32_t at;        // next free byte of the window
    uint32_t line_end;  // where the current line is complete
    uint32_t limit;     // the nearer of line_end and WINDOW_SLIDE_AT
    uint32_t width;     // 0 when lines are not stored
};

// The line being assembled, as far as it came, is published in gif_image:
// where it starts in the window, and its column.
void lzw_publish_partial_line(LzwOutput output) {
    if (output.width == 0) {
        gif_image.column = 0;
        return;
    }
    // The line's end may lie past the window when it is unfinished, so the
    // offset of its start is formed before any pointer.
    gif_image.column = output.width - (output.line_end - output.at);
    gif_image.line = lzw.window + (output.line_end - output.width);
}

// The image data could not be read: on_error sees the line as far as it
// came. If it returns, the caller gives up the image.
void lzw_fail_at(LzwOutput output) {
    lzw_publish_partial_line(output);
    gif_handlers.on_error(GIF_DATA_ERROR_MESSAGE);
}

// Where a code that was just taken ends in the file: in the data byte
// before the bits still unread. Those lie in the current sub-block unless
// it has just begun; then the byte is counted back over its length byte,
// as if the sub-block before were long enough, as all but tiny ones are.
uint64_t lzw_code_offset(const LzwBits& bits) {
    const uint64_t back = bits.count / 8 + 1;
    const auto taken = static_cast<uint64_t>(gif_input.block_size - gif_input.block_left);
    return gif_input_position() - back - (back > taken ? 1 : 0);
}

// Whether the image has all its pixels: then every line has been handed out.
bool lzw_every_pixel_decoded(LzwOutput output) {
    const uint64_t decoded = lzw.pixels_slid + (output.at - WINDOW_START);
    return output.width == 0 || decoded >= uint64_t{gif_image.width} * gif_image.height;
}

// The data gave no more bits before the end code: what the image's
// decoding returns. With no fault noted the data ends at a terminator; once
// the image has every pixel it is whole all the same, as most viewers take
// it (true, the terminator read). Else the data is cut short: on_error.
// Kept out of the decode loop, as is every rare path of its own.
[[gnu::noinline]] bool lzw_data_ends(LzwOutput output) {
    if (gif_outcome.reason == nullptr) {
        if (lzw_every_pixel_decoded(output)) {
            lzw_publish_partial_line(output);
            return true;
        }
        gif_note_fault(GIF_REASON_DATA_TERMINATOR, gif_input_position() - 1);
    }
    lzw_fail_at(output);
    return false;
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

// Moves the last WINDOW_KEEP bytes to the front of the window. Defined
// entries whose runs leave it note their last character and are marked
// gone; the others move with their bytes. Roots go back to their own
// characters at the window's start. Slots not defined now are defined
// anew before any code can use them.
void lzw_slide_window(LzwOutput& output, uint32_t clear_code, uint32_t next_code) {
    const uint32_t keep_from = output.at - WINDOW_KEEP;
    const uint32_t shift = keep_from - WINDOW_START;
    for (uint32_t code = clear_code + 2; code < next_code; ++code) {
        const uint32_t place = lzw.place[code];
        if (place == LZW_GONE) continue;
        if (place >= keep_from) {
            lzw.place[code] = place - shift;
        } else {
            lzw.last_char[code] = lzw.window[place + lzw.length[code] - 1];
            lzw.place[code] = LZW_GONE;
        }
    }
    for (uint32_t code = 0; code < clear_code && code < LZW_PIXEL_ROOTS; ++code) lzw.place[code] = code;
    std::memmove(lzw.window + WINDOW_START, lzw.window + keep_from, WINDOW_KEEP);
    lzw.pixels_slid += shift;
    output.at -= shift;
    if (output.width != 0) output.line_end -= shift;
}

// Hands out every line the output has completed, where it lies in the
// window (the handler reads it there, before anything moves), then slides the window
// if it is full. Takes and gives the output by value, so that the decode
// loop keeps it in registers.
LzwOutput lzw_reach_limit(LzwOutput output, uint32_t clear_code, uint32_t next_code) {
    if (output.width != 0) {
        while (output.line_end <= output.at) {
            gif_image.line = lzw.window + (output.line_end - output.width);
            scan_line_complete();
            output.line_end += output.width;
        }
    }
    if (output.at >= WINDOW_SLIDE_AT) lzw_slide_window(output, clear_code, next_code);
    output.limit = output.width != 0 && output.line_end < WINDOW_SLIDE_AT ? output.line_end : WINDOW_SLIDE_AT;
    return output;
}

// Copies a string whose run is in the window to the output. Chunks are
// loaded before they are stored, so a source that ends within
// LZW_COPY_CHUNK bytes before the output is read whole; a longer string's
// run ends at the output at the latest, or, for the code just defined, one
// character after it, which the first chunk has already written.
// Returns the string's first character.
inline uint8_t lzw_copy_string(uint8_t* to, const uint8_t* from, uint32_t length) {
    uint8_t chunk[LZW_COPY_CHUNK];
    std::memcpy(chunk, from, LZW_COPY_CHUNK);
    std::memcpy(to, chunk, LZW_COPY_CHUNK);
    const uint8_t first = chunk[0];
    for (uint32_t done = LZW_COPY_CHUNK; done < length; done += LZW_COPY_CHUNK) {
        std::memcpy(chunk, from + done, LZW_COPY_CHUNK);
        std::memcpy(to + done, chunk, LZW_COPY_CHUNK);
    }
    return first;
}

// A string whose run has left the window: its characters are gathered
// along the prefix chain up to an entry still in the window, which is
// copied. Each entry walked is a prefix of this string, so it now lies at
// the output too.
void lzw_spell_string(uint32_t code, uint32_t at) {
    const uint32_t length = lzw.length[code];
    uint32_t known = length;
    while (lzw.place[code] == LZW_GONE) {
        lzw.place[code] = at;
        lzw.string_stack[--known] = lzw.last_char[code];
        code = lzw.prefix[code];
    }
    lzw_copy_string(lzw.window + at, lzw.window + lzw.place[code], known);
    std::memcpy(lzw.window + (at + known), lzw.string_stack + known, length - known);
}

// A root above the pixels, just taken: noted, and on_error told.
[[gnu::noinline]] void lzw_refuse_root(const LzwBits& bits, LzwOutput output) {
    lzw_bits_to_input(bits);
    gif_note_fault(GIF_REASON_ROOT_NOT_PIXEL, lzw_code_offset(bits));
    lzw_fail_at(output);
}

}  // namespace

void lzw_clear_state() {
#ifdef LZW_GUARD_WINDOW
    ASAN_UNPOISON_MEMORY_REGION(lzw.window_guard, sizeof lzw.window_guard);
#endif
    std::memset(&lzw, 0, sizeof lzw);
#ifdef LZW_GUARD_WINDOW
    ASAN_POISON_MEMORY_REGION(lzw.window_guard, sizeof lzw.window_guard);
#endif
}

namespace {

// Starts at a page, so that its loops fall the same way across the
// processor's instruction fetch blocks and the sets of its instruction
// cache wherever the linker places it. Made twice: the loop for minimum
// code sizes up to 8, all of whose roots are pixels, holds no test for
// roots that are not.
template <bool ROOTS_BEYOND_PIXELS>
[[gnu::aligned(GIF_PAGE_BYTES), gnu::noinline]] bool lzw_decode_codes(int min_code_size) {
    // Reset first: on_error reads them, and they still hold the last image's.
    gif_image.column = 0;
    gif_image.row = 0;
    gif_image.line = lzw.window + WINDOW_START;
    if (min_code_size < LZW_MIN_ROOT_BITS || min_code_size > LZW_MAX_ROOT_BITS) {
        if (min_code_size < 0)
            gif_note_fault(GIF_REASON_NO_DATA, gif_input_position());
        else
            gif_note_fault(GIF_REASON_MIN_CODE_SIZE, gif_input_position() - 1);
        gif_handlers.on_error(GIF_DATA_ERROR_MESSAGE);
        return false;
    }
    const auto root_bits = static_cast<uint32_t>(min_code_size);
    const uint32_t clear_code = 1u << root_bits;
    const uint32_t end_code = clear_code + 1;
    const uint32_t pixel_roots = clear_code < LZW_PIXEL_ROOTS ? clear_code : LZW_PIXEL_ROOTS;
    for (uint32_t code = 0; code < pixel_roots; ++code) {
        lzw.place[code] = code;
        lzw.length[code] = 1;
        lzw.prefix[code] = static_cast<uint16_t>(code);
        lzw.last_char[code] = static_cast<uint8_t>(code);
        lzw.window[code] = static_cast<uint8_t>(code);
    }
    // Roots that are no pixel have no run in the window: the decode loop
    // meets them where it meets runs that left it, and refuses them there.
    for (uint32_t code = pixel_roots; code < clear_code; ++code) {
        lzw.place[code] = LZW_GONE;
        lzw.length[code] = 1;
        lzw.prefix[code] = static_cast<uint16_t>(code);
    }
    lzw.interlace_pass = 0;
    lzw.pixels_slid = 0;

    // Width or height 0: decode, store nothing.
    LzwOutput output;
    output.width = gif_image.width == 0 || gif_image.height == 0 ? 0 : gif_image.width;
    output.at = WINDOW_START;
    output.line_end = WINDOW_START + output.width;
    output.limit = output.width != 0 ? output.line_end : WINDOW_SLIDE_AT;
    uint8_t* const window = lzw.window;

    // After a clear code next_code stands at end_code, one below the first
    // free code. The first code then "defines" the end code's unused slot,
    // which takes it to clear_code + 2 with no test of its own, and the
    // code > next_code test refuses everything but a root.
    uint32_t code_size = root_bits + 1;
    uint32_t code_mask = (1u << code_size) - 1;
    uint32_t code_limit = clear_code * 2;  // when next_code reaches it, codes grow
    uint32_t next_code = end_code;
    uint32_t old_code = 0;  // any defined code: the first entry is a dummy
    uint32_t previous_length = 1;  // of the old code's string, just before the output
    LzwBits bits{0, 0, nullptr, nullptr};
    lzw_bits_from_input(bits);

    for (;;) {
        lzw_take_word(bits);
        if (bits.count < code_size && !lzw_need_bits(bits, code_size)) [[unlikely]] return lzw_data_ends(output);
        const auto code = static_cast<uint32_t>(bits.buffer) & code_mask;
        bits.buffer >>= code_size;
        bits.count -= code_size;

        if (code - clear_code <= end_code - clear_code) {
            if (code == end_code) {
                lzw_publish_partial_line(output);
                lzw_bits_to_input(bits);
                gif_skip_data_blocks();
                return true;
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
            lzw_bits_to_input(bits);
            gif_note_fault(next_code == end_code ? GIF_REASON_CODE_AT_TABLE_START : GIF_REASON_CODE_NOT_IN_TABLE,
                           lzw_code_offset(bits));
            lzw_fail_at(output);
            return false;
        }
        // The new entry is the old string plus the first character of this
        // code's string, which is the run just written and the character
        // this code writes next to it. A code equal to next_code is that
        // very entry. A full table takes no entries until the next clear
        // code (GIF89a deferred clear): they go to the spare slot past its
        // end.
        const bool is_new_entry = code == next_code;
        lzw.place[next_code] = output.at - previous_length;
        lzw.length[next_code] = static_cast<uint16_t>(previous_length + 1);
        lzw.prefix[next_code] = static_cast<uint16_t>(old_code);

        const uint32_t place = lzw.place[code];
        const uint32_t length = lzw.length[code];
        uint8_t* const to = window + output.at;
        uint8_t first;
        if (place != LZW_GONE) [[likely]] {
            first = lzw_copy_string(to, window + place, length);
        } else {
            if constexpr (ROOTS_BEYOND_PIXELS) {
                if (code < clear_code) [[unlikely]] {
                    lzw_refuse_root(bits, output);
                    return false;
                }
            }
            lzw_spell_string(code, output.at);
            first = to[0];
        }
        // The new entry's last character. In the entry itself the copy
        // read it before it was written.
        if (is_new_entry) to[length - 1] = first;

        // At code_limit codes grow a bit; at 12 bits the limit is the
        // table's end, and from then on one past the spare slot, which
        // next_code goes back to.
        if (++next_code == code_limit) [[unlikely]] {
            if (code_size < LZW_MAX_CODE_BITS) {
                ++code_size;
                code_mask = (1u << code_size) - 1;
                code_limit *= 2;
            } else {
                next_code = LZW_TABLE_SIZE;
                code_limit = LZW_TABLE_SIZE + 1;
            }
        }
        old_code = code;
        previous_length = length;
        output.at += length;
        if (output.at >= output.limit) output = lzw_reach_limit(output, clear_code, next_code);
    }
}

}  // namespace

bool lzw_decode_image(int min_code_size) {
    return min_code_size > LZW_PIXEL_ROOT_BITS ? lzw_decode_codes<true>(min_code_size)
                                               : lzw_decode_codes<false>(min_code_size);
}
