// SPDX-License-Identifier: MIT
// Greedy LZW: the string in hand grows while the table holds it plus the next
// byte; otherwise its code goes out and that longer string becomes an entry.
//
// The table is looked up directly by (code, byte): child[byte][code] names
// the entry that extends the string of code by byte. It is 2 MiB and never
// cleared, not even at a Clear, so a slot may name an entry of an earlier
// table. A slot is trusted only when the entry it names was made since the
// last Clear (below next_code) and holds that same code and byte; every slot
// then either names the right entry or is known stale. The byte comes
// first: a picture of few grey levels then looks up few rows of 8 KiB,
// which stay in the cache, where the other order would spread its lookups
// over the whole table (a flat graphic encodes about three times faster).

#include "eps/lzw_encoder.h"

#include <cstring>

namespace {

// An entry's string as the key (code << 8) | byte. The single-byte codes,
// Clear and EOD hold a key no string has.
constexpr uint32_t NO_KEY = 0xFFFFFFFF;

struct LzwEncoder {
    uint16_t child[256][LZW_TABLE_SIZE];
    uint32_t key_of[LZW_TABLE_SIZE];
    uint32_t next_code;  // the entry the next new string becomes
    uint32_t width;      // bits of the next code
    uint32_t prefix;     // code of the string in hand
    bool have_prefix;    // false until the stream's first byte
    uint64_t bits;       // the low pending bit count bits wait to go out
    uint32_t pending;
};

LzwEncoder encoder;

// The bit stream in hand: codes go in at the low end, most significant bit
// first, and whole bytes leave four at a time. Kept in locals through the
// loop of lzw_encode.
struct BitWriter {
    uint64_t bits;
    uint32_t pending;
    uint8_t* out;

    void put(uint32_t code, uint32_t width) {
        bits = bits << width | code;
        pending += width;
        if (pending >= 32) {
            pending -= 32;
            const auto four = static_cast<uint32_t>(bits >> pending);
            out[0] = static_cast<uint8_t>(four >> 24);
            out[1] = static_cast<uint8_t>(four >> 16);
            out[2] = static_cast<uint8_t>(four >> 8);
            out[3] = static_cast<uint8_t>(four);
            out += 4;
        }
    }
};

BitWriter writer_at(uint8_t* out) { return {encoder.bits, encoder.pending, out}; }

size_t written_by(const BitWriter& w, const uint8_t* out) {
    encoder.bits = w.bits;
    encoder.pending = w.pending;
    return static_cast<size_t>(w.out - out);
}

// 512, 1024, 2048 and 4096: where the code width grows, or the table is full.
constexpr bool is_width_step(uint32_t next_code) { return (next_code & (next_code - 1)) == 0; }

}  // namespace

size_t lzw_encode_begin(uint8_t* out) {
    for (uint32_t code = 0; code < LZW_FIRST_ENTRY; ++code) encoder.key_of[code] = NO_KEY;
    encoder.bits = 0;
    encoder.pending = 0;
    encoder.have_prefix = false;
    encoder.next_code = LZW_FIRST_ENTRY;
    encoder.width = 9;
    BitWriter w = writer_at(out);
    w.put(LZW_CLEAR_CODE, encoder.width);
    return written_by(w, out);
}

size_t lzw_encode(const uint8_t* in, size_t n, uint8_t* out) {
    if (n == 0) return 0;
    size_t i = 0;
    if (!encoder.have_prefix) {
        encoder.prefix = in[i++];
        encoder.have_prefix = true;
    }
    BitWriter w = writer_at(out);
    uint32_t prefix = encoder.prefix;
    uint32_t next_code = encoder.next_code;
    uint32_t width = encoder.width;
    for (; i < n; ++i) {
        const uint8_t byte = in[i];
        const uint32_t key = prefix << 8 | byte;
        const uint32_t entry = encoder.child[byte][prefix];
        if (entry < next_code && encoder.key_of[entry] == key) {
            prefix = entry;
            continue;
        }
        w.put(prefix, width);
        encoder.child[byte][prefix] = static_cast<uint16_t>(next_code);
        encoder.key_of[next_code] = key;
        ++next_code;
        if (is_width_step(next_code)) {
            if (next_code == LZW_TABLE_SIZE) {
                // Entry 4095 was the last: a Clear, 12 bits wide, and a fresh table.
                w.put(LZW_CLEAR_CODE, width);
                next_code = LZW_FIRST_ENTRY;
                width = 9;
            } else {
                ++width;
            }
        }
        prefix = byte;
    }
    encoder.prefix = prefix;
    encoder.next_code = next_code;
    encoder.width = width;
    return written_by(w, out);
}

size_t lzw_encode_end(uint8_t* out) {
    BitWriter w = writer_at(out);
    if (encoder.have_prefix) {
        w.put(encoder.prefix, encoder.width);
        // A decoder makes its entries one code late and widens its codes one
        // entry early; after the last code it widens as if this code had
        // made an entry, and so must the EOD. A full table takes no Clear
        // here: the EOD is 12 bits either way.
        const uint32_t next_code = encoder.next_code + 1;
        if (next_code < LZW_TABLE_SIZE && is_width_step(next_code)) ++encoder.width;
    }
    w.put(LZW_EOD_CODE, encoder.width);
    while (w.pending >= 8) {
        w.pending -= 8;
        *w.out++ = static_cast<uint8_t>(w.bits >> w.pending);
    }
    if (w.pending > 0) *w.out++ = static_cast<uint8_t>(w.bits << (8 - w.pending));
    w.pending = 0;
    encoder.have_prefix = false;
    return written_by(w, out);
}

void lzw_encoder_reset() { std::memset(&encoder, 0, sizeof encoder); }
