// SPDX-License-Identifier: MIT
// The picture table and the dopic procedure that draws each picture.
//
// The grey picture hands image its operands on the stack, as any
// PostScript level reads them. The others give the body's samples, palette
// indices, to an image dictionary (Level 2) in an Indexed colour space
// whose lookup table has all 256 entries, so that an index beyond the
// GIF's colour table draws as the decoder holds it. A masked picture is an
// ImageType 4 dictionary (Level 3) whose MaskColor leaves the pixels of the
// transparent index unpainted.

#include "eps_picture.h"

#include "eps/ascii85.h"
#include "gif/gif.h"

namespace {

// In the order of EpsPicture. The grey picture's compact body keeps the
// lines of 75 characters it has always had; the indexed pictures use lines
// of 250, within DSC 3.0's 255, which saves a CR LF (and now and then a
// space) for every 175 characters.
constexpr EpsPictureRow picture_table[] = {
    {EPS_PICTURE_GREY, nullptr, EpsLookup::none, false, ASCII85_LINE_GROUPS},
    {EPS_PICTURE_COLOUR, "2", EpsLookup::palette, false, ASCII85_LONG_LINE_GROUPS},
    {EPS_PICTURE_MASKED_COLOUR, "3", EpsLookup::palette, true, ASCII85_LONG_LINE_GROUPS},
    {EPS_PICTURE_MASKED_GREY, "3", EpsLookup::grey_levels, true, ASCII85_LONG_LINE_GROUPS},
};

constexpr bool rows_in_enum_order() {
    for (uint32_t i = 0; i < EPS_PICTURE_COUNT; ++i)
        if (picture_table[i].picture != i) return false;
    return true;
}
static_assert(sizeof picture_table / sizeof picture_table[0] == EPS_PICTURE_COUNT && rows_in_enum_order());

// Entries of the lookup table: every index a sample of 8 bits can hold.
constexpr uint32_t LOOKUP_ENTRIES = 256;
// Entries to a line of the lookup string: 96 hex digits of RGB.
constexpr uint32_t LOOKUP_ENTRIES_PER_LINE = 16;

constexpr char operator_operands[] =
    "width height 8\r\n"
    "[width 0 0 height neg 0 height]\r\n";

constexpr char dictionary_entries[] =
    "/Width width\r\n"
    "/Height height\r\n"
    "/BitsPerComponent 8\r\n"
    "/Decode [0 255]\r\n"
    "/ImageMatrix [width 0 0 height neg 0 height]\r\n"
    "/DataSource ";

struct IdentitySamples {
    uint8_t sample[LOOKUP_ENTRIES];
    constexpr IdentitySamples() : sample() {
        for (uint32_t i = 0; i < LOOKUP_ENTRIES; ++i) sample[i] = static_cast<uint8_t>(i);
    }
};
constexpr IdentitySamples index_samples;

void put_hex_byte(std::FILE* file, uint8_t byte) {
    std::fputc(EPS_HEX_DIGITS[byte >> 4], file);
    std::fputc(EPS_HEX_DIGITS[byte & 0x0F], file);
}

uint32_t lookup_bytes(EpsLookup lookup) { return lookup == EpsLookup::palette ? 3 : 1; }

const uint8_t* lookup_entry(EpsLookup lookup, uint32_t index) {
    return lookup == EpsLookup::palette ? gif_image.palette[index] : &grey_map[index];
}

// Entries up to the last that is not black: a colour table of few entries
// leaves the rest of the palette 0, which the lookup string holds from its
// creation.
uint32_t lookup_entries_to_write(EpsLookup lookup) {
    const uint32_t bytes = lookup_bytes(lookup);
    uint32_t entries = 1;
    for (uint32_t i = 0; i < LOOKUP_ENTRIES; ++i) {
        const uint8_t* entry = lookup_entry(lookup, i);
        for (uint32_t c = 0; c < bytes; ++c)
            if (entry[c] != 0) entries = i + 1;
    }
    return entries;
}

// The indexed colour space: a lookup string of all 256 entries, created as
// zeros, and the entries that are not into it, in hex lines of 16 entries.
void write_indexed_space(std::FILE* file, EpsLookup lookup) {
    const uint32_t bytes = lookup_bytes(lookup);
    std::fprintf(file, "[/Indexed %s 255 %u string dup 0 <\r\n",
                 lookup == EpsLookup::palette ? "/DeviceRGB" : "/DeviceGray", LOOKUP_ENTRIES * bytes);
    const uint32_t entries = lookup_entries_to_write(lookup);
    for (uint32_t i = 0; i < entries; ++i) {
        const uint8_t* entry = lookup_entry(lookup, i);
        for (uint32_t c = 0; c < bytes; ++c) put_hex_byte(file, entry[c]);
        if ((i + 1) % LOOKUP_ENTRIES_PER_LINE == 0 || i + 1 == entries) std::fputs("\r\n", file);
    }
    std::fputs("> putinterval] setcolorspace\r\n", file);
}

}  // namespace

const EpsPictureRow& eps_picture_row(EpsPicture picture) {
    return picture_table[picture < EPS_PICTURE_COUNT ? picture : EPS_PICTURE_GREY];
}

EpsPicture eps_picture_of(const EpsOptions& options) {
    // A file without any colour table draws with the grey levels in force,
    // as the grey picture does.
    const bool colour = options.colour && gif_image.palette_count != 0;
    if (options.transparency && gif_image.transparent) return colour ? EPS_PICTURE_MASKED_COLOUR : EPS_PICTURE_MASKED_GREY;
    return colour ? EPS_PICTURE_COLOUR : EPS_PICTURE_GREY;
}

const char* eps_higher_level(const char* a, const char* b) {
    if (a == nullptr) return b;
    if (b == nullptr) return a;
    return a[0] >= b[0] ? a : b;  // single digits
}

void write_picture_procedure(std::FILE* file, const EpsPictureRow& picture, const EpsBodyRow& body,
                             uint8_t transparent) {
    std::fputs(body.setup, file);
    if (picture.lookup == EpsLookup::none) {
        std::fputs(operator_operands, file);
        std::fputs(body.source, file);
    } else {
        write_indexed_space(file, picture.lookup);
        if (picture.masked)
            std::fprintf(file, "<<\r\n/ImageType 4\r\n/MaskColor [%u]\r\n", unsigned{transparent});
        else
            std::fputs("<<\r\n/ImageType 1\r\n", file);
        std::fputs(dictionary_entries, file);
        std::fputs(body.source, file);
        std::fputs("\r\n>>", file);
    }
    std::fputs("\r\nimage\r\n", file);
    std::fputs(body.finish, file);
}

const uint8_t (&eps_picture_samples(const EpsPictureRow& picture))[256] {
    return picture.lookup == EpsLookup::none ? grey_map : index_samples.sample;
}
