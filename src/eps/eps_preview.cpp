// SPDX-License-Identifier: MIT
// The 1-bit TIFF preview and the DOS EPS binary header (EPSF 3.0, TIFF 6.0).

#include <cstring>

#include "eps_internal.h"
#include "gif/gif.h"  // GIF_MAX_WIDTH
#include "packbits.h"

namespace {

// Grey levels above this are white in the preview; this level and below are black.
constexpr uint8_t PREVIEW_THRESHOLD = 128;

// One row of preview bits: room for the widest image, 65535 pixels.
constexpr uint32_t PREVIEW_ROW_CAPACITY = (GIF_MAX_WIDTH + 7) / 8 + 1;
uint8_t preview_row[PREVIEW_ROW_CAPACITY];

constexpr uint16_t TIFF_SHORT = 3;
constexpr uint16_t TIFF_LONG = 4;
constexpr uint16_t TIFF_RATIONAL = 5;

// What each directory entry's value is.
enum class TiffValue {
    full_resolution, width, height, packbits, black_is_zero, strip_offset, strip_bytes,
    x_resolution, y_resolution, inch
};

struct TiffEntry {
    uint16_t tag;
    uint16_t type;
    TiffValue value;
    bool stated_resolution_only;  // written only when the file states a resolution
};

// In ascending order of tag, as TIFF 6.0 requires.
constexpr TiffEntry tiff_directory[] = {
    {255, TIFF_SHORT, TiffValue::full_resolution, false},  // SubfileType
    {256, TIFF_SHORT, TiffValue::width, false},            // ImageWidth
    {257, TIFF_SHORT, TiffValue::height, false},           // ImageLength
    {259, TIFF_SHORT, TiffValue::packbits, false},         // Compression
    {262, TIFF_SHORT, TiffValue::black_is_zero, false},    // PhotometricInterpretation
    {273, TIFF_LONG, TiffValue::strip_offset, false},      // StripOffsets
    {279, TIFF_LONG, TiffValue::strip_bytes, false},       // StripByteCounts, written over at the end
    {282, TIFF_RATIONAL, TiffValue::x_resolution, true},   // XResolution
    {283, TIFF_RATIONAL, TiffValue::y_resolution, true},   // YResolution
    {296, TIFF_SHORT, TiffValue::inch, true},              // ResolutionUnit
};
constexpr uint32_t TIFF_HEADER_SIZE = 8;
constexpr uint32_t TIFF_ENTRY_SIZE = 12;
constexpr uint32_t TIFF_RATIONAL_SIZE = 8;
constexpr uint32_t TIFF_DIRECTORY_OFFSET = TIFF_HEADER_SIZE;
constexpr uint16_t TIFF_RESOLUTION_INCH = 2;

constexpr uint32_t entry_count(bool stated_resolution) {
    uint32_t count = 0;
    for (const TiffEntry& entry : tiff_directory) count += !entry.stated_resolution_only || stated_resolution;
    return count;
}
constexpr uint32_t rational_count(bool stated_resolution) {
    uint32_t count = 0;
    for (const TiffEntry& entry : tiff_directory)
        count += entry.type == TIFF_RATIONAL && (!entry.stated_resolution_only || stated_resolution);
    return count;
}
// Header, entry count, entries, the next-directory offset 0 that TIFF 6.0
// requires, then the rationals' values; the strip follows.
constexpr uint32_t rationals_offset(bool stated_resolution) {
    return TIFF_DIRECTORY_OFFSET + 2 + entry_count(stated_resolution) * TIFF_ENTRY_SIZE + 4;
}
constexpr uint32_t strip_offset(bool stated_resolution) {
    return rationals_offset(stated_resolution) + rational_count(stated_resolution) * TIFF_RATIONAL_SIZE;
}
// Where the value of StripByteCounts lies in the section: the entries
// before it are written in either directory.
constexpr uint32_t TIFF_STRIP_BYTES_VALUE_OFFSET = TIFF_DIRECTORY_OFFSET + 2 + 6 * TIFF_ENTRY_SIZE + 8;
static_assert(tiff_directory[6].value == TiffValue::strip_bytes && !tiff_directory[5].stated_resolution_only);
static_assert(strip_offset(false) == 98 && TIFF_STRIP_BYTES_VALUE_OFFSET == 90);

constexpr uint16_t TIFF_LITTLE_ENDIAN = 0x4949;  // "II"
constexpr uint16_t TIFF_MAGIC = 42;
constexpr uint16_t TIFF_PACKBITS = 32773;

constexpr uint8_t EPS_SIGNATURE[4] = {0xC5, 0xD0, 0xD3, 0xC6};
constexpr uint32_t EPS_PS_START = EPS_BINARY_HEADER_SIZE;
constexpr uint16_t EPS_NO_CHECKSUM = 0xFFFF;

void write_le16(uint32_t value) {
    std::fputc(static_cast<int>(value & 0xFF), eps_file);
    std::fputc(static_cast<int>((value >> 8) & 0xFF), eps_file);
}

void write_le32(uint32_t value) {
    write_le16(value & 0xFFFF);
    write_le16(value >> 16);
}

void put_le(uint8_t* out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

// A rational's value is its offset; the rationals follow the directory
// in the order of their entries.
uint32_t entry_value(TiffValue value, const EpsGeometry& g) {
    const bool stated = g.dpi != 0;
    switch (value) {
        case TiffValue::full_resolution: return 1;
        case TiffValue::width: return g.width;
        case TiffValue::height: return g.height;
        case TiffValue::packbits: return TIFF_PACKBITS;
        case TiffValue::black_is_zero: return 1;
        case TiffValue::strip_offset: return strip_offset(stated);
        case TiffValue::strip_bytes: return 0;
        case TiffValue::x_resolution: return rationals_offset(stated);
        case TiffValue::y_resolution: return rationals_offset(stated) + TIFF_RATIONAL_SIZE;
        case TiffValue::inch: return TIFF_RESOLUTION_INCH;
    }
    return 0;
}

// For each bit position of a preview byte, the bit a palette index puts
// there: 0x80 >> position when its grey level is white in the preview, else
// 0. Made once per image, so a pixel costs one lookup and an OR.
uint8_t white_bit[8][256];

void make_white_bits(const uint8_t (&levels)[256], uint32_t paper_index) {
    for (uint32_t i = 0; i < 256; ++i) {
        const bool white = levels[i] > PREVIEW_THRESHOLD || i == paper_index;
        for (uint32_t position = 0; position < 8; ++position)
            white_bit[position][i] = static_cast<uint8_t>(white ? 0x80u >> position : 0u);
    }
}

// Pixel i is bit 0x80 >> (i % 8) of byte i / 8; set means white. Eight
// pixels make a byte; the bits after the last pixel are 0.
void threshold_row(uint8_t* bits, const uint8_t* indices, uint32_t width) {
    const uint32_t whole_bytes = width / 8;
    for (uint32_t b = 0; b < whole_bytes; ++b, indices += 8) {
        bits[b] = static_cast<uint8_t>(white_bit[0][indices[0]] | white_bit[1][indices[1]] |
                                       white_bit[2][indices[2]] | white_bit[3][indices[3]] |
                                       white_bit[4][indices[4]] | white_bit[5][indices[5]] |
                                       white_bit[6][indices[6]] | white_bit[7][indices[7]]);
    }
    const uint32_t rest = width % 8;
    if (rest == 0) return;
    uint32_t last = 0;
    for (uint32_t i = 0; i < rest; ++i) last |= white_bit[i][indices[i]];
    bits[whole_bytes] = static_cast<uint8_t>(last);
}

// Eight pixels to a byte, the last byte padded.
uint32_t preview_bytes_per_row(uint32_t width) { return (width + 7) / 8; }

// Thresholds and packs every row of the picture, into file, or with a
// null file only counting; returns the strip's length in bytes.
uint64_t pack_preview_rows(const EpsGeometry& g, const uint8_t* store, const uint8_t (&levels)[256],
                           std::FILE* file) {
    const uint32_t width = g.width;
    const uint32_t row_bytes = preview_bytes_per_row(width);
    make_white_bits(levels, g.paper_index);
    uint64_t strip_bytes = 0;
    for (uint32_t r = 0; r < g.height; ++r) {
        threshold_row(preview_row, store + image_row_offset(r, width), width);
        strip_bytes += file != nullptr ? packbits_write_row(preview_row, row_bytes, file)
                                       : packbits_row_size(preview_row, row_bytes);
    }
    return strip_bytes;
}

}  // namespace

bool binary_header_can_describe(uint64_t postscript_end, uint64_t tiff_length) {
    return postscript_end <= UINT32_MAX && tiff_length <= UINT32_MAX - postscript_end;
}

bool tiff_preview_fits(const EpsGeometry& g, const uint8_t* store, const uint8_t (&levels)[256],
                       uint64_t postscript_end) {
    const uint32_t height = g.height;
    const uint32_t row_bytes = preview_bytes_per_row(g.width);
    const uint32_t strip_start = strip_offset(g.dpi != 0);
    const uint64_t least = strip_start + uint64_t{height} * packbits_least_size(row_bytes);
    const uint64_t most = strip_start + uint64_t{height} * packbits_most_size(row_bytes);
    if (!binary_header_can_describe(postscript_end, least)) return false;
    if (binary_header_can_describe(postscript_end, most)) return true;
    return binary_header_can_describe(postscript_end, strip_start + pack_preview_rows(g, store, levels, nullptr));
}

bool write_tiff_preview(const EpsGeometry& g, const uint8_t* store, const uint8_t (&levels)[256]) {
    const int64_t tiff_start = eps_file_position();

    write_le16(TIFF_LITTLE_ENDIAN);
    write_le16(TIFF_MAGIC);
    write_le32(TIFF_DIRECTORY_OFFSET);
    const bool stated = g.dpi != 0;
    write_le16(entry_count(stated));
    for (const TiffEntry& entry : tiff_directory) {
        if (entry.stated_resolution_only && !stated) continue;
        write_le16(entry.tag);
        write_le16(entry.type);
        write_le32(1);
        write_le32(entry_value(entry.value, g));
    }
    write_le32(0);  // no next directory
    // The rationals, each dpi / 1.
    for (const TiffEntry& entry : tiff_directory) {
        if (entry.type != TIFF_RATIONAL || (entry.stated_resolution_only && !stated)) continue;
        write_le32(g.dpi);
        write_le32(1);
    }

    const uint64_t strip_byte_total = pack_preview_rows(g, store, levels, eps_file);

    const int64_t tiff_end = eps_file_position();
    if (tiff_start < 0 || tiff_end < 0) return false;
    const auto tiff_length = static_cast<uint64_t>(tiff_end - tiff_start);
    // Settled before the body by tiff_preview_fits; checked again here
    // because the fields below would silently wrap.
    if (!binary_header_can_describe(static_cast<uint64_t>(tiff_start), tiff_length)) return false;

    if (!eps_file_seek(tiff_start + TIFF_STRIP_BYTES_VALUE_OFFSET)) return false;
    write_le32(static_cast<uint32_t>(strip_byte_total));

    uint8_t header[EPS_BINARY_HEADER_SIZE];
    std::memcpy(header, EPS_SIGNATURE, sizeof EPS_SIGNATURE);
    put_le(header + 4, EPS_PS_START, 4);
    put_le(header + 8, static_cast<uint32_t>(tiff_start) - EPS_PS_START, 4);
    put_le(header + 12, 0, 4);  // no Windows metafile
    put_le(header + 16, 0, 4);
    put_le(header + 20, static_cast<uint32_t>(tiff_start), 4);
    put_le(header + 24, static_cast<uint32_t>(tiff_length), 4);
    put_le(header + 28, EPS_NO_CHECKSUM, 2);
    if (!eps_file_seek(0)) return false;
    std::fwrite(header, 1, sizeof header, eps_file);
    return true;
}
