// Greedy LZW: the string in hand grows while the table holds it plus the next
// byte; otherwise its code goes out and that longer string becomes an entry.
//
// The table is looked up directly by (code, byte): child[code][byte] names
// the entry that extends the string of code by byte. It is 2 MiB and never
// cleared, not even at a Clear, so a slot may name an entry of an earlier
// table. A slot is trusted only when the entry it names was made since the
// last Clear (below next_code) and holds that same code and byte; every slot
// then either names the right entry or is known stale.

#include "eps/lzw_encoder.h"

#include <bit>

namespace {

// An entry's string as the key (code << 8) | byte. The single-byte codes,
// Clear and EOD hold a key no string has.
constexpr uint32_t NO_KEY = 0xFFFFFFFF;

struct LzwEncoder {
    uint16_t child[LZW_TABLE_SIZE][256];
    uint32_t key_of[LZW_TABLE_SIZE];
    uint32_t next_code;  // the entry the next new string becomes
    uint32_t width;      // bits of the next code
    uint32_t prefix;     // code of the string in hand
    bool have_prefix;    // false until the stream's first byte
    uint64_t bits;       // the low pending bit count bits wait to go out
    uint32_t pending;
};

LzwEncoder encoder;

// Appends code to the bit stream, most significant bit first, and writes
// whole bytes in groups of four.
inline uint8_t* put_code(uint8_t* out, uint32_t code) {
    encoder.bits = encoder.bits << encoder.width | code;
    encoder.pending += encoder.width;
    if (encoder.pending >= 32) {
        encoder.pending -= 32;
        const auto four = static_cast<uint32_t>(encoder.bits >> encoder.pending);
        out[0] = static_cast<uint8_t>(four >> 24);
        out[1] = static_cast<uint8_t>(four >> 16);
        out[2] = static_cast<uint8_t>(four >> 8);
        out[3] = static_cast<uint8_t>(four);
        out += 4;
    }
    return out;
}

void reset_table() {
    encoder.next_code = LZW_FIRST_ENTRY;
    encoder.width = 9;
}

// A new entry was made: the width grows once next_code needs another bit, and
// after entry 4095 a Clear starts a fresh table. The Clear is 12 bits wide.
inline uint8_t* count_entry(uint8_t* out) {
    ++encoder.next_code;
    if (std::has_single_bit(encoder.next_code)) {
        if (encoder.next_code == LZW_TABLE_SIZE) {
            out = put_code(out, LZW_CLEAR_CODE);
            reset_table();
        } else {
            ++encoder.width;
        }
    }
    return out;
}

}  // namespace

size_t lzw_encode_begin(uint8_t* out) {
    for (uint32_t code = 0; code < LZW_FIRST_ENTRY; ++code) encoder.key_of[code] = NO_KEY;
    encoder.bits = 0;
    encoder.pending = 0;
    encoder.have_prefix = false;
    reset_table();
    uint8_t* end = put_code(out, LZW_CLEAR_CODE);
    return static_cast<size_t>(end - out);
}

size_t lzw_encode(const uint8_t* in, size_t n, uint8_t* out) {
    if (n == 0) return 0;
    size_t i = 0;
    if (!encoder.have_prefix) {
        encoder.prefix = in[i++];
        encoder.have_prefix = true;
    }
    uint8_t* o = out;
    uint32_t prefix = encoder.prefix;
    for (; i < n; ++i) {
        const uint8_t byte = in[i];
        const uint32_t key = prefix << 8 | byte;
        const uint32_t entry = encoder.child[prefix][byte];
        if (entry < encoder.next_code && encoder.key_of[entry] == key) {
            prefix = entry;
            continue;
        }
        o = put_code(o, prefix);
        encoder.child[prefix][byte] = static_cast<uint16_t>(encoder.next_code);
        encoder.key_of[encoder.next_code] = key;
        o = count_entry(o);
        prefix = byte;
    }
    encoder.prefix = prefix;
    return static_cast<size_t>(o - out);
}

size_t lzw_encode_end(uint8_t* out) {
    uint8_t* o = out;
    if (encoder.have_prefix) {
        o = put_code(o, encoder.prefix);
        // A decoder makes its entries one code late and widens its codes one
        // entry early; after the last code it widens as if this code had
        // made an entry, and so must the EOD. A full table takes no Clear
        // here: the EOD is 12 bits either way.
        ++encoder.next_code;
        if (encoder.next_code < LZW_TABLE_SIZE && std::has_single_bit(encoder.next_code)) ++encoder.width;
    }
    o = put_code(o, LZW_EOD_CODE);
    while (encoder.pending >= 8) {
        encoder.pending -= 8;
        *o++ = static_cast<uint8_t>(encoder.bits >> encoder.pending);
    }
    if (encoder.pending > 0) *o++ = static_cast<uint8_t>(encoder.bits << (8 - encoder.pending));
    encoder.pending = 0;
    encoder.have_prefix = false;
    return static_cast<size_t>(o - out);
}
