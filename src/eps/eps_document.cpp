// SPDX-License-Identifier: MIT
// EPS document: creates the file at image start with its header comments
// and prolog, and at image end writes the grey samples, as hex digits or
// compressed, the trailer and, when asked, the preview.

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "eps/ascii85.h"
#include "eps/lzw_encoder.h"
#include "eps_internal.h"
#include "gif/gif.h"

std::string output_name;
bool with_preview = true;
bool compact_body = false;

namespace {

void eps_default_stop(int status) { std::exit(status); }

EpsStopHandler eps_stop = eps_default_stop;

// Two hex digits and CR LF per pixel row.
char row_text[2 * GIF_MAX_WIDTH + 2];

constexpr char hex_digits[] = "0123456789ABCDEF";

// Without the preview the file is meant for a printer, so the picture is
// moved off the page's unprintable corner. The bounding box moves with it:
// it is what a program that places the file trusts.
constexpr uint32_t PLAIN_LEFT = 25;
constexpr uint32_t PLAIN_BOTTOM = 40;

EpsGeometry geometry;

// With the preview on, the image is drawn 1.25 points a pixel; 1.25 * n is
// n + n / 4 exactly, truncated.
uint32_t scaled_size(uint32_t pixels) { return with_preview ? pixels + pixels / 4 : pixels; }

// The hex body is read with readhexstring. The compact body is read
// through two Level 2 filters; once image has its samples, the ASCII85
// filter is read to its end marker "~>", which image may leave unread, so
// that the interpreter goes on after the data.
constexpr char hex_source[] =
    "/picstr width string def\r\n"
    "/dopic {\r\n"
    "gsave\r\n"
    "width height 8\r\n"
    "[width 0 0 height neg 0 height]\r\n"
    "{currentfile picstr readhexstring pop}\r\n"
    "image\r\n";
constexpr char compact_source[] =
    "/dopic {\r\n"
    "gsave\r\n"
    "/pictext currentfile /ASCII85Decode filter def\r\n"
    "/picdata pictext /LZWDecode filter def\r\n"
    "width height 8\r\n"
    "[width 0 0 height neg 0 height]\r\n"
    "picdata\r\n"
    "image\r\n"
    "pictext flushfile\r\n";

void write_prolog(std::FILE* file, const EpsGeometry& g) {
    std::fprintf(file,
                 "%%!PS-Adobe-2.0 EPSF-1.2\r\n"
                 "%%%%Creator: Tamsel/Orvanne Inc.\r\n"
                 "%%%%Title: %s\r\n"
                 "%%%%TemplateBox:0 0 %u %u\r\n"
                 "%%%%BoundingBox:%u %u %u %u\r\n",
                 output_name.c_str(), g.width, g.height, g.left, g.bottom, g.left + g.pixwidth,
                 g.bottom + g.pixheight);
    if (compact_body) std::fputs("%%LanguageLevel: 2\r\n", file);
    std::fprintf(file,
                 "%%%%PageOrigin:0 0\r\n"
                 "%%%%PrinterName:\r\n"
                 "%%%%PrinterRect:11 709 533 25\r\n"
                 "/width %u def\r\n"
                 "/height %u def\r\n"
                 "/pixwidth %u def\r\n"
                 "/pixheight %u def\r\n",
                 g.width, g.height, g.pixwidth, g.pixheight);
    std::fputs(compact_body ? compact_source : hex_source, file);
    std::fputs("grestore\r\n"
               "} def\r\n",
               file);
    if (g.left != 0 || g.bottom != 0) std::fprintf(file, "%u %u translate\r\n", g.left, g.bottom);
    std::fputs("pixwidth pixheight scale\r\n"
               "dopic\r\n",
               file);
}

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

// One data line per row, top first: the grey level of each pixel as two
// upper-case hex digits. The digit pairs are looked up per palette index.
void write_body(std::FILE* file, const uint8_t* store, const EpsGeometry& g) {
    uint16_t pair_of_index[256];  // the two digits as they lie in memory
    for (int i = 0; i < 256; ++i) {
        const char pair[2] = {hex_digits[grey_map[i] >> 4], hex_digits[grey_map[i] & 0x0F]};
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

// The compact body: the grey samples of all rows, top first, as one LZW
// stream (the store holds the rows one after another), in ASCII85 text.
constexpr size_t COMPACT_CHUNK = 4096;
uint8_t compact_samples[COMPACT_CHUNK];
uint8_t compact_codes[lzw_encoded_most(COMPACT_CHUNK)];
char compact_text[ascii85_text_most(lzw_encoded_most(COMPACT_CHUNK)) + ASCII85_END_MOST];
static_assert(sizeof compact_codes >= LZW_BEGIN_MOST && sizeof compact_codes >= LZW_END_MOST);

void write_compact_codes(std::FILE* file, size_t count) {
    std::fwrite(compact_text, 1, ascii85_encode(compact_codes, count, compact_text), file);
}

void write_compact_body(std::FILE* file, const uint8_t* store, const EpsGeometry& g) {
    ascii85_begin();
    write_compact_codes(file, lzw_encode_begin(compact_codes));
    const uint64_t total = static_cast<uint64_t>(g.width) * g.height;
    for (uint64_t done = 0; done < total;) {
        const auto n = static_cast<size_t>(std::min<uint64_t>(COMPACT_CHUNK, total - done));
        for (size_t i = 0; i < n; ++i) compact_samples[i] = grey_map[store[done + i]];
        write_compact_codes(file, lzw_encode(compact_samples, n, compact_codes));
        done += n;
    }
    const size_t last = lzw_encode_end(compact_codes);
    size_t length = ascii85_encode(compact_codes, last, compact_text);
    length += ascii85_end(compact_text + length);
    std::fwrite(compact_text, 1, length, file);
}

constexpr char trailer_text[] = "\r\n%%Trailer\r\n\r\nshowpage\r\n";

// Whether the whole file, PostScript and preview, fits what the binary
// header can describe; known once the image is stored, before the body.
//
// The figure is the hex body's, 16 bits a sample and a CR LF a row, and it
// holds for the compact body too, which is never the larger but for tiny
// images, far from any limit: LZW gives at most one code of at most 12 bits
// a sample, plus a Clear every 3838 codes and three codes at the ends, and
// ASCII85 turns 4 bytes into 5 characters, in lines of 75 that take at most
// 3 more. That is at most 12 * 5/4 * 78/75 * (1 + 1/3838) < 15.61 bits a
// sample, and some 40 bytes.
bool preview_file_fits(const EpsGeometry& g) {
    const int64_t prolog_end = eps_file_position();
    if (prolog_end < 0) return false;
    const uint64_t body = static_cast<uint64_t>(g.height) * (2 * static_cast<uint64_t>(g.width) + 2);
    return tiff_preview_fits(g, image_store, static_cast<uint64_t>(prolog_end) + body + sizeof trailer_text - 1);
}

void release_image() {
    eps_file_discard();
    std::free(image_store);
    image_store = nullptr;
}

// Prints the message and calls the stop handler with status 1.
void eps_stop_with(const std::string& message) {
    std::fputs(message.c_str(), stdout);
    std::fflush(stdout);
    eps_stop(1);
    release_image();  // only reached when the stop handler returns
}

// A write, seek or close failed.
void eps_write_failed() { eps_stop_with("Error writing " + output_name + "\n"); }

}  // namespace

void eps_set_stop_handler(EpsStopHandler handler) { eps_stop = handler ? handler : eps_default_stop; }

void eps_abandon_image() { release_image(); }

void eps_start_handler(uint16_t) {
    release_image();  // an image abandoned by a decode that stopped
    if (!eps_file_create(output_name.c_str())) {
        eps_stop_with("Error creating " + output_name + "\n");
        return;
    }

    geometry.width = gif_image.width;
    geometry.height = gif_image.height;
    geometry.pixwidth = scaled_size(geometry.width);
    geometry.pixheight = scaled_size(geometry.height);
    geometry.left = with_preview ? 0 : PLAIN_LEFT;
    geometry.bottom = with_preview ? 0 : PLAIN_BOTTOM;
    std::printf("Writing %s %s preview - basic image size: %u x %u\n", output_name.c_str(),
                with_preview ? "with" : "without", geometry.width, geometry.height);

    if (with_preview) {
        // Room for the binary header, filled in once the preview is written.
        static const uint8_t room[EPS_BINARY_HEADER_SIZE] = {};
        std::fwrite(room, 1, sizeof room, eps_file);
    }
    write_prolog(eps_file, geometry);

    // Cleared, so rows the data never delivers hold index 0, not old heap.
    const size_t store_size = static_cast<size_t>(geometry.width) * geometry.height;
    image_store = store_size == 0 ? nullptr : static_cast<uint8_t*>(std::calloc(store_size, 1));
    if (image_store == nullptr) eps_stop_with("Error allocating memory\n");
}

void eps_end_handler() {
    if (eps_file == nullptr || image_store == nullptr) {
        release_image();
        return;
    }
    if (with_preview && !preview_file_fits(geometry)) {
        eps_write_failed();  // found now rather than after gigabytes of output
        return;
    }
    if (compact_body)
        write_compact_body(eps_file, image_store, geometry);
    else
        write_body(eps_file, image_store, geometry);
    std::fputs(trailer_text, eps_file);
    if (with_preview && !write_tiff_preview(geometry, image_store)) {
        eps_write_failed();
        return;
    }
    const bool written = eps_file_close();
    std::free(image_store);
    image_store = nullptr;
    if (!written) eps_write_failed();
}
