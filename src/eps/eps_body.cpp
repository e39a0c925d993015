// SPDX-License-Identifier: MIT
// The body table: each body's prolog text, sample writer and worst-case size.
//
// Either body gives the samples, 8 bits each, to image as its data source,
// whatever the picture makes of them. The hex body is read with
// readhexstring. The compact body is read through two Level 2 filters;
// once image has its samples, the ASCII85 filter is read to its end marker
// "~>", which image may leave unread, so that the interpreter goes on after
// the data.

#include "eps_body.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "eps/ascii85.h"
#include "eps/lzw_encoder.h"
#include "gif/gif.h"

namespace {

// Two hex digits and CR LF per pixel row.
char row_text[2 * GIF_MAX_WIDTH + 2];

constexpr char hex_setup[] =
    "/picstr width string def\r\n"
    "/dopic {\r\n"
    "gsave\r\n";
constexpr char hex_source[] = "{currentfile picstr readhexstring pop}";

// Writes the digit pairs of n pixels to out, four at a time as one 8-byte
// store where the byte order allows it.
char* hex_pixels(char* out, const uint8_t* pixel, uint32_t n, const uint16_t (&pair_of_index)[256]) {
    uint32_t x = 0;
    if constexpr (std::endian::native == std::endian::little) {
        for (; x + 4 <= n; x += 4, out += 8) {
            const uint64_t four = pair_of_index[pixel[x]] | uint64_t{pair_of_index[pixel[x + 1]]} << 16 |
                                  uint64_t{pair_of_index[pixel[x + 2]]} << 32 |
                                  uint64_t{pair_of_index[pixel[x + 3]]} << 48;
            std::memcpy(out, &four, sizeof four);
        }
    }
    for (; x < n; ++x, out += 2) std::memcpy(out, &pair_of_index[pixel[x]], 2);
    return out;
}

// One data line per row, top first: each sample as two upper-case hex
// digits. The digit pairs are looked up per palette index.
void write_hex_samples(std::FILE* file, const uint8_t* store, const EpsGeometry& g,
                       const uint8_t (&sample_of_index)[256], uint32_t /*text_line_groups*/) {
    uint16_t pair_of_index[256];  // the two digits as they lie in memory
    for (int i = 0; i < 256; ++i) {
        const char pair[2] = {EPS_HEX_DIGITS[sample_of_index[i] >> 4], EPS_HEX_DIGITS[sample_of_index[i] & 0x0F]};
        std::memcpy(&pair_of_index[i], pair, 2);
    }
    const size_t text_length = 2 * static_cast<size_t>(g.width) + 2;
    for (uint32_t r = 0; r < g.height; ++r) {
        char* out = hex_pixels(row_text, store + image_row_offset(r, g.width), g.width, pair_of_index);
        out[0] = '\r';
        out[1] = '\n';
        std::fwrite(row_text, 1, text_length, file);
    }
}

// 16 bits a sample and a CR LF a row.
uint64_t hex_most_size(const EpsGeometry& g) {
    return static_cast<uint64_t>(g.height) * (2 * static_cast<uint64_t>(g.width) + 2);
}

constexpr char compact_setup[] =
    "/dopic {\r\n"
    "gsave\r\n"
    "/pictext currentfile /ASCII85Decode filter def\r\n"
    "/picdata pictext /LZWDecode filter def\r\n";
constexpr char compact_source[] = "picdata";
constexpr char compact_finish[] = "pictext flushfile\r\n";

// The samples of all rows, top first, as one LZW stream (the store holds the
// rows one after another), in ASCII85 text.
constexpr size_t COMPACT_CHUNK = 4096;
uint8_t compact_samples[COMPACT_CHUNK];
uint8_t compact_codes[lzw_encoded_most(COMPACT_CHUNK)];
// Sized for the shorter lines, which take the most line ends.
char compact_text[ascii85_text_most(lzw_encoded_most(COMPACT_CHUNK), ASCII85_LINE_GROUPS) + ASCII85_END_MOST];
static_assert(sizeof compact_codes >= LZW_BEGIN_MOST && sizeof compact_codes >= LZW_END_MOST);

void write_compact_codes(std::FILE* file, size_t count) {
    std::fwrite(compact_text, 1, ascii85_encode(compact_codes, count, compact_text), file);
}

void write_compact_samples(std::FILE* file, const uint8_t* store, const EpsGeometry& g,
                           const uint8_t (&sample_of_index)[256], uint32_t text_line_groups) {
    ascii85_begin(text_line_groups);
    write_compact_codes(file, lzw_encode_begin(compact_codes));
    const uint64_t total = static_cast<uint64_t>(g.width) * g.height;
    for (uint64_t done = 0; done < total;) {
        const auto n = static_cast<size_t>(std::min<uint64_t>(COMPACT_CHUNK, total - done));
        for (size_t i = 0; i < n; ++i) compact_samples[i] = sample_of_index[store[done + i]];
        write_compact_codes(file, lzw_encode(compact_samples, n, compact_codes));
        done += n;
    }
    const size_t last = lzw_encode_end(compact_codes);
    size_t length = ascii85_encode(compact_codes, last, compact_text);
    length += ascii85_end(compact_text + length);
    std::fwrite(compact_text, 1, length, file);
}

// LZW gives at most one code of at most 12 bits a sample, plus a Clear every
// 3838 codes and the codes at the ends; ASCII85 turns 4 bytes into 5
// characters, in lines of 75 (the shorter length, whose line ends cost the
// most) that take at most 3 more: under 15.61 bits a sample and some 40
// bytes. That is below the hex body's figure for all but tiny pictures; the
// figure is held to at least the hex body's so that a picture near the
// limit is refused at the same size with either body.
uint64_t compact_most_size(const EpsGeometry& g) {
    const uint64_t samples = static_cast<uint64_t>(g.width) * g.height;
    const uint64_t code_bytes = LZW_BEGIN_MOST + lzw_encoded_most(samples) + LZW_END_MOST;
    const uint64_t text_most = ascii85_text_most(code_bytes, ASCII85_LINE_GROUPS) + ASCII85_END_MOST;
    return std::max(hex_most_size(g), text_most);
}

// In the order of EpsBody.
constexpr EpsBodyRow body_table[] = {
    {EPS_BODY_HEX, nullptr, hex_setup, hex_source, "", write_hex_samples, hex_most_size},
    {EPS_BODY_COMPACT, "2", compact_setup, compact_source, compact_finish, write_compact_samples, compact_most_size},
};

constexpr bool rows_in_enum_order() {
    for (uint32_t i = 0; i < EPS_BODY_COUNT; ++i)
        if (body_table[i].body != i) return false;
    return true;
}
static_assert(sizeof body_table / sizeof body_table[0] == EPS_BODY_COUNT && rows_in_enum_order());

}  // namespace

const EpsBodyRow& eps_body_row(EpsBody body) { return body_table[body < EPS_BODY_COUNT ? body : EPS_BODY_HEX]; }
