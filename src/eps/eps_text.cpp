// SPDX-License-Identifier: MIT
// The text table: each row's stream, its line layout and its worst case.

#include <algorithm>
#include <cstring>

#include "eps/ascii85.h"
#include "eps_chain.h"

namespace {

std::FILE* text_file;

// Hex: two upper-case digits a byte. Uncompressed samples go a pixel row
// to a line, as readhexstring takes them; compressed bytes go in lines of
// 72 digits, ended by the ">" that ASCIIHexDecode stops at.
constexpr uint32_t HEX_LINE_BYTES = 36;

struct HexPairs {
    char pair[256][2];
    constexpr HexPairs() : pair() {
        for (uint32_t i = 0; i < 256; ++i) {
            pair[i][0] = EPS_HEX_DIGITS[i >> 4];
            pair[i][1] = EPS_HEX_DIGITS[i & 0x0F];
        }
    }
};
constexpr HexPairs hex_pairs;

struct HexText {
    EpsTextLayout layout;
    uint32_t line_left;  // bytes the current line still takes
    size_t used;         // characters waiting in hex_out
};
HexText hex;
char hex_out[1 << 16];

void hex_flush() {
    std::fwrite(hex_out, 1, hex.used, text_file);
    hex.used = 0;
}

EpsTextLayout hex_layout(const EpsPictureRow&, const EpsGeometry& g, bool compressed) {
    return {compressed ? HEX_LINE_BYTES : g.width * g.samples_per_pixel, compressed};
}
// A line's bytes; a layout without lines is one endless line.
uint32_t hex_line_bytes() { return hex.layout.line_bytes != 0 ? hex.layout.line_bytes : UINT32_MAX; }

void hex_begin(std::FILE* file, const EpsTextLayout& layout) {
    text_file = file;
    hex.layout = layout;
    hex.line_left = hex_line_bytes();
    hex.used = 0;
}
void hex_write(const uint8_t* bytes, size_t n) {
    while (n > 0) {
        if (hex.used + 4 > sizeof hex_out) hex_flush();  // room for a pair and a CR LF
        const size_t room = (sizeof hex_out - hex.used - 2) / 2;
        const size_t take = std::min<size_t>({n, room, hex.line_left});
        char* out = hex_out + hex.used;
        for (size_t i = 0; i < take; ++i, out += 2) std::memcpy(out, hex_pairs.pair[bytes[i]], 2);
        bytes += take;
        n -= take;
        hex.line_left -= static_cast<uint32_t>(take);
        if (hex.line_left == 0) {
            *out++ = '\r';
            *out++ = '\n';
            hex.line_left = hex_line_bytes();
        }
        hex.used = static_cast<size_t>(out - hex_out);
    }
}
void hex_end() {
    if (hex.used + 5 > sizeof hex_out) hex_flush();
    char* out = hex_out + hex.used;
    if (hex.line_left != hex_line_bytes()) {
        *out++ = '\r';
        *out++ = '\n';
    }
    if (hex.layout.filtered) {
        std::memcpy(out, ">\r\n", 3);
        out += 3;
    }
    hex.used = static_cast<size_t>(out - hex_out);
    hex_flush();
}
// Two digits a byte and a CR LF a line; the end marker with its own line.
uint64_t hex_most_size(uint64_t n, const EpsTextLayout& layout) {
    const uint64_t lines = layout.line_bytes == 0 ? 1 : (n + layout.line_bytes - 1) / layout.line_bytes;
    return 2 * n + 2 * lines + (layout.filtered ? 3 : 0);
}
void hex_reset() {
    text_file = nullptr;
    hex = HexText{};
}

// ASCII85, in lines of 75 characters for the grey picture, as it has always
// had, and of 250 for the indexed pictures, within DSC 3.0's 255, which
// saves a CR LF (and now and then a space) for every 175 characters.
constexpr size_t ASCII85_PIECE = 4096;
char ascii85_out[ascii85_text_most(ASCII85_PIECE, ASCII85_LINE_GROUPS) + ASCII85_END_MOST];

EpsTextLayout ascii85_layout(const EpsPictureRow& picture, const EpsGeometry&, bool) {
    const uint32_t groups = picture.lookup == EpsLookup::none ? ASCII85_LINE_GROUPS : ASCII85_LONG_LINE_GROUPS;
    return {4 * groups, true};
}
void ascii85_stream_begin(std::FILE* file, const EpsTextLayout& layout) {
    text_file = file;
    ascii85_begin(layout.line_bytes / 4);
}
void ascii85_write(const uint8_t* bytes, size_t n) {
    for (size_t done = 0; done < n;) {
        const size_t piece = std::min(ASCII85_PIECE, n - done);
        std::fwrite(ascii85_out, 1, ascii85_encode(bytes + done, piece, ascii85_out), text_file);
        done += piece;
    }
}
void ascii85_stream_end() { std::fwrite(ascii85_out, 1, ascii85_end(ascii85_out), text_file); }
// The shorter lines take the most line ends, so their figure holds for both.
uint64_t ascii85_most_size(uint64_t n, const EpsTextLayout&) {
    return ascii85_text_most(n, ASCII85_LINE_GROUPS) + ASCII85_END_MOST;
}
void ascii85_stream_reset() {
    text_file = nullptr;
    ascii85_reset();
}

// Binary: the bytes themselves, for a container that holds them.
EpsTextLayout binary_layout(const EpsPictureRow&, const EpsGeometry&, bool) { return {0, false}; }
void binary_begin(std::FILE* file, const EpsTextLayout&) { text_file = file; }
void binary_write(const uint8_t* bytes, size_t n) { std::fwrite(bytes, 1, n, text_file); }
void binary_end() {}
uint64_t binary_most_size(uint64_t n, const EpsTextLayout&) { return n; }
void binary_reset() { text_file = nullptr; }

// In the order of EpsText.
constexpr EpsTextRow text_table[] = {
    {EPS_TEXT_HEX, 1, "ASCIIHexDecode", "readhexstring", hex_layout, hex_begin, hex_write, hex_end, hex_most_size, hex_reset},
    {EPS_TEXT_ASCII85, 2, "ASCII85Decode", nullptr, ascii85_layout, ascii85_stream_begin, ascii85_write,
     ascii85_stream_end, ascii85_most_size, ascii85_stream_reset},
    {EPS_TEXT_BINARY, 1, nullptr, "readstring", binary_layout, binary_begin, binary_write, binary_end,
     binary_most_size, binary_reset},
};

constexpr bool rows_in_enum_order() {
    for (uint32_t i = 0; i < EPS_TEXT_COUNT; ++i)
        if (text_table[i].text != i) return false;
    return true;
}
static_assert(sizeof text_table / sizeof text_table[0] == EPS_TEXT_COUNT && rows_in_enum_order());

}  // namespace

const EpsTextRow& eps_text_row(EpsText text) { return text_table[text < EPS_TEXT_COUNT ? text : EPS_TEXT_HEX]; }
