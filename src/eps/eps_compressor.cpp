// SPDX-License-Identifier: MIT
// The compressor table: each row's stream and its worst case.

#include <algorithm>

#include "eps/deflate_encoder.h"
#include "eps/lzw_encoder.h"
#include "eps_chain.h"

namespace {

// A compressor hands its input to its encoder in pieces of at most this
// many bytes, which bounds its output buffer.
constexpr size_t PIECE = 4096;

EpsBytesOut next_stage;

// None: the samples as they are.
void none_begin(EpsBytesOut next) { next_stage = next; }
void none_write(const uint8_t* bytes, size_t n) { next_stage(bytes, n); }
void none_end() {}
uint64_t none_most_size(uint64_t n) { return n; }
void none_reset() { next_stage = nullptr; }

// LZW, as LZWDecode reads it with its defaults.
uint8_t lzw_codes[lzw_encoded_most(PIECE)];
static_assert(sizeof lzw_codes >= LZW_BEGIN_MOST && sizeof lzw_codes >= LZW_END_MOST);

void lzw_begin(EpsBytesOut next) {
    next_stage = next;
    next_stage(lzw_codes, lzw_encode_begin(lzw_codes));
}
void lzw_write(const uint8_t* bytes, size_t n) {
    for (size_t done = 0; done < n;) {
        const size_t piece = std::min(PIECE, n - done);
        next_stage(lzw_codes, lzw_encode(bytes + done, piece, lzw_codes));
        done += piece;
    }
}
void lzw_end() { next_stage(lzw_codes, lzw_encode_end(lzw_codes)); }
// At most one code of at most 12 bits a sample, plus a Clear every 3838
// codes and the codes at the ends.
uint64_t lzw_most_size(uint64_t n) { return LZW_BEGIN_MOST + lzw_encoded_most(n) + LZW_END_MOST; }
void lzw_reset() {
    next_stage = nullptr;
    lzw_encoder_reset();
}

// Flate: deflate in the zlib wrapper, as FlateDecode reads it.
uint8_t deflate_bytes[std::max<uint64_t>(deflate_encoded_most(PIECE), DEFLATE_END_MOST)];
static_assert(sizeof deflate_bytes >= DEFLATE_BEGIN_MOST);

void flate_begin(EpsBytesOut next) {
    next_stage = next;
    next_stage(deflate_bytes, deflate_encode_begin(deflate_bytes));
}
void flate_write(const uint8_t* bytes, size_t n) {
    for (size_t done = 0; done < n;) {
        const size_t piece = std::min(PIECE, n - done);
        next_stage(deflate_bytes, deflate_encode(bytes + done, piece, deflate_bytes));
        done += piece;
    }
}
void flate_end() { next_stage(deflate_bytes, deflate_encode_end(deflate_bytes)); }
// No block is larger than its bytes stored, and headers take less than
// n / 1024 (deflate_encoded_most); then a last block's header and pieces,
// the padding and the Adler-32.
uint64_t flate_most_size(uint64_t n) { return DEFLATE_BEGIN_MOST + n + n / 1024 + 64; }
// deflate_encode_begin sets every field of the encoder afresh.
void flate_reset() { next_stage = nullptr; }

// In the order of EpsCompressor.
constexpr EpsCompressorRow compressor_table[] = {
    {EPS_COMPRESSOR_NONE, 1, nullptr, none_begin, none_write, none_end, none_most_size, none_reset},
    {EPS_COMPRESSOR_LZW, 2, "LZWDecode", lzw_begin, lzw_write, lzw_end, lzw_most_size, lzw_reset},
    {EPS_COMPRESSOR_FLATE, 3, "FlateDecode", flate_begin, flate_write, flate_end, flate_most_size, flate_reset},
};

constexpr bool rows_in_enum_order() {
    for (uint32_t i = 0; i < EPS_COMPRESSOR_COUNT; ++i)
        if (compressor_table[i].compressor != i) return false;
    return true;
}
static_assert(sizeof compressor_table / sizeof compressor_table[0] == EPS_COMPRESSOR_COUNT && rows_in_enum_order());

}  // namespace

const EpsCompressorRow& eps_compressor_row(EpsCompressor compressor) {
    return compressor_table[compressor < EPS_COMPRESSOR_COUNT ? compressor : EPS_COMPRESSOR_NONE];
}
