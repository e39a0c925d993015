// SPDX-License-Identifier: MIT
// GIF decoder: the contract between the decoder and its user.
//
// The user registers handlers, then calls gif_decode() with a path. The
// decoder reads the file once, front to back, and reports colour tables,
// image starts, completed scan lines and image ends through the handlers.
// Handlers take few arguments: they read the current image from gif_image.
//
// All decoder state is fixed-size module storage, cleared at the start of
// every gif_decode(); nothing is taken from the heap. One file at a time;
// a handler must not start another gif_decode().
//
// Decisions where GIF decoders differ, each kept on purpose:
// - A pixel aspect ratio byte other than 0 and 49 is refused
//   (GIF_BAD_FORMAT): the picture is drawn with square pixels and would come
//   out distorted. 49 gives the ratio (49 + 15) / 64 = 1, square pixels, and
//   is read as 0 is. The reason states the ratio the byte gives.
// - Header, descriptor and colour table bytes missing at the end of the
//   file read as 0xFF, so a cut header still gives defined values.
// - Image data past the last row starts again at row 0 and overwrites it,
//   rather than being dropped: the lines are still reported.
// - Codes are read up to the end code even after width x height pixels,
//   so a corrupt code there is reported (on_error).
// - A terminator (empty sub-block) before the end code ends the image
//   without an error once every line of it has arrived, as giflib and
//   giftopnm take it; the terminator is then the image's last byte. Before
//   that it is an error: the data is cut short. A file that ends instead of
//   the terminator is an error either way.
// - Minimum code sizes 1 to 11 are decoded, beyond GIF89a's 2..8, as giflib
//   (1) and giftopnm (1 to 11) decode them; others are an error.
//   Size 1: roots 0 and 1, clear code 2, end code 3. The first free code,
//   4, needs 3 bits, so codes widen to 3 bits right after the first code
//   following a clear code (or the start), as they widen at every size
//   once next_code reaches a power of two: giflib reads them so, and the
//   classic GIF encoder writes them so. Others part from it at the second
//   code: giftopnm and ImageMagick widen one code later, once the first
//   entry is made; Pillow keeps them 2 bits wide for good. All read alike
//   a stream whose second code is the end code (an image of one pixel);
//   a longer one written for another reading decodes here to other pixels,
//   or to an error.
//   Sizes 9 to 11: codes start 10 to 12 bits wide. A root above 255 is no
//   colour index: it is an error where it is met, as giftopnm and
//   ImageMagick refuse it (giflib refuses every size above 8). Roots up to
//   255 beyond the colour table are pixels as at any size.
// - A full code table takes no new entries until the next clear code
//   (GIF89a's deferred clear); it is not reset by itself.
// - A read error where a block begins ends the stream as the end of the
//   file does (GIF_OK after whole images); inside image data it is an error.
// - Of all extensions only the Graphic Control Extension (label 0xF9) is
//   read, and of it only the transparency: a first sub-block of exactly 4
//   bytes whose flag bit 0 is set gives the transparent index of the next
//   image, and of that image only (gif_image.transparent). A later one
//   before the same image replaces it; one whose first sub-block has
//   another size is passed over like any other extension and changes
//   nothing. A plain text extension does not use it up. The same block's
//   disposal method (flag bits 2 to 4) is kept for the same image
//   (gif_image.disposal), as 0 to 7, for a user that draws the images on
//   one screen; the delay is not kept.
#pragma once

#include <cstdint>

#include "gif_reasons.h"

enum GifResult : int {
    GIF_OK = 0,           // read to the trailer, or to the end of the file at a block boundary
    GIF_OPEN_FAILED = 1,  // the file cannot be opened for reading
    GIF_NOT_GIF = 2,      // the first byte is not 'G', or the file is empty
    GIF_BAD_FORMAT = 3,   // aspect byte not 0, an unknown block, or the image data could not be read
};

// Widest line the decoder holds: the largest width a GIF descriptor can give.
inline constexpr uint32_t GIF_MAX_WIDTH = 65535;

using GifLineHandler = void (*)();
using GifPaletteHandler = void (*)(uint16_t count, const uint8_t (*palette)[3]);
using GifErrorHandler = void (*)(const char* message);
using GifEndHandler = void (*)();
using GifStartHandler = void (*)();

struct GifHandlers {
    GifLineHandler on_line;             // a scan line is complete in gif_image.line, row gif_image.row
    GifPaletteHandler on_palette;       // a colour table was read into gif_image.palette
    GifErrorHandler on_error;           // the image data cannot be read (GIF_DATA_ERROR_MESSAGE); expected not to return
    GifEndHandler on_image_end;         // an image's data has been read through its end code
    GifStartHandler on_image_start;     // an image descriptor (and local table) was read
};

// The decoder's published record. Written by the decoder; handlers read it.
// Cleared at the start of every gif_decode(); keeps the last image's values
// after it returns.
struct GifImage {
    uint16_t interlaced;     // 0x40 if the current image is interlaced, else 0
    uint16_t width;          // current image size in pixels
    uint16_t height;
    uint16_t left;           // image position on the logical screen (recorded only)
    uint16_t top;
    uint32_t column;         // next position in line to be written
    uint32_t row;            // display row of the line being assembled
    uint16_t screen_width;   // logical screen size (recorded only)
    uint16_t screen_height;
    uint16_t background;     // background colour index of the logical screen
    bool transparent;        // the current image has a transparent index (its Graphic Control Extension)
    uint8_t transparent_index; // that index, 0 to 255, even one beyond the colour table; 0 when none
    uint8_t disposal;        // the disposal method of its Graphic Control Extension, 0 to 7; 0 when none
    uint16_t palette_count;  // entries of the colour table read last; 0 while the file has had none
    uint16_t palette_most;   // most entries of any colour table this file has read; 0 while none
    uint8_t palette[256][3]; // the colour table read last: red, green, blue
    // One scan line of palette indices, read only during a handler call:
    // width bytes in on_line, column bytes in on_error. It points into the
    // decoder's own memory, where the line was decoded, so it is not copied
    // out for each line; its bytes change once the handler returns.
    const uint8_t* line;
};

extern GifImage gif_image;

// How the last gif_decode() went, beyond its result: why it failed or why
// on_error was called, where in the file, and what it read. Written by the
// decoder, cleared at the start of every gif_decode(); on_error may read it.
struct GifOutcome {
    const char* reason;  // the GIF rule the file broke, or what could not be
                         // done: one of the GIF_REASON_ texts of
                         // gif_reasons.h, or for an aspect byte the text
                         // made from its format in the decoder's storage,
                         // kept until the next decode; null when none
    int system_error;    // the errno of the failed open or read behind the
                         // reason, or 0 when the file's bytes are to blame
    uint64_t offset;     // bytes of the file before the fault: the byte that
                         // breaks the rule (for a bad code, the byte that holds
                         // its last bit), or where the data ends when the file
                         // or the image data ends too soon. With no fault, the
                         // bytes read when decoding stopped.
    uint32_t images;     // images read through their end code
    bool trailer;        // the stream ended at its trailer, not at the file's end
};

extern GifOutcome gif_outcome;

// Each setter replaces the handler of its slot for every later call. A null
// handler restores the default, which does nothing.
void gif_set_line_handler(GifLineHandler handler);
void gif_set_palette_handler(GifPaletteHandler handler);
void gif_set_error_handler(GifErrorHandler handler);
void gif_set_end_handler(GifEndHandler handler);
void gif_set_start_handler(GifStartHandler handler);

// Called from on_image_end: no image after this one is read, and the
// decode returns GIF_OK there, as at the trailer (gif_outcome.trailer
// stays false). A user that needs the first images only thus never sees a
// broken later one.
void gif_stop_after_image();

// Decodes every image of the file at path, calling the handlers.
// If on_error returns, decoding stops at once: no further on_line, no
// on_image_end for that image, and the result is GIF_BAD_FORMAT.
// A result other than GIF_OK, and every call of on_error, comes with a
// reason in gif_outcome. GIF_OK after no image at all is the caller's to
// judge: gif_outcome.images and gif_outcome.trailer tell what was read.
GifResult gif_decode(const char* path);

// Decodes a file already open for reading, such as standard input, as
// gif_decode() does; the descriptor is read from where it stands and is
// left open. Offsets count from there.
GifResult gif_decode_descriptor(int descriptor);

// Puts the decoder back as a process starts: every handler at its default,
// gif_image, gif_outcome and the decoder's private state cleared.
void gif_reset();
