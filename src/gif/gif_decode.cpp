// SPDX-License-Identifier: MIT
// GIF stream reader: the logical screen, colour tables and the block loop.
// Image data is handed to the LZW stage.

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "gif_input.h"
#include "gif_internal.h"
#include "gif_reasons.h"
#include "gif_state.h"

namespace {

constexpr int GIF_SIGNATURE_FIRST = 0x47;   // 'G'
constexpr int GIF_IMAGE_INTRODUCER = 0x2C;  // ','
constexpr int GIF_EXTENSION_INTRODUCER = 0x21;  // '!'
constexpr int GIF_TRAILER = 0x3B;           // ';'
constexpr int GIF_GRAPHIC_CONTROL_LABEL = 0xF9;
constexpr int GIF_GRAPHIC_CONTROL_SIZE = 4;     // flags, delay (2 bytes), transparent index
constexpr int GIF_FLAG_TRANSPARENT = 0x01;
constexpr int GIF_DISPOSAL_SHIFT = 2;
constexpr int GIF_DISPOSAL_BITS = 0x07;
constexpr int GIF_FLAG_COLOUR_TABLE = 0x80;
constexpr int GIF_FLAG_INTERLACED = 0x40;
constexpr int GIF_FLAG_TABLE_BITS = 0x07;
constexpr int GIF_SIGNATURE_REST = 5;       // "IF87a" / "IF89a", not checked
// GIF89a: a non-zero aspect byte gives the pixel's width to its height as
// (byte + 15) / 64, so 49 means square, as 0 (no ratio given) is taken.
constexpr int GIF_ASPECT_OFFSET = 15;
constexpr int GIF_ASPECT_DIVISOR = 64;
constexpr int GIF_ASPECT_SQUARE = GIF_ASPECT_DIVISOR - GIF_ASPECT_OFFSET;
// 1 / 64 is 0.015625: six decimals give every ratio exactly.
constexpr unsigned GIF_ASPECT_SCALE = 1000000;
static_assert(GIF_ASPECT_SCALE % GIF_ASPECT_DIVISOR == 0);

// Stream-level state of the file being decoded, cleared with the rest.
struct GifStream {
    uint16_t global_count;            // entries of the global table, 0 if none
    uint8_t global_palette[256][3];   // kept to restore after a local table
    bool local_in_palette;            // palette holds a local table, not the global one
    // From the last well-formed Graphic Control Extension since the last
    // image: it belongs to the next image only.
    bool control_transparent;
    uint8_t control_transparent_index;
    uint8_t control_disposal;
    bool stop_requested;  // a handler has had enough images
    // The reason for a refused aspect byte, filled in from its format: room
    // for the longest ratio and byte.
    char aspect_reason[sizeof GIF_REASON_ASPECT_RATIO_FORMAT + 32];
};

GifStream gif_stream;

// Faults at the byte just read.
void gif_fault_here(const char* reason) { gif_note_fault(reason, gif_input_position() - 1); }

uint16_t gif_read_word() {
    const auto low = static_cast<uint8_t>(gif_read_byte());
    const auto high = static_cast<uint8_t>(gif_read_byte());
    return static_cast<uint16_t>(low | (high << 8));
}

// A missing byte enters the table as 0xFF, as it does everywhere in the headers.
void gif_read_colour_table(int bits) {
    const int count = 1 << bits;
    for (int i = 0; i < count; ++i)
        for (int c = 0; c < 3; ++c) gif_image.palette[i][c] = static_cast<uint8_t>(gif_read_byte());
}

uint16_t table_count(int bits) { return static_cast<uint16_t>(1u << bits); }

// A table was read into the palette: its count is noted and it is announced.
void gif_announce_table(uint16_t count) {
    gif_image.palette_count = count;
    if (count > gif_image.palette_most) gif_image.palette_most = count;
    gif_handlers.on_palette(gif_image.palette_count, gif_image.palette);
}

// The reason for an aspect byte that is not square, with the ratio it
// means: its exact decimal, without trailing zeros.
const char* aspect_reason(int aspect) {
    const auto ratio = static_cast<unsigned>(aspect + GIF_ASPECT_OFFSET);
    const auto divisor = static_cast<unsigned>(GIF_ASPECT_DIVISOR);
    char decimal[16];  // at most 4.21875
    size_t length = 0;
    decimal[length++] = static_cast<char>('0' + ratio / divisor);
    unsigned fraction = ratio % divisor * (GIF_ASPECT_SCALE / divisor);
    if (fraction != 0) decimal[length++] = '.';
    for (unsigned digit = GIF_ASPECT_SCALE / 10; fraction != 0; digit /= 10) {
        decimal[length++] = static_cast<char>('0' + fraction / digit);
        fraction %= digit;
    }
    decimal[length] = '\0';
    std::snprintf(gif_stream.aspect_reason, sizeof gif_stream.aspect_reason, GIF_REASON_ASPECT_RATIO_FORMAT, decimal,
                  aspect);
    return gif_stream.aspect_reason;
}

// Reads one image from its descriptor to the end of its data. False when
// its data could not be read.
bool gif_read_image() {
    gif_image.left = gif_read_word();
    gif_image.top = gif_read_word();
    gif_image.width = gif_read_word();
    gif_image.height = gif_read_word();
    const auto flags = static_cast<uint8_t>(gif_read_byte());
    gif_image.interlaced = static_cast<uint16_t>(flags & GIF_FLAG_INTERLACED);
    gif_image.transparent = gif_stream.control_transparent;
    gif_image.transparent_index = gif_stream.control_transparent_index;
    gif_image.disposal = gif_stream.control_disposal;
    gif_stream.control_transparent = false;
    gif_stream.control_transparent_index = 0;
    gif_stream.control_disposal = 0;

    if (flags & GIF_FLAG_COLOUR_TABLE) {
        const int bits = (flags & GIF_FLAG_TABLE_BITS) + 1;
        gif_read_colour_table(bits);
        gif_stream.local_in_palette = true;
        gif_announce_table(table_count(bits));
    } else if (gif_stream.local_in_palette && gif_stream.global_count != 0) {
        // GIF89a scopes a local table to its own image: bring the global
        // table back for an image that has none.
        std::memcpy(gif_image.palette, gif_stream.global_palette, sizeof gif_stream.global_palette);
        gif_stream.local_in_palette = false;
        gif_announce_table(gif_stream.global_count);
    }

    gif_handlers.on_image_start();
    gif_input.block_left = 0;
    const int min_code_size = gif_read_byte();
    if (!lzw_decode_image(min_code_size)) return false;
    ++gif_outcome.images;
    gif_handlers.on_image_end();
    return true;
}

// A Graphic Control Extension after its label. Only a first sub-block of
// the size GIF89a gives is read; the rest, or all of one of another size,
// is passed over like any extension. Fields cut by the end of the file
// are not taken: no image follows them anyway.
void gif_read_graphic_control() {
    const int length = gif_read_byte();
    gif_input.block_left = length > 0 ? length : 0;
    if (length == GIF_GRAPHIC_CONTROL_SIZE) {
        int fields[GIF_GRAPHIC_CONTROL_SIZE];
        for (int& field : fields) field = gif_read_byte();
        gif_input.block_left = 0;
        if (fields[3] < 0) return;
        gif_stream.control_transparent = (fields[0] & GIF_FLAG_TRANSPARENT) != 0;
        gif_stream.control_transparent_index = gif_stream.control_transparent ? static_cast<uint8_t>(fields[3]) : 0;
        gif_stream.control_disposal = static_cast<uint8_t>((fields[0] >> GIF_DISPOSAL_SHIFT) & GIF_DISPOSAL_BITS);
    }
    if (length > 0) gif_skip_data_blocks();  // through the terminator
}

GifResult gif_read_stream() {
    const int first = gif_read_byte();
    if (first < 0) {
        gif_note_fault(gif_input.read_error != 0 ? GIF_REASON_CANNOT_BE_READ : GIF_REASON_EMPTY, 0);
        return GIF_NOT_GIF;
    }
    if (first != GIF_SIGNATURE_FIRST) {
        gif_note_fault(GIF_REASON_NOT_GIF, 0);
        return GIF_NOT_GIF;
    }
    for (int i = 0; i < GIF_SIGNATURE_REST; ++i) gif_read_byte();

    gif_image.screen_width = gif_read_word();
    gif_image.screen_height = gif_read_word();
    const auto flags = static_cast<uint8_t>(gif_read_byte());
    gif_image.background = static_cast<uint8_t>(gif_read_byte());
    const int aspect = gif_read_byte();
    const int global_bits = (flags & GIF_FLAG_TABLE_BITS) + 1;  // bits per pixel of the logical screen
    if (aspect < 0) {  // read as 0xFF, which is refused
        gif_note_fault(GIF_REASON_SCREEN_CUT, gif_input_position());
        return GIF_BAD_FORMAT;
    }
    if (aspect != 0 && aspect != GIF_ASPECT_SQUARE) {
        gif_fault_here(aspect_reason(aspect));
        return GIF_BAD_FORMAT;
    }

    if (flags & GIF_FLAG_COLOUR_TABLE) {
        gif_read_colour_table(global_bits);
        gif_stream.global_count = table_count(global_bits);
        std::memcpy(gif_stream.global_palette, gif_image.palette, sizeof gif_stream.global_palette);
        gif_announce_table(gif_stream.global_count);
    }

    for (;;) {
        switch (gif_read_byte()) {
            case -1:
                return GIF_OK;
            case GIF_TRAILER:
                gif_outcome.trailer = true;
                return GIF_OK;
            case GIF_IMAGE_INTRODUCER:
                if (!gif_read_image()) return GIF_BAD_FORMAT;
                if (gif_stream.stop_requested) return GIF_OK;
                break;
            case GIF_EXTENSION_INTRODUCER:
                if (gif_read_byte() == GIF_GRAPHIC_CONTROL_LABEL) {
                    gif_read_graphic_control();
                    break;
                }
                gif_input.block_left = 0;
                gif_skip_data_blocks();  // its sub-blocks, through the terminator
                break;
            default:
                gif_fault_here(GIF_REASON_NO_BLOCK);
                return GIF_BAD_FORMAT;
        }
    }
}

void gif_clear_state() {
    std::memset(&gif_image, 0, sizeof gif_image);
    std::memset(&gif_stream, 0, sizeof gif_stream);
    std::memset(&gif_outcome, 0, sizeof gif_outcome);
    lzw_clear_state();
}

GifResult gif_decode_input() {
    const GifResult result = gif_read_stream();
    if (gif_outcome.reason == nullptr) gif_outcome.offset = gif_input_position();
    gif_close_input();
    return result;
}

}  // namespace

void gif_stop_after_image() { gif_stream.stop_requested = true; }

GifResult gif_decode(const char* path) {
    gif_clear_state();
    if (!gif_open_input(path)) {
        gif_outcome.reason = GIF_REASON_CANNOT_BE_OPENED;
        gif_outcome.system_error = errno;
        return GIF_OPEN_FAILED;
    }
    return gif_decode_input();
}

GifResult gif_decode_descriptor(int descriptor) {
    gif_clear_state();
    gif_adopt_input(descriptor);
    return gif_decode_input();
}

void gif_reset() {
    gif_set_line_handler(nullptr);
    gif_set_palette_handler(nullptr);
    gif_set_error_handler(nullptr);
    gif_set_end_handler(nullptr);
    gif_set_start_handler(nullptr);
    // A decode clears these itself; they are cleared here too, so that
    // nothing of the last file (its pixels in the window, its descriptor)
    // outlives a reset.
    gif_clear_state();
    std::memset(&gif_input, 0, sizeof gif_input);
}
