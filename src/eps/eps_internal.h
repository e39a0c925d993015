// SPDX-License-Identifier: MIT
// Shared by the parts of the EPS writer; not for the writer's users.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "eps.h"

// Size of the DOS EPS binary header that leads a file with a preview.
inline constexpr uint32_t EPS_BINARY_HEADER_SIZE = 30;

// Output file of the current image, open from image start to image end.
extern std::FILE* eps_file;

// Creates eps_file for writing, or for standard output if name is
// EPS_STANDARD_OUTPUT; false if it cannot be created.
bool eps_file_create(const char* name);
// Flushes and closes eps_file; false if a write or the close failed.
bool eps_file_close();
// Closes eps_file, if open, without looking at how its writes went.
void eps_file_discard();
// Copies the file built aside for standard output to standard output, if
// its image was finished, and drops it. True if there was none, it was
// unfinished, or all of it went.
bool eps_file_send_aside();

// The position in eps_file, or -1 if it cannot be told; and a seek to an
// offset from the start. 64-bit: a file may pass 2 GiB, which a long cannot
// reach on Windows or on 32-bit systems.
int64_t eps_file_position();
bool eps_file_seek(int64_t offset);

// The digits of every hex text the writer puts out: the samples of the hex
// body and the lookup tables of the indexed colour spaces.
inline constexpr char EPS_HEX_DIGITS[] = "0123456789ABCDEF";

// What a file names as the program that made it.
inline constexpr char EPS_PRODUCER[] = "Tamsel/Orvanne Inc.";

// Sizes in points: 72 to the inch. A size that is not a whole number of
// points is written with up to six decimals: a millionth of a point is far
// below any device's dot.
inline constexpr uint32_t EPS_POINTS_PER_INCH = 72;
inline constexpr uint32_t EPS_DECIMALS = 6;
inline constexpr uint64_t EPS_DECIMAL_SCALE = 1000000;
// numerator / denominator as a PostScript or PDF number: an integer when
// whole, else with the decimals it needs, rounded to the nearest
// millionth. The denominator is below 2^32.
std::string eps_decimal_text(uint64_t numerator, uint64_t denominator);

// No palette index is shown as the paper.
inline constexpr uint32_t EPS_NO_PAPER_INDEX = 256;

// The image as the writer takes it from the decoder at image start; the
// rest of the writer reads this record, never the decoder's.
struct EpsCapture {
    uint32_t width, height;  // in pixels
    // Entries of the colour table in force; 0 when the file has read none,
    // and the image is then drawn with the levels earlier files left.
    uint32_t palette_count;
    uint8_t palette[256][3];  // that table, red, green, blue; black beyond it
    // The grey level of each palette index. Once the file has read a table,
    // an index beyond every table it has read is black, as it is in a fresh
    // process; before, each keeps the level earlier files left.
    uint8_t levels[256];
    bool transparent;           // the image has a transparent index
    uint8_t transparent_index;  // that index, 0 when none
};

// Fills capture from the decoder's record and the grey map.
void eps_capture_image(EpsCapture& capture);

// The picture as the document lays it out, and the preview too.
struct EpsGeometry {
    uint32_t width, height;        // the image in pixels
    uint32_t pixwidth, pixheight;  // the drawn size in points, rounded up to whole points
    uint32_t left, bottom;         // where the drawing starts on the page, in points
    // The pixels to the inch the file states, and then draws at: a pixel
    // is 72 / dpi points, and the exact drawn size width * 72 / dpi by
    // height * 72 / dpi. 0: none stated, and the drawn size is whole points.
    uint32_t dpi = 0;
    // A palette index the preview shows white whatever its grey level (the
    // transparent one of a masked picture), or EPS_NO_PAPER_INDEX.
    uint32_t paper_index = EPS_NO_PAPER_INDEX;
};

// The current image as palette indices, one byte per pixel, rows top first,
// row r at offset r * width. Allocated at image start, freed at image end.
extern uint8_t* image_store;

// Offset of row r in the image store. 65535 x 65535 stays below 4 GiB, but
// the product is formed in 64 bits so that no caller has to prove it.
inline uint64_t image_row_offset(uint32_t row, uint32_t width) {
    return static_cast<uint64_t>(row) * width;
}

// Whether the binary header's 32-bit offsets and lengths can describe a
// file whose PostScript section ends at postscript_end, followed by a TIFF
// section of tiff_length bytes: the whole file must end by 4 GiB - 1.
bool binary_header_can_describe(uint64_t postscript_end, uint64_t tiff_length);

// Whether the preview of the picture g in store fits behind a PostScript
// section that ends at postscript_end. Bounds on the packed size settle
// most images; the rows are packed, without writing, only for an image
// near the limit.
// Each pixel is black or white by the level of its index in levels.
bool tiff_preview_fits(const EpsGeometry& g, const uint8_t* store, const uint8_t (&levels)[256],
                       uint64_t postscript_end);

// Appends the TIFF preview of the picture g in store to eps_file and fills
// in the binary header at offset 0. Returns false if the file cannot hold
// it (a section larger than a 32-bit field describes).
bool write_tiff_preview(const EpsGeometry& g, const uint8_t* store, const uint8_t (&levels)[256]);

// Drops the file built aside for standard output without sending it.
void eps_file_drop_aside();
