// SPDX-License-Identifier: MIT
// The input is copied into a window of two halves. Matches are searched
// while at least MIN_LOOKAHEAD bytes lie ahead, so a call boundary never
// shortens one; when the window is full the upper half slides down. Every
// step depends on the bytes alone, so the stream is the same however the
// input is cut into calls.
//
// head[hash] holds the latest position
// whose three bytes give that hash; prev[position % 32768] the one before
// it with the same hash, so each chain runs from the newest position back.
// Position 0 doubles as the end of a chain, so it is never a candidate.
//
// A block ends when it holds DEFLATE_BLOCK_SYMBOLS symbols. Its raw bytes
// stay in the window for a stored block until a slide drops them; a block
// keeps going past that only when its fixed-code cost is sure to stay
// below its stored size (see slide_window), so no block is ever larger
// than its bytes stored.

#include "eps/deflate_encoder.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

constexpr uint32_t WINDOW = DEFLATE_WINDOW;
constexpr uint32_t WINDOW_MASK = WINDOW - 1;
constexpr uint32_t MIN_MATCH = 3;
constexpr uint32_t MAX_MATCH = 258;
// A step needs the longest match at its position and at the next one, and
// three bytes past that to hash.
constexpr uint32_t MIN_LOOKAHEAD = MAX_MATCH + MIN_MATCH + 1;
constexpr uint32_t HASH_BITS = 15;
constexpr uint32_t HASH_SIZE = 1u << HASH_BITS;
// The window holds two halves and a little more, so that a slide, which
// happens once fewer than MIN_LOOKAHEAD bytes lie ahead in a full window,
// keeps every byte a match from strstart - 1 can reach.
constexpr uint32_t WINDOW_BYTES = 2 * WINDOW + 2 * MIN_LOOKAHEAD;
// Comparisons read up to 8 bytes past the last one they count.
constexpr uint32_t WINDOW_SLACK = 8;

// The search: chain steps per position, a quarter of them once the match
// in hand is GOOD_LENGTH long; no search for a better one once the match in
// hand is MAX_LAZY long; the search stops at a match of NICE_LENGTH. A
// picture of fine detail finds little further down a chain. A flat one
// finds the row above far down chains filled by its runs; there the search
// jumps over the runs (see longest_match), once strstart's run is at least
// RUN_JUMP_LEAST long: a shorter run leaves little to jump over.
constexpr uint32_t MAX_CHAIN = 96;
constexpr uint32_t GOOD_LENGTH = 8;
constexpr uint32_t MAX_LAZY = 258;
constexpr uint32_t NICE_LENGTH = 258;
constexpr uint32_t RUN_JUMP_LEAST = 8;
// The distances of the latest matches, tried after the chain: a match one
// row up is often far down it.
constexpr uint32_t RECENT_DISTANCES = 2;
// A match of 3 bytes further back than TOO_FAR costs more than its literals.
constexpr uint32_t TOO_FAR = 4096;

// RFC 1951, 3.2.5: length codes 257 to 285 and distance codes 0 to 29.
constexpr uint32_t LENGTH_CODES = 29;
constexpr uint32_t DISTANCE_CODES = 30;
constexpr uint32_t END_OF_BLOCK = 256;
constexpr uint32_t LITLEN_SYMBOLS = 257 + LENGTH_CODES;
constexpr uint32_t CODE_LENGTH_SYMBOLS = 19;
constexpr uint16_t LENGTH_BASE[LENGTH_CODES] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t LENGTH_EXTRA[LENGTH_CODES] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint16_t DISTANCE_BASE[DISTANCE_CODES] = {1,    2,    3,    4,    5,    7,     9,     13,    17,    25,
                                                    33,   49,   65,   97,   129,  193,   257,   385,   513,   769,
                                                    1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr uint8_t DISTANCE_EXTRA[DISTANCE_CODES] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                    6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic header gives the code length code's lengths.
constexpr uint8_t CODE_LENGTH_ORDER[CODE_LENGTH_SYMBOLS] = {16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                            11, 4,  12, 3, 13, 2, 14, 1, 15};
constexpr uint32_t MAX_CODE_BITS = 15;
constexpr uint32_t MAX_CODE_LENGTH_BITS = 7;
// Stored blocks hold at most this many bytes each.
constexpr uint32_t STORED_MOST = 65535;

// The code of each length 3..258 and of each distance, worked out from the
// tables above: distances up to 256 directly, longer ones by (d - 1) >> 7.
struct CodeLookup {
    uint8_t length_code[MAX_MATCH + 1] = {};
    uint8_t near_distance_code[256] = {};
    uint8_t far_distance_code[256] = {};
};

constexpr CodeLookup make_lookup() {
    CodeLookup t;
    for (uint32_t code = 0; code < LENGTH_CODES; ++code) {
        const uint32_t last = code + 1 < LENGTH_CODES ? LENGTH_BASE[code + 1] - 1u : MAX_MATCH;
        // 258 has a code of its own (285), though 284's range would reach it.
        for (uint32_t length = LENGTH_BASE[code]; length <= last && length <= MAX_MATCH; ++length)
            t.length_code[length] = static_cast<uint8_t>(code);
    }
    for (uint32_t code = 0; code < DISTANCE_CODES; ++code) {
        const uint32_t first = DISTANCE_BASE[code];
        const uint32_t last = first + (1u << DISTANCE_EXTRA[code]) - 1;
        for (uint32_t d = first; d <= last; ++d) {
            if (d <= 256) t.near_distance_code[d - 1] = static_cast<uint8_t>(code);
            else t.far_distance_code[(d - 1) >> 7] = static_cast<uint8_t>(code);
        }
    }
    return t;
}

constexpr CodeLookup LOOKUP = make_lookup();

uint32_t distance_code(uint32_t distance) {
    return distance <= 256 ? LOOKUP.near_distance_code[distance - 1] : LOOKUP.far_distance_code[(distance - 1) >> 7];
}

// A Huffman code: each symbol's length in bits and its bits, reversed for
// the least-significant-first bit order of deflate.
template <uint32_t N>
struct Code {
    uint8_t length[N];
    uint16_t bits[N];
};

struct DeflateEncoder {
    uint8_t window[WINDOW_BYTES + WINDOW_SLACK];
    uint32_t head[HASH_SIZE];
    uint32_t prev[WINDOW];
    // The block in hand: per symbol the literal or the length less 3, and
    // the distance (0 for a literal).
    uint8_t symbol_value[DEFLATE_BLOCK_SYMBOLS];
    uint16_t symbol_distance[DEFLATE_BLOCK_SYMBOLS];
    uint32_t symbols;
    uint32_t litlen_count[LITLEN_SYMBOLS];
    uint32_t distance_count[DISTANCE_CODES];

    uint32_t strstart;      // the position of the step in hand
    uint32_t lookahead;     // bytes from strstart on
    int64_t block_start;    // the block's first byte; below 0 once a slide dropped it
    uint32_t block_end;     // the end of the bytes the block's symbols hold
    uint32_t match_length;  // the match found at strstart - 1, or 2 for none
    uint32_t match_start;
    bool match_available;   // the byte at strstart - 1 waits for its symbol
    uint32_t recent_distance[RECENT_DISTANCES];  // the latest first

    uint32_t adler_a, adler_b;
    uint64_t bits;          // bit_count bits wait at the low end
    uint32_t bit_count;
    uint8_t* out;

    Code<LITLEN_SYMBOLS + 2> litlen;
    Code<DISTANCE_CODES> distance;
    Code<CODE_LENGTH_SYMBOLS> code_length;
};

DeflateEncoder encoder;

void put(uint32_t value, uint32_t count) {
    encoder.bits |= uint64_t{value} << encoder.bit_count;
    encoder.bit_count += count;
    if (encoder.bit_count >= 32) {
        uint8_t* out = encoder.out;
        out[0] = static_cast<uint8_t>(encoder.bits);
        out[1] = static_cast<uint8_t>(encoder.bits >> 8);
        out[2] = static_cast<uint8_t>(encoder.bits >> 16);
        out[3] = static_cast<uint8_t>(encoder.bits >> 24);
        encoder.out = out + 4;
        encoder.bits >>= 32;
        encoder.bit_count -= 32;
    }
}

void put_whole_bytes() {
    while (encoder.bit_count >= 8) {
        *encoder.out++ = static_cast<uint8_t>(encoder.bits);
        encoder.bits >>= 8;
        encoder.bit_count -= 8;
    }
}

// To the next byte boundary, with zeros.
void align() {
    put_whole_bytes();
    if (encoder.bit_count > 0) {
        *encoder.out++ = static_cast<uint8_t>(encoder.bits);
        encoder.bits = 0;
        encoder.bit_count = 0;
    }
}

// Lengths of a Huffman code of at most max_bits bits for the counts; a
// symbol of count 0 gets none. Ties go to the lower symbol, so the lengths
// depend on the counts alone. At least two symbols are needed.
void huffman_lengths(const uint32_t* count, uint32_t n, uint32_t max_bits, uint8_t* length) {
    constexpr uint32_t MOST = LITLEN_SYMBOLS + 2;
    uint16_t order[MOST];
    uint32_t weight[2 * MOST];
    uint16_t parent[2 * MOST];
    uint32_t leaves = 0;
    for (uint32_t s = 0; s < n; ++s) {
        length[s] = 0;
        if (count[s] != 0) order[leaves++] = static_cast<uint16_t>(s);
    }
    std::sort(order, order + leaves, [count](uint16_t a, uint16_t b) {
        return count[a] != count[b] ? count[a] < count[b] : a < b;
    });
    for (uint32_t i = 0; i < leaves; ++i) weight[i] = count[order[i]];
    // Two queues: the leaves in order, and the inner nodes as they are made,
    // which come out in order too.
    uint32_t next_leaf = 0, next_inner = leaves, made = leaves;
    auto take = [&]() {
        if (next_leaf < leaves && (next_inner == made || weight[next_leaf] <= weight[next_inner])) return next_leaf++;
        return next_inner++;
    };
    while (made < 2 * leaves - 1) {
        const uint32_t a = take();
        const uint32_t b = take();
        weight[made] = weight[a] + weight[b];
        parent[a] = parent[b] = static_cast<uint16_t>(made);
        ++made;
    }
    // Depths from the root down: a parent always comes later than its children.
    uint32_t depth_count[2 * MOST] = {};
    uint32_t* depth = weight;  // reused: the weights are no longer needed
    depth[made - 1] = 0;
    for (uint32_t i = made - 1; i-- > 0;) {
        depth[i] = depth[parent[i]] + 1;
        if (i < leaves) ++depth_count[std::min(depth[i], max_bits + 1)];
    }
    // Too deep: bring the deep leaves up to max_bits, then lengthen the
    // deepest shorter codes until the Kraft sum is one again.
    uint32_t at_length[MAX_CODE_BITS + 2] = {};
    for (uint32_t d = 1; d <= max_bits; ++d) at_length[d] = depth_count[d];
    for (uint32_t d = max_bits + 1; d < 2 * MOST; ++d) at_length[max_bits] += depth_count[d];
    uint64_t kraft = 0;
    for (uint32_t d = 1; d <= max_bits; ++d) kraft += uint64_t{at_length[d]} << (max_bits - d);
    while (kraft > (uint64_t{1} << max_bits)) {
        --at_length[max_bits];
        for (uint32_t d = max_bits - 1; d > 0; --d) {
            if (at_length[d] != 0) {
                --at_length[d];
                at_length[d + 1] += 2;
                break;
            }
        }
        --kraft;
    }
    // The rarest symbols get the longest codes.
    uint32_t i = 0;
    for (uint32_t d = max_bits; d > 0; --d)
        for (uint32_t k = 0; k < at_length[d]; ++k) length[order[i++]] = static_cast<uint8_t>(d);
}

// Canonical codes for the lengths (RFC 1951, 3.2.2), bits reversed.
void canonical_bits(const uint8_t* length, uint32_t n, uint16_t* bits) {
    uint32_t count[MAX_CODE_BITS + 1] = {};
    for (uint32_t s = 0; s < n; ++s) ++count[length[s]];
    count[0] = 0;
    uint32_t next[MAX_CODE_BITS + 2] = {};
    uint32_t code = 0;
    for (uint32_t len = 1; len <= MAX_CODE_BITS; ++len) {
        code = (code + count[len - 1]) << 1;
        next[len] = code;
    }
    for (uint32_t s = 0; s < n; ++s) {
        const uint32_t len = length[s];
        if (len == 0) continue;
        const uint32_t c = next[len]++;
        uint32_t reversed = 0;
        for (uint32_t b = 0; b < len; ++b) reversed |= ((c >> b) & 1u) << (len - 1 - b);
        bits[s] = static_cast<uint16_t>(reversed);
    }
}

// Counts with at least two symbols used, as a decoder may want a complete
// code: unused symbols from the lowest up count once.
void at_least_two(uint32_t* count, uint32_t n) {
    uint32_t used = 0;
    for (uint32_t s = 0; s < n; ++s) used += count[s] != 0;
    for (uint32_t s = 0; s < n && used < 2; ++s) {
        if (count[s] == 0) {
            count[s] = 1;
            ++used;
        }
    }
}

// One run-length symbol of the code lengths: 0..15 as they are, 16 repeats
// the last length 3..6 times, 17 zeros 3..10 times, 18 zeros 11..138 times.
struct LengthRun {
    uint8_t symbol;
    uint8_t extra;
};
constexpr uint32_t CODE_LENGTH_EXTRA_BITS[CODE_LENGTH_SYMBOLS] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                   0, 0, 0, 0, 0, 0, 2, 3, 7};

// The run-length symbols of lengths[0, n), appended at runs[*count].
void run_lengths(const uint8_t* lengths, uint32_t n, LengthRun* runs, uint32_t* count) {
    uint32_t i = 0;
    while (i < n) {
        const uint8_t len = lengths[i];
        uint32_t run = 1;
        while (i + run < n && lengths[i + run] == len) ++run;
        i += run;
        if (len == 0) {
            while (run >= 11) {
                const uint32_t r = std::min<uint32_t>(run, 138);
                runs[(*count)++] = {18, static_cast<uint8_t>(r - 11)};
                run -= r;
            }
            if (run >= 3) {
                runs[(*count)++] = {17, static_cast<uint8_t>(run - 3)};
                run = 0;
            }
        } else {
            runs[(*count)++] = {len, 0};
            --run;
            while (run >= 3) {
                const uint32_t r = std::min<uint32_t>(run, 6);
                runs[(*count)++] = {16, static_cast<uint8_t>(r - 3)};
                run -= r;
            }
        }
        for (; run > 0; --run) runs[(*count)++] = {len, 0};
    }
}

// Bits of the block's symbols with the given code lengths, extra bits too.
uint64_t symbol_bits(const uint8_t* litlen_length, const uint8_t* distance_length) {
    uint64_t total = 0;
    for (uint32_t s = 0; s <= END_OF_BLOCK; ++s) total += uint64_t{encoder.litlen_count[s]} * litlen_length[s];
    for (uint32_t c = 0; c < LENGTH_CODES; ++c)
        total += uint64_t{encoder.litlen_count[257 + c]} * (litlen_length[257 + c] + LENGTH_EXTRA[c]);
    for (uint32_t c = 0; c < DISTANCE_CODES; ++c)
        total += uint64_t{encoder.distance_count[c]} * (distance_length[c] + DISTANCE_EXTRA[c]);
    return total;
}

struct FixedLengths {
    uint8_t litlen[LITLEN_SYMBOLS + 2];
    uint8_t distance[DISTANCE_CODES];
};

// RFC 1951, 3.2.6.
constexpr FixedLengths make_fixed() {
    FixedLengths f{};
    for (uint32_t s = 0; s < LITLEN_SYMBOLS + 2; ++s) f.litlen[s] = s < 144 ? 8 : s < 256 ? 9 : s < 280 ? 7 : 8;
    for (uint32_t c = 0; c < DISTANCE_CODES; ++c) f.distance[c] = 5;
    return f;
}
constexpr FixedLengths FIXED = make_fixed();

// Fixed-code bits of the block's symbols, end of block aside.
uint64_t fixed_symbol_bits() { return symbol_bits(FIXED.litlen, FIXED.distance); }

void put_symbols() {
    const Code<LITLEN_SYMBOLS + 2>& ll = encoder.litlen;
    const Code<DISTANCE_CODES>& dc = encoder.distance;
    for (uint32_t i = 0; i < encoder.symbols; ++i) {
        const uint32_t value = encoder.symbol_value[i];
        const uint32_t dist = encoder.symbol_distance[i];
        if (dist == 0) {
            put(ll.bits[value], ll.length[value]);
            continue;
        }
        const uint32_t lc = LOOKUP.length_code[value + MIN_MATCH];
        put(ll.bits[257 + lc], ll.length[257 + lc]);
        put(value + MIN_MATCH - LENGTH_BASE[lc], LENGTH_EXTRA[lc]);
        const uint32_t d = distance_code(dist);
        put(dc.bits[d], dc.length[d]);
        put(dist - DISTANCE_BASE[d], DISTANCE_EXTRA[d]);
    }
    put(ll.bits[END_OF_BLOCK], ll.length[END_OF_BLOCK]);
}

// Ends the block in hand as the smallest of the three kinds.
void flush_block(bool last) {
    encoder.litlen_count[END_OF_BLOCK] = 1;
    const uint64_t raw = encoder.block_end - static_cast<uint64_t>(encoder.block_start < 0 ? 0 : encoder.block_start);
    const bool raw_kept = encoder.block_start >= 0;

    // Dynamic: the codes, then the header that gives them.
    uint32_t ll_count[LITLEN_SYMBOLS + 2];
    uint32_t d_count[DISTANCE_CODES];
    std::memcpy(ll_count, encoder.litlen_count, sizeof encoder.litlen_count);
    ll_count[LITLEN_SYMBOLS] = ll_count[LITLEN_SYMBOLS + 1] = 0;
    std::memcpy(d_count, encoder.distance_count, sizeof d_count);
    at_least_two(ll_count, LITLEN_SYMBOLS);
    at_least_two(d_count, DISTANCE_CODES);
    uint8_t ll_length[LITLEN_SYMBOLS + 2];
    uint8_t d_length[DISTANCE_CODES];
    huffman_lengths(ll_count, LITLEN_SYMBOLS, MAX_CODE_BITS, ll_length);
    ll_length[LITLEN_SYMBOLS] = ll_length[LITLEN_SYMBOLS + 1] = 0;
    huffman_lengths(d_count, DISTANCE_CODES, MAX_CODE_BITS, d_length);
    uint32_t hlit = LITLEN_SYMBOLS;
    while (hlit > 257 && ll_length[hlit - 1] == 0) --hlit;
    uint32_t hdist = DISTANCE_CODES;
    while (hdist > 1 && d_length[hdist - 1] == 0) --hdist;
    LengthRun runs[LITLEN_SYMBOLS + DISTANCE_CODES];
    uint32_t run_count = 0;
    run_lengths(ll_length, hlit, runs, &run_count);
    run_lengths(d_length, hdist, runs, &run_count);
    uint32_t cl_count[CODE_LENGTH_SYMBOLS] = {};
    for (uint32_t i = 0; i < run_count; ++i) ++cl_count[runs[i].symbol];
    at_least_two(cl_count, CODE_LENGTH_SYMBOLS);
    uint8_t cl_length[CODE_LENGTH_SYMBOLS];
    huffman_lengths(cl_count, CODE_LENGTH_SYMBOLS, MAX_CODE_LENGTH_BITS, cl_length);
    uint32_t hclen = CODE_LENGTH_SYMBOLS;
    while (hclen > 4 && cl_length[CODE_LENGTH_ORDER[hclen - 1]] == 0) --hclen;
    uint64_t dynamic_bits = 3 + 5 + 5 + 4 + 3 * uint64_t{hclen};
    for (uint32_t i = 0; i < run_count; ++i)
        dynamic_bits += cl_length[runs[i].symbol] + CODE_LENGTH_EXTRA_BITS[runs[i].symbol];
    dynamic_bits += symbol_bits(ll_length, d_length);

    const uint64_t fixed_bits = 3 + fixed_symbol_bits();
    // Stored: each piece a 3-bit header, padding to the byte, LEN and NLEN.
    uint64_t stored_bits = UINT64_MAX;
    if (raw_kept) {
        const uint64_t pieces = raw == 0 ? 1 : (raw + STORED_MOST - 1) / STORED_MOST;
        const uint64_t first_pad = (8 - (encoder.bit_count + 3) % 8) % 8;
        stored_bits = pieces * (3 + 32) + first_pad + (pieces - 1) * 5 + 8 * raw;
    }

    const uint32_t final_bit = last ? 1 : 0;
    if (stored_bits <= fixed_bits && stored_bits <= dynamic_bits) {
        const uint8_t* data = encoder.window + encoder.block_start;
        uint64_t left = raw;
        do {
            const auto piece = static_cast<uint32_t>(std::min<uint64_t>(left, STORED_MOST));
            left -= piece;
            put(left == 0 ? final_bit : 0, 3);
            align();
            put(piece | (~piece & 0xFFFFu) << 16, 32);
            put_whole_bytes();
            std::memcpy(encoder.out, data, piece);
            encoder.out += piece;
            data += piece;
        } while (left > 0);
    } else if (fixed_bits <= dynamic_bits) {
        put(final_bit | 1u << 1, 3);
        std::memcpy(encoder.litlen.length, FIXED.litlen, sizeof FIXED.litlen);
        std::memcpy(encoder.distance.length, FIXED.distance, sizeof FIXED.distance);
        canonical_bits(encoder.litlen.length, LITLEN_SYMBOLS + 2, encoder.litlen.bits);
        canonical_bits(encoder.distance.length, DISTANCE_CODES, encoder.distance.bits);
        put_symbols();
    } else {
        put(final_bit | 2u << 1, 3);
        put(hlit - 257, 5);
        put(hdist - 1, 5);
        put(hclen - 4, 4);
        for (uint32_t i = 0; i < hclen; ++i) put(cl_length[CODE_LENGTH_ORDER[i]], 3);
        std::memcpy(encoder.code_length.length, cl_length, sizeof cl_length);
        canonical_bits(cl_length, CODE_LENGTH_SYMBOLS, encoder.code_length.bits);
        for (uint32_t i = 0; i < run_count; ++i) {
            const uint32_t s = runs[i].symbol;
            put(encoder.code_length.bits[s], cl_length[s]);
            put(runs[i].extra, CODE_LENGTH_EXTRA_BITS[s]);
        }
        std::memcpy(encoder.litlen.length, ll_length, sizeof ll_length);
        std::memcpy(encoder.distance.length, d_length, sizeof d_length);
        canonical_bits(ll_length, LITLEN_SYMBOLS + 2, encoder.litlen.bits);
        canonical_bits(d_length, DISTANCE_CODES, encoder.distance.bits);
        put_symbols();
    }
    encoder.symbols = 0;
    std::memset(encoder.litlen_count, 0, sizeof encoder.litlen_count);
    std::memset(encoder.distance_count, 0, sizeof encoder.distance_count);
    encoder.block_start = encoder.block_end;
}

void record_literal(uint32_t byte) {
    encoder.symbol_value[encoder.symbols] = static_cast<uint8_t>(byte);
    encoder.symbol_distance[encoder.symbols] = 0;
    ++encoder.litlen_count[byte];
    ++encoder.block_end;
    if (++encoder.symbols == DEFLATE_BLOCK_SYMBOLS) flush_block(false);
}

void record_match(uint32_t distance, uint32_t length) {
    if (distance != encoder.recent_distance[0]) {
        for (uint32_t r = RECENT_DISTANCES - 1; r > 0; --r) encoder.recent_distance[r] = encoder.recent_distance[r - 1];
        encoder.recent_distance[0] = distance;
    }
    encoder.symbol_value[encoder.symbols] = static_cast<uint8_t>(length - MIN_MATCH);
    encoder.symbol_distance[encoder.symbols] = static_cast<uint16_t>(distance);
    ++encoder.litlen_count[257 + LOOKUP.length_code[length]];
    ++encoder.distance_count[distance_code(distance)];
    encoder.block_end += length;
    if (++encoder.symbols == DEFLATE_BLOCK_SYMBOLS) flush_block(false);
}

uint32_t hash_at(uint32_t position) {
    const uint8_t* p = encoder.window + position;
    const uint32_t key = uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16;
    return (key * 0x9E3779B1u) >> (32 - HASH_BITS);
}

// Enters position in its chain; returns the chain's previous head.
uint32_t insert(uint32_t position) {
    const uint32_t h = hash_at(position);
    const uint32_t before = encoder.head[h];
    encoder.prev[position & WINDOW_MASK] = before;
    encoder.head[h] = position;
    return before;
}

// Bytes that a and b have in common, up to most.
uint32_t common_length(const uint8_t* a, const uint8_t* b, uint32_t most) {
    uint32_t n = 0;
    while (n < most) {
        uint64_t x, y;
        std::memcpy(&x, a + n, 8);
        std::memcpy(&y, b + n, 8);
        const uint64_t diff = x ^ y;
        if (diff != 0) {
            const auto first =
                std::endian::native == std::endian::little ? std::countr_zero(diff) : std::countl_zero(diff);
            n += static_cast<uint32_t>(first) / 8;
            return std::min(n, most);
        }
        n += 8;
    }
    return most;
}

// Bytes equal to byte just before position, counting down from it, at
// most most; position - most is in the window.
uint32_t run_before(uint32_t position, uint8_t byte, uint32_t most) {
    const uint8_t* end = encoder.window + position;
    const uint64_t pattern = uint64_t{byte} * 0x0101010101010101u;
    uint32_t n = 0;
    while (n + 8 <= most) {
        uint64_t x;
        std::memcpy(&x, end - n - 8, 8);
        const uint64_t diff = x ^ pattern;
        if (diff != 0) {
            // The bytes nearest position are the highest addresses.
            const auto same =
                std::endian::native == std::endian::little ? std::countl_zero(diff) : std::countr_zero(diff);
            return n + static_cast<uint32_t>(same) / 8;
        }
        n += 8;
    }
    while (n < most && end[-1 - static_cast<int32_t>(n)] == byte) ++n;
    return n;
}

// The longest match at strstart longer than best, following the chain from
// candidate; sets match_start when it finds one.
//
// When strstart begins a run of equal bytes, the chain holds every position
// of every earlier run of that byte, and a flat picture's runs make it long.
// A candidate whose own run is shorter matches only that run, one whose run
// is longer only strstart's run, so of each earlier run only the position
// whose run ends where strstart's does can match further: the search jumps
// to it, then past the rest of that run.
uint32_t longest_match(uint32_t candidate, uint32_t best) {
    const uint32_t strstart = encoder.strstart;
    const uint32_t most = std::min(MAX_MATCH, encoder.lookahead);
    if (best >= most) return best;
    uint32_t chain = best >= GOOD_LENGTH ? MAX_CHAIN / 4 : MAX_CHAIN;
    const uint32_t nice = std::min(NICE_LENGTH, most);
    // The oldest position in reach; 0 ends every chain.
    const uint32_t limit = strstart > WINDOW ? strstart - WINDOW : 0;
    const uint8_t* scan = encoder.window + strstart;
    const uint8_t* window = encoder.window;
    // strstart's run of equal bytes, or 0 when too short to jump by.
    uint32_t run = scan[0] == scan[1] ? 1 + common_length(scan + 1, scan, most - 1) : 0;
    if (run < RUN_JUMP_LEAST) run = 0;
    while (candidate > limit || (candidate == limit && limit != 0)) {
        const uint8_t* match = window + candidate;
        uint32_t next = 0;
        if (run != 0 && match[0] == scan[0]) {
            // One step per earlier run: the jumps within it are free.
            uint32_t len = common_length(scan, match, most);
            if (len > best) {
                best = len;
                encoder.match_start = candidate;
                if (len >= nice) break;
            }
            if (candidate == limit || --chain == 0) break;
            // Positions before candidate in reach: those above limit.
            uint32_t back = 0;
            if (len < run) {
                // The candidate's run is len long. The position run - len
                // before it, when the run reaches so far back, ends its run
                // where strstart's ends; else the run's first position
                // matches all of it, and nothing more.
                back = run_before(candidate, scan[0], std::min(run - len, candidate - limit - 1));
                if (back < run - len) {
                    if (back + len > best) {
                        best = back + len;
                        encoder.match_start = candidate - back;
                    }
                    candidate = encoder.prev[(candidate - back) & WINDOW_MASK];
                    continue;
                }
                candidate -= back;
                len = common_length(scan, window + candidate, most);
                if (len > best) {
                    best = len;
                    encoder.match_start = candidate;
                    if (len >= nice) break;
                }
            }
            // The candidate's run is at least as long as strstart's: the
            // positions before it in that run match strstart's run only.
            back = run_before(candidate, scan[0], candidate - limit - 1);
            next = encoder.prev[(candidate - back) & WINDOW_MASK];
        } else {
            if (match[best] == scan[best] && match[best - 1] == scan[best - 1] && match[0] == scan[0] &&
                match[1] == scan[1]) {
                const uint32_t len = common_length(scan, match, most);
                if (len > best) {
                    best = len;
                    encoder.match_start = candidate;
                    if (len >= nice) break;
                }
            }
            // The slot of the oldest position in reach already holds strstart's link.
            if (candidate == limit || --chain == 0) break;
            next = encoder.prev[candidate & WINDOW_MASK];
        }
        candidate = next;
    }
    for (uint32_t r = 0; r < RECENT_DISTANCES && best < nice; ++r) {
        const uint32_t d = encoder.recent_distance[r];
        if (d == 0 || d >= strstart) continue;
        const uint8_t* match = scan - d;
        if (match[best] == scan[best] && match[0] == scan[0] && match[1] == scan[1]) {
            const uint32_t len = common_length(scan, match, most);
            if (len > best) {
                best = len;
                encoder.match_start = strstart - d;
            }
        }
    }
    return best;
}

// Moves the upper half of the window down. A block whose first bytes would
// be dropped ends first unless its fixed-code cost, with the most it can
// grow per symbol above 8 bits a byte (7 bits: a match of 3 bytes at 31),
// stays below its stored size.
void slide_window() {
    if (encoder.block_start >= 0 && encoder.block_start < WINDOW && encoder.symbols > 0) {
        const uint64_t span = encoder.block_end - static_cast<uint64_t>(encoder.block_start);
        const uint64_t most = fixed_symbol_bits() + 7 * uint64_t{DEFLATE_BLOCK_SYMBOLS - encoder.symbols} + 16;
        if (most > 8 * span) flush_block(false);
    }
    std::memmove(encoder.window, encoder.window + WINDOW, WINDOW_BYTES - WINDOW);
    encoder.strstart -= WINDOW;
    encoder.block_end -= WINDOW;
    encoder.block_start -= WINDOW;
    encoder.match_start = encoder.match_start >= WINDOW ? encoder.match_start - WINDOW : 0;
    for (uint32_t& h : encoder.head) h = h >= WINDOW ? h - WINDOW : 0;
    for (uint32_t& p : encoder.prev) p = p >= WINDOW ? p - WINDOW : 0;
}

// Steps while a full lookahead is in hand, or to the end when finishing.
void compress(bool finish) {
    const uint32_t need = finish ? 1 : MIN_LOOKAHEAD;
    while (encoder.lookahead >= need) {
        uint32_t candidate = 0;
        if (encoder.lookahead >= MIN_MATCH) candidate = insert(encoder.strstart);
        const uint32_t prev_length = encoder.match_length;
        const uint32_t prev_match = encoder.match_start;
        uint32_t length = MIN_MATCH - 1;
        if (candidate != 0 && prev_length < MAX_LAZY && encoder.strstart - candidate <= WINDOW) {
            length = longest_match(candidate, prev_length);
            if (length == MIN_MATCH && encoder.strstart - encoder.match_start > TOO_FAR) length = MIN_MATCH - 1;
        }
        encoder.match_length = length;
        if (prev_length >= MIN_MATCH && length <= prev_length) {
            // The match at strstart - 1 wins; enter the positions it covers.
            const uint32_t start = encoder.strstart - 1;
            const uint32_t last_insert = encoder.strstart + encoder.lookahead - MIN_MATCH;
            record_match(start - prev_match, prev_length);
            const uint32_t end = start + prev_length;
            for (uint32_t p = encoder.strstart + 1; p < end; ++p)
                if (p <= last_insert) insert(p);
            encoder.lookahead -= end - encoder.strstart;
            encoder.strstart = end;
            encoder.match_available = false;
            encoder.match_length = MIN_MATCH - 1;
        } else {
            if (encoder.match_available) record_literal(encoder.window[encoder.strstart - 1]);
            encoder.match_available = true;
            ++encoder.strstart;
            --encoder.lookahead;
        }
    }
}

void add_to_adler(const uint8_t* in, size_t n) {
    constexpr uint32_t BASE = 65521;
    constexpr size_t MOST_BEFORE_MODULO = 5552;  // the most bytes before b can pass 32 bits
    uint32_t a = encoder.adler_a, b = encoder.adler_b;
    while (n > 0) {
        const size_t k = std::min(n, MOST_BEFORE_MODULO);
        for (size_t i = 0; i < k; ++i) {
            a += in[i];
            b += a;
        }
        a %= BASE;
        b %= BASE;
        in += k;
        n -= k;
    }
    encoder.adler_a = a;
    encoder.adler_b = b;
}

}  // namespace

size_t deflate_encode_begin(uint8_t* out) {
    std::memset(encoder.head, 0, sizeof encoder.head);
    std::memset(encoder.prev, 0, sizeof encoder.prev);
    std::memset(encoder.litlen_count, 0, sizeof encoder.litlen_count);
    std::memset(encoder.distance_count, 0, sizeof encoder.distance_count);
    encoder.symbols = 0;
    // Position 0 ends the chains, so the stream starts at 1.
    encoder.strstart = 1;
    encoder.lookahead = 0;
    encoder.block_start = 1;
    encoder.block_end = 1;
    encoder.match_length = MIN_MATCH - 1;
    encoder.match_start = 0;
    encoder.match_available = false;
    for (uint32_t& d : encoder.recent_distance) d = 0;
    encoder.adler_a = 1;
    encoder.adler_b = 0;
    encoder.bits = 0;
    encoder.bit_count = 0;
    // CMF: deflate with a 32 KiB window; FLG: the check bits, level "maximum".
    out[0] = 0x78;
    out[1] = 0xDA;
    return DEFLATE_BEGIN_MOST;
}

size_t deflate_encode(const uint8_t* in, size_t n, uint8_t* out) {
    encoder.out = out;
    add_to_adler(in, n);
    while (n > 0) {
        uint32_t end = encoder.strstart + encoder.lookahead;
        if (end == WINDOW_BYTES) {
            slide_window();
            end -= WINDOW;
        }
        const auto k = static_cast<uint32_t>(std::min<size_t>(n, WINDOW_BYTES - end));
        std::memcpy(encoder.window + end, in, k);
        encoder.lookahead += k;
        in += k;
        n -= k;
        compress(false);
    }
    put_whole_bytes();
    return static_cast<size_t>(encoder.out - out);
}

size_t deflate_encode_end(uint8_t* out) {
    encoder.out = out;
    compress(true);
    if (encoder.match_available) record_literal(encoder.window[encoder.strstart - 1]);
    encoder.match_available = false;
    flush_block(true);
    align();
    const uint32_t adler = encoder.adler_b << 16 | encoder.adler_a;
    for (int shift = 24; shift >= 0; shift -= 8) *encoder.out++ = static_cast<uint8_t>(adler >> shift);
    return static_cast<size_t>(encoder.out - out);
}
