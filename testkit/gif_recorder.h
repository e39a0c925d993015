// Recording handlers for the GIF decoder: every call the decoder makes is
// logged, in order, with copies of what the handler could see at that
// moment. Tests decode a file (or bytes) and then inspect the log.
//
//   auto run = gif_test::decode_bytes(bytes);
//   EXPECT_EQ(run.result, GIF_OK);
//   EXPECT_EQ(run.trace(), "P4 S L L E");
//   auto images = run.images();   // pixels placed by display row
//
// The recording on_error returns, as the decoder's default handler does, so
// decoding goes on to its documented stop (GIF_BAD_FORMAT, no on_image_end).
// decode_bytes()/decode_file() install the recorder themselves; the handlers
// stay registered afterwards (the decoder never resets them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "gif/gif.h"
#include "testkit/colour.h"

namespace gif_test {

enum class GifEventKind { palette, image_start, line, image_end, error };

struct GifEvent {
    GifEventKind kind = GifEventKind::line;
    // palette: the entry count and a copy of those entries; whether the
    // address handed over was gif_image.palette.
    uint16_t count = 0;
    std::vector<Rgb> colours;
    bool palette_is_gif_image = false;
    // image_start: the background argument and the descriptor fields, plus
    // the whole 256-entry table in gif_image.palette at that moment.
    uint16_t background = 0;
    uint16_t width = 0, height = 0, left = 0, top = 0, interlaced = 0;
    std::vector<Rgb> palette_in_force;
    // line: gif_image.row and the first width bytes of gif_image.line.
    uint32_t row = 0;
    std::vector<uint8_t> pixels;
    // error: the message, and gif_image.row (above) and column as on_error saw them.
    std::string message;
    uint32_t column = 0;
};

// One image as the handlers saw it, rows placed by their display row.
struct DecodedImage {
    uint16_t width = 0, height = 0, left = 0, top = 0, interlaced = 0;
    uint16_t background = 0;
    std::vector<Rgb> palette;          // the 256 entries in force at image start
    // width*height, rows top first; 0 where no line came. A later line for
    // the same row (data beyond the last row) replaces the earlier one.
    std::vector<uint8_t> pixels;
    std::vector<uint32_t> rows;        // display rows in the order on_line gave them
    bool ended = false;                // on_image_end was called
};

struct DecodeRun {
    GifResult result = GIF_OK;
    std::vector<GifEvent> events;

    // Compact call log, one word per call separated by spaces:
    // "P<count>" palette, "S" image start, "L<row>" line, "E" image end,
    // "X" error. With rows=false lines are plain "L".
    std::string trace(bool rows = true) const;
    std::vector<DecodedImage> images() const;
    std::vector<uint32_t> line_rows() const;  // rows of every line, all images
    size_t count(GifEventKind kind) const;
};

// Installs the recorder, runs gif_decode on the file and returns the result
// with the log.
DecodeRun decode_file(const std::string& path);
// Same, for bytes written to a temporary file first.
DecodeRun decode_bytes(const std::vector<uint8_t>& bytes);

}  // namespace gif_test
