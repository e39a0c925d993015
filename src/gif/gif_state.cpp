// SPDX-License-Identifier: MIT
// The published image record, the outcome record and the handlers with
// their defaults, which do nothing.

#include "gif_state.h"

#include "gif_input.h"
#include "gif_layout.h"

// At a page, as the decode loop's other records are (gif_layout.h).
alignas(GIF_PAGE_BYTES) GifImage gif_image;
GifOutcome gif_outcome;

void gif_note_fault(const char* reason, uint64_t offset) {
    gif_outcome.reason = reason;
    gif_outcome.offset = offset;
    gif_outcome.system_error = gif_input.read_error;
}

namespace {

void gif_default_line() {}
void gif_default_palette(uint16_t, const uint8_t (*)[3]) {}
void gif_default_error(const char*) {}
void gif_default_end() {}
void gif_default_start() {}

}  // namespace

GifHandlers gif_handlers = {gif_default_line, gif_default_palette, gif_default_error, gif_default_end,
                            gif_default_start};

void gif_set_line_handler(GifLineHandler handler) {
    gif_handlers.on_line = handler ? handler : gif_default_line;
}
void gif_set_palette_handler(GifPaletteHandler handler) {
    gif_handlers.on_palette = handler ? handler : gif_default_palette;
}
void gif_set_error_handler(GifErrorHandler handler) {
    gif_handlers.on_error = handler ? handler : gif_default_error;
}
void gif_set_end_handler(GifEndHandler handler) {
    gif_handlers.on_image_end = handler ? handler : gif_default_end;
}
void gif_set_start_handler(GifStartHandler handler) {
    gif_handlers.on_image_start = handler ? handler : gif_default_start;
}
