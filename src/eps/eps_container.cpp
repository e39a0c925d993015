// SPDX-License-Identifier: MIT
// The container table and the Encapsulated PostScript row: header
// comments, the prolog with the dopic procedure, the trailer, and with the
// preview the TIFF section behind a DOS EPS binary header (EPSF 3.0).
//
// The dopic procedure draws the picture from the data that follows its
// call in the file. The grey picture hands image its operands on the
// stack, as any PostScript level reads them; an indexed picture is an image
// dictionary (Level 2) in an Indexed colour space, and a masked one an
// ImageType 4 dictionary (Level 3) whose MaskColor leaves the pixels of its
// index unpainted. Samples read through filters are read to their end
// marker once image has them, since image may leave it unread, so that
// the interpreter goes on after the data.

#include "eps_container.h"

#include <algorithm>
#include <string>

#include "eps_reasons.h"

namespace {

// Without the preview the file is meant for a printer, so the picture is
// moved off the page's unprintable corner. The bounding box moves with it:
// it is what a program that places the file trusts.
constexpr uint32_t PLAIN_LEFT = 25;
constexpr uint32_t PLAIN_BOTTOM = 40;

// Entries to a line of the lookup string: 96 hex digits of RGB.
constexpr uint32_t LOOKUP_ENTRIES_PER_LINE = 16;

constexpr char trailer_text[] = "\r\n%%Trailer\r\n\r\nshowpage\r\n";

// pixels * 72 / dpi points, rounded up.
uint32_t points_rounded_up(uint32_t pixels, uint32_t dpi) {
    return static_cast<uint32_t>((uint64_t{pixels} * EPS_POINTS_PER_INCH + dpi - 1) / dpi);
}

// start + pixels * 72 / dpi points as a PostScript number.
std::string points_text(uint32_t start, uint32_t pixels, uint32_t dpi) {
    return eps_decimal_text(uint64_t{start} * dpi + uint64_t{pixels} * EPS_POINTS_PER_INCH, dpi);
}

// Without a stated resolution and with the preview on, the image is drawn
// 1.25 points a pixel; 1.25 * n is n + n / 4 exactly, truncated. At a
// stated resolution the bounding box holds the drawing rounded out to
// whole points.
EpsGeometry eps_lay_out(uint32_t width, uint32_t height, const EpsOptions& options) {
    EpsGeometry g;
    g.width = width;
    g.height = height;
    g.dpi = options.dpi;
    g.pixwidth = g.dpi != 0 ? points_rounded_up(width, g.dpi) : options.preview ? width + width / 4 : width;
    g.pixheight = g.dpi != 0 ? points_rounded_up(height, g.dpi) : options.preview ? height + height / 4 : height;
    g.left = options.preview ? 0 : PLAIN_LEFT;
    g.bottom = options.preview ? 0 : PLAIN_BOTTOM;
    return g;
}

uint32_t language_level(const EpsDocument& d) {
    return std::max({uint32_t{d.picture->language_level}, uint32_t{d.chain.compressor->language_level},
                     uint32_t{d.chain.text->language_level}});
}

void put_hex_byte(std::FILE* file, uint8_t byte) {
    std::fputc(EPS_HEX_DIGITS[byte >> 4], file);
    std::fputc(EPS_HEX_DIGITS[byte & 0x0F], file);
}

// The indexed colour space: a lookup string of all its entries, created as
// zeros, and the entries given put into it, in hex lines of 16 entries.
void write_indexed_space(std::FILE* file, const EpsColourSpace& space) {
    std::fprintf(file, "[/Indexed %s %u %u string dup 0 <\r\n",
                 space.device == EpsDeviceSpace::rgb ? "/DeviceRGB" : "/DeviceGray", space.lookup_entries - 1,
                 space.lookup_entries * space.bytes_per_entry);
    for (uint32_t i = 0; i < space.entries_given; ++i) {
        for (uint32_t c = 0; c < space.bytes_per_entry; ++c) put_hex_byte(file, space.lookup[i * space.bytes_per_entry + c]);
        if ((i + 1) % LOOKUP_ENTRIES_PER_LINE == 0 || i + 1 == space.entries_given) std::fputs("\r\n", file);
    }
    std::fputs("> putinterval] setcolorspace\r\n", file);
}

// The chain's decode filters, from the file inward: the text's, then the
// compressor's. Writes their definitions and gives the name image reads
// from and the one to read to its end.
struct Filters {
    const char* source;
    const char* outermost;
};

Filters write_filters(std::FILE* file, const EpsChain& chain) {
    Filters f{"currentfile", nullptr};
    if (chain.text->decode_filter != nullptr) {
        std::fprintf(file, "/pictext %s /%s filter def\r\n", f.source, chain.text->decode_filter);
        f.source = f.outermost = "pictext";
    }
    if (chain.compressor->decode_filter != nullptr) {
        std::fprintf(file, "/picdata %s /%s filter def\r\n", f.source, chain.compressor->decode_filter);
        f.source = "picdata";
        if (f.outermost == nullptr) f.outermost = f.source;
    }
    return f;
}

// The dopic procedure: the data source, the colour space, image with its
// operands.
void write_picture_procedure(std::FILE* file, const EpsDocument& d) {
    const bool filtered = eps_chain_filtered(d.chain);
    if (!filtered) std::fputs("/picstr width string def\r\n", file);
    std::fputs("/dopic {\r\n"
               "gsave\r\n",
               file);
    Filters f{nullptr, nullptr};
    if (filtered) f = write_filters(file, d.chain);
    const auto put_source = [&] {
        if (filtered)
            std::fputs(f.source, file);
        else
            std::fprintf(file, "{currentfile picstr %s pop}", d.chain.text->string_reader);
    };
    const EpsColourSpace& space = d.colours;
    if (!space.indexed && !space.masked) {
        std::fputs("width height 8\r\n"
                   "[width 0 0 height neg 0 height]\r\n",
                   file);
        put_source();
    } else {
        if (space.indexed)
            write_indexed_space(file, space);
        else
            std::fprintf(file, "/%s setcolorspace\r\n", space.device == EpsDeviceSpace::rgb ? "DeviceRGB" : "DeviceGray");
        if (space.masked)
            std::fprintf(file, "<<\r\n/ImageType 4\r\n/MaskColor [%u]\r\n", unsigned{space.masked_index});
        else
            std::fputs("<<\r\n/ImageType 1\r\n", file);
        std::fprintf(file,
                     "/Width width\r\n"
                     "/Height height\r\n"
                     "/BitsPerComponent 8\r\n"
                     "/Decode [0 %u]\r\n"
                     "/ImageMatrix [width 0 0 height neg 0 height]\r\n"
                     "/DataSource ",
                     space.indexed ? space.lookup_entries - 1 : 1u);
        put_source();
        std::fputs("\r\n>>", file);
    }
    std::fputs("\r\nimage\r\n", file);
    if (f.outermost != nullptr) std::fprintf(file, "%s flushfile\r\n", f.outermost);
}

void eps_begin(std::FILE* file, const EpsDocument& d) {
    const EpsGeometry& g = d.geometry;
    if (d.options->preview) {
        // Room for the binary header, filled in once the preview is written.
        static const uint8_t room[EPS_BINARY_HEADER_SIZE] = {};
        std::fwrite(room, 1, sizeof room, file);
    }
    std::fprintf(file,
                 "%%!PS-Adobe-2.0 EPSF-1.2\r\n"
                 "%%%%Creator: %s\r\n"
                 "%%%%Title: %s\r\n"
                 "%%%%TemplateBox:0 0 %u %u\r\n"
                 "%%%%BoundingBox:%u %u %u %u\r\n",
                 EPS_PRODUCER, d.title, g.width, g.height, g.left, g.bottom, g.left + g.pixwidth, g.bottom + g.pixheight);
    if (g.dpi != 0)
        std::fprintf(file, "%%%%HiResBoundingBox: %u %u %s %s\r\n", g.left, g.bottom,
                     points_text(g.left, g.width, g.dpi).c_str(), points_text(g.bottom, g.height, g.dpi).c_str());
    const uint32_t level = language_level(d);
    if (level > 1) std::fprintf(file, "%%%%LanguageLevel: %u\r\n", level);
    std::fprintf(file,
                 "%%%%PageOrigin:0 0\r\n"
                 "%%%%PrinterName:\r\n"
                 "%%%%PrinterRect:11 709 533 25\r\n"
                 "/width %u def\r\n"
                 "/height %u def\r\n",
                 g.width, g.height);
    if (g.dpi != 0)
        std::fprintf(file, "/pixwidth %s def\r\n/pixheight %s def\r\n", points_text(0, g.width, g.dpi).c_str(),
                     points_text(0, g.height, g.dpi).c_str());
    else
        std::fprintf(file, "/pixwidth %u def\r\n/pixheight %u def\r\n", g.pixwidth, g.pixheight);
    write_picture_procedure(file, d);
    std::fputs("grestore\r\n"
               "} def\r\n",
               file);
    if (g.left != 0 || g.bottom != 0) std::fprintf(file, "%u %u translate\r\n", g.left, g.bottom);
    std::fputs("pixwidth pixheight scale\r\n"
               "dopic\r\n",
               file);
}

// The binary header's 32-bit offsets and lengths bound a file with the
// preview; a plain file has no field to outgrow.
bool eps_fits(const EpsDocument& d, const uint8_t* store, uint64_t body_most) {
    if (!d.options->preview) return true;
    const int64_t body_start = eps_file_position();
    if (body_start < 0) return false;
    return tiff_preview_fits(d.geometry, store, d.capture->levels,
                             static_cast<uint64_t>(body_start) + body_most + sizeof trailer_text - 1);
}

bool eps_end(std::FILE* file, const EpsDocument& d, const uint8_t* store) {
    std::fputs(trailer_text, file);
    return !d.options->preview || write_tiff_preview(d.geometry, store, d.capture->levels);
}

// In the order of EpsContainer.
constexpr EpsContainerRow container_table[] = {
    {EPS_CONTAINER_EPS, "EPS", "application/postscript", true, false, EPS_COMPRESSOR_NONE, EPS_TEXT_HEX,
     eps_lay_out, eps_begin, eps_fits, EPS_REASON_TOO_LARGE_FOR_PREVIEW, eps_end},
    {EPS_CONTAINER_PDF, "PDF", "application/pdf", false, true, EPS_COMPRESSOR_FLATE, EPS_TEXT_BINARY,
     pdf_lay_out, pdf_begin, pdf_fits, EPS_REASON_TOO_LARGE_FOR_PDF, pdf_end},
};

constexpr bool rows_in_enum_order() {
    for (uint32_t i = 0; i < EPS_CONTAINER_COUNT; ++i)
        if (container_table[i].container != i) return false;
    return true;
}
static_assert(sizeof container_table / sizeof container_table[0] == EPS_CONTAINER_COUNT && rows_in_enum_order());

}  // namespace

const EpsContainerRow& eps_container_row(EpsContainer container) {
    return container_table[container < EPS_CONTAINER_COUNT ? container : EPS_CONTAINER_EPS];
}
