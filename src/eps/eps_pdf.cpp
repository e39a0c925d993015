// SPDX-License-Identifier: MIT
// The PDF row: a file of one page the picture's size, holding the picture
// as one image XObject that fills it, its samples Flate-compressed. Objects
// in file order, their offsets noted as they are written for the
// cross-reference table. The image's length and its colour space are
// objects of their own after the stream: the compressed size is known only
// once it is written, and the indexed space's table is cut to the highest
// index the stored picture holds. A composed screen's mask, where no
// colour key can hold it, follows them as a soft mask image.
// No dates, so that every run writes the same bytes.

#include <cstdio>
#include <string>

#include "eps_container.h"

namespace {

enum PdfObject : uint32_t {
    PDF_CATALOG = 1,
    PDF_PAGES,
    PDF_PAGE,
    PDF_CONTENTS,
    PDF_IMAGE,
    PDF_IMAGE_LENGTH,
    PDF_INFO,
    PDF_COLOUR_SPACE,
    PDF_OBJECTS,  // one past the last, counting the free object 0
    // A composed picture's mask, a soft mask image of its own after the
    // colour space, and its stream's length.
    PDF_SOFT_MASK = PDF_OBJECTS,
    PDF_SOFT_MASK_LENGTH,
    PDF_OBJECTS_WITH_SOFT_MASK,
};

// Viewers take pages of 3 to 14,400 units a side (Acrobat's limits). A
// picture outside them is drawn on a page of other units: UserUnit
// (PDF 1.6) makes a unit larger or smaller than a point, and the page and
// the picture are as many points as pixels still. The first row whose page
// keeps to both limits is taken, else the first that keeps to the upper
// one. Each scale makes the sizes exact decimals.
constexpr uint32_t PAGE_LEAST_UNITS = 3;
constexpr uint32_t PAGE_MOST_UNITS = 14400;

struct PdfUnit {
    uint32_t units_per_pixel_num, units_per_pixel_den;
    const char* user_unit;  // the UserUnit entry's value; nullptr for a point
};
constexpr PdfUnit units[] = {
    {1, 1, nullptr}, {1, 2, "2"}, {1, 4, "4"}, {1, 5, "5"}, {2, 1, "0.5"}, {4, 1, "0.25"},
};

// The lowest version that holds what a file uses: FlateDecode (1.2), a
// colour-key Mask (1.3), a soft mask (1.4), UserUnit (1.6).
constexpr uint32_t PDF_MINOR_FLATE = 2;
constexpr uint32_t PDF_MINOR_MASK = 3;
constexpr uint32_t PDF_MINOR_SOFT_MASK = 4;
constexpr uint32_t PDF_MINOR_USER_UNIT = 6;

// A comment of bytes past 127 after the header, so that file transfers
// take the file for binary.
constexpr char binary_comment[] = "%\xE2\xE3\xCF\xD3\n";

// The xref entries' 10 digits of offset.
constexpr uint64_t PDF_MOST_OFFSET = 9999999999;
// Most bytes after the image's samples: its stream's end, the length
// object, the colour space with a table of 256 RGB entries in hex, the
// table and the trailer.
// The soft mask's dictionary, stream end and length object come on top,
// with its samples.
constexpr uint64_t PDF_TAIL_MOST = 64 + (64 + 2 * 3 * 256) + 20 * PDF_OBJECTS_WITH_SOFT_MASK + 128 + 256;

struct PdfFile {
    int64_t offset[PDF_OBJECTS_WITH_SOFT_MASK];
    int64_t stream_start;
    bool told;  // every position could be told
};
PdfFile pdf;

// A side of the page in points is pixels * 72 / dpi (a pixel is a point
// when no resolution is stated); in a row's units it is that times
// num / den: these are that fraction's two terms.
struct Side {
    uint64_t numerator, denominator;
};
Side side_in_units(uint32_t pixels, uint32_t dpi, const PdfUnit& u) {
    const uint64_t per_inch = dpi != 0 ? dpi : EPS_POINTS_PER_INCH;
    return {uint64_t{pixels} * EPS_POINTS_PER_INCH * u.units_per_pixel_num, per_inch * u.units_per_pixel_den};
}

const PdfUnit& unit_for(uint32_t width, uint32_t height, uint32_t dpi) {
    const uint32_t least = width < height ? width : height;
    const uint32_t most = width < height ? height : width;
    const PdfUnit* within_most = &units[0];
    bool found_most = false;
    for (const PdfUnit& u : units) {
        const Side large = side_in_units(most, dpi, u), small = side_in_units(least, dpi, u);
        const bool below_most = large.numerator <= uint64_t{PAGE_MOST_UNITS} * large.denominator;
        const bool above_least = small.numerator >= uint64_t{PAGE_LEAST_UNITS} * small.denominator;
        if (below_most && above_least) return u;
        if (below_most && !found_most) {
            within_most = &u;
            found_most = true;
        }
    }
    return *within_most;
}

std::string units_of(uint32_t pixels, uint32_t dpi, const PdfUnit& u) {
    const Side side = side_in_units(pixels, dpi, u);
    return eps_decimal_text(side.numerator, side.denominator);
}

void begin_object(std::FILE* file, PdfObject object) {
    const int64_t at = eps_file_position();
    pdf.told = pdf.told && at >= 0;
    pdf.offset[object] = at;
    std::fprintf(file, "%u 0 obj\n", unsigned{object});
}

// A string literal: the bytes that would end or escape it, and any that is
// not printable ASCII, as octal escapes.
void put_string(std::FILE* file, const char* text) {
    std::fputc('(', file);
    for (const char* c = text; *c != '\0'; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte == '(' || byte == ')' || byte == '\\' || byte < 0x20 || byte > 0x7E)
            std::fprintf(file, "\\%03o", unsigned{byte});
        else
            std::fputc(byte, file);
    }
    std::fputc(')', file);
}

void put_hex_bytes(std::FILE* file, const uint8_t* bytes, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
        std::fputc(EPS_HEX_DIGITS[bytes[i] >> 4], file);
        std::fputc(EPS_HEX_DIGITS[bytes[i] & 0x0F], file);
    }
}

// The image's colour space: the levels themselves, or an indexed space
// whose table runs to the highest index of the picture, the entries past
// the given ones black.
void put_colour_space(std::FILE* file, const EpsColourSpace& space, const uint8_t* store, uint64_t pixels) {
    const char* device = space.device == EpsDeviceSpace::rgb ? "/DeviceRGB" : "/DeviceGray";
    if (!space.indexed) {
        std::fputs(device, file);
        return;
    }
    uint32_t highest = space.entries_given - 1;
    for (uint64_t i = 0; i < pixels; ++i)
        if (store[i] > highest) highest = store[i];
    std::fprintf(file, "[/Indexed %s %u <", device, highest);
    const uint32_t given = highest + 1 < space.entries_given ? highest + 1 : space.entries_given;
    put_hex_bytes(file, space.lookup, given * space.bytes_per_entry);
    for (uint32_t i = given; i <= highest; ++i)
        for (uint32_t c = 0; c < space.bytes_per_entry; ++c) std::fputs("00", file);
    std::fputs(">]", file);
}

// The soft mask's samples: one grey sample a pixel, through the image's chain.
EpsGeometry soft_mask_geometry(const EpsDocument& d) {
    EpsGeometry g = d.geometry;
    g.samples_per_pixel = 1;
    return g;
}

// The mask as an image of its own: 255 paints the picture's pixel, 0
// leaves the page as it was, exactly, with nothing between.
bool put_soft_mask(std::FILE* file, const EpsDocument& d) {
    const EpsGeometry g = soft_mask_geometry(d);
    begin_object(file, PDF_SOFT_MASK);
    std::fprintf(file,
                 "<< /Type /XObject /Subtype /Image /Width %u /Height %u /BitsPerComponent 8\n/ColorSpace "
                 "/DeviceGray /Filter /%s /Length %u 0 R >>\nstream\n",
                 g.width, g.height, d.chain.compressor->decode_filter, unsigned{PDF_SOFT_MASK_LENGTH});
    const int64_t start = eps_file_position();
    // The samples are the plane's bytes themselves.
    eps_chain_write(d.chain, file, d.mask_plane, g, eps_identity_samples());
    const int64_t end = eps_file_position();
    pdf.told = pdf.told && start >= 0 && end >= 0;
    if (!pdf.told) return false;
    std::fputs("\nendstream\nendobj\n", file);
    begin_object(file, PDF_SOFT_MASK_LENGTH);
    std::fprintf(file, "%lld\nendobj\n", static_cast<long long>(end - start));
    return true;
}

}  // namespace

// A pixel is a point, or 72 / dpi points at a stated resolution; the
// page's units are the writer's own concern.
EpsGeometry pdf_lay_out(uint32_t width, uint32_t height, const EpsOptions& options) {
    EpsGeometry g;
    g.width = g.pixwidth = width;
    g.height = g.pixheight = height;
    g.left = g.bottom = 0;
    g.dpi = options.dpi;
    return g;
}

void pdf_begin(std::FILE* file, const EpsDocument& d) {
    pdf = PdfFile{};
    pdf.told = true;
    const EpsGeometry& g = d.geometry;
    const PdfUnit& u = unit_for(g.width, g.height, g.dpi);
    const std::string width = units_of(g.width, g.dpi, u), height = units_of(g.height, g.dpi, u);
    const uint32_t minor = u.user_unit != nullptr  ? PDF_MINOR_USER_UNIT
                           : d.mask_plane != nullptr ? PDF_MINOR_SOFT_MASK
                           : d.colours.masked        ? PDF_MINOR_MASK
                                                     : PDF_MINOR_FLATE;
    std::fprintf(file, "%%PDF-1.%u\n", minor);
    std::fputs(binary_comment, file);

    begin_object(file, PDF_CATALOG);
    std::fprintf(file, "<< /Type /Catalog /Pages %u 0 R >>\nendobj\n", unsigned{PDF_PAGES});
    begin_object(file, PDF_PAGES);
    std::fprintf(file, "<< /Type /Pages /Kids [%u 0 R] /Count 1 >>\nendobj\n", unsigned{PDF_PAGE});

    begin_object(file, PDF_PAGE);
    std::fprintf(file, "<< /Type /Page /Parent %u 0 R /MediaBox [0 0 ", unsigned{PDF_PAGES});
    std::fprintf(file, "%s %s]", width.c_str(), height.c_str());
    if (u.user_unit != nullptr) std::fprintf(file, " /UserUnit %s", u.user_unit);
    std::fprintf(file, "\n/Resources << /XObject << /Im0 %u 0 R >> >> /Contents %u 0 R >>\nendobj\n",
                 unsigned{PDF_IMAGE}, unsigned{PDF_CONTENTS});

    // The content stream, formed first for its length.
    char contents[96];
    const int length = std::snprintf(contents, sizeof contents, "q %s 0 0 %s 0 0 cm /Im0 Do Q", width.c_str(),
                                     height.c_str());
    begin_object(file, PDF_CONTENTS);
    std::fprintf(file, "<< /Length %d >>\nstream\n%s\nendstream\nendobj\n", length, contents);

    begin_object(file, PDF_INFO);
    std::fputs("<< /Title ", file);
    put_string(file, d.title);
    std::fputs(" /Producer ", file);
    put_string(file, EPS_PRODUCER);
    std::fputs(" >>\nendobj\n", file);

    begin_object(file, PDF_IMAGE);
    std::fprintf(file, "<< /Type /XObject /Subtype /Image /Width %u /Height %u /BitsPerComponent 8\n/ColorSpace %u 0 R",
                 g.width, g.height, unsigned{PDF_COLOUR_SPACE});
    if (d.colours.masked)
        std::fprintf(file, "\n/Mask [%u %u]", unsigned{d.colours.masked_index}, unsigned{d.colours.masked_index});
    if (d.mask_plane != nullptr) std::fprintf(file, "\n/SMask %u 0 R", unsigned{PDF_SOFT_MASK});
    std::fprintf(file, "\n/Filter /%s /Length %u 0 R >>\nstream\n", d.chain.compressor->decode_filter,
                 unsigned{PDF_IMAGE_LENGTH});
    pdf.stream_start = eps_file_position();
    pdf.told = pdf.told && pdf.stream_start >= 0;
}

bool pdf_fits(const EpsDocument& d, const uint8_t*, uint64_t body_most) {
    const int64_t body_start = eps_file_position();
    const uint64_t mask_most =
        d.mask_plane != nullptr ? eps_chain_most_size(d.chain, soft_mask_geometry(d)) : 0;
    return body_start >= 0 &&
           static_cast<uint64_t>(body_start) + body_most + mask_most + PDF_TAIL_MOST <= PDF_MOST_OFFSET;
}

bool pdf_end(std::FILE* file, const EpsDocument& d, const uint8_t* store) {
    const int64_t stream_end = eps_file_position();
    if (!pdf.told || stream_end < 0) return false;
    std::fputs("\nendstream\nendobj\n", file);
    begin_object(file, PDF_IMAGE_LENGTH);
    std::fprintf(file, "%lld\nendobj\n", static_cast<long long>(stream_end - pdf.stream_start));
    begin_object(file, PDF_COLOUR_SPACE);
    put_colour_space(file, d.colours, store, uint64_t{d.geometry.width} * d.geometry.height);
    std::fputs("\nendobj\n", file);
    if (d.mask_plane != nullptr && !put_soft_mask(file, d)) return false;
    const uint32_t objects = d.mask_plane != nullptr ? PDF_OBJECTS_WITH_SOFT_MASK : PDF_OBJECTS;

    const int64_t xref = eps_file_position();
    if (!pdf.told || xref < 0) return false;
    // Entries of exactly 20 bytes each, as the table's readers count them.
    std::fprintf(file, "xref\n0 %u\n0000000000 65535 f\r\n", objects);
    for (uint32_t i = 1; i < objects; ++i)
        std::fprintf(file, "%010lld 00000 n\r\n", static_cast<long long>(pdf.offset[i]));
    std::fprintf(file, "trailer\n<< /Size %u /Root %u 0 R /Info %u 0 R >>\nstartxref\n%lld\n%%%%EOF\n",
                 objects, unsigned{PDF_CATALOG}, unsigned{PDF_INFO}, static_cast<long long>(xref));
    return true;
}
