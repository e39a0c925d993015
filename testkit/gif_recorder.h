// SPDX-License-Identifier: MIT
// Recording handlers for the GIF decoder, and the one check of the handler
// contract in gif.h. Every call the decoder makes is checked as it comes
// (the first break of the contract is kept in problem), counted and mixed
// into a digest; decode_file() and decode_bytes() also log each call, in
// order, with copies of what the handler could see at that moment.
//
//   auto run = testkit::decode_bytes(bytes);
//   EXPECT_EQ(run.problem, "");
//   EXPECT_EQ(run.result, GIF_OK);
//   EXPECT_EQ(run.trace(), "P4 S L L E");
//   auto images = run.images();   // pixels placed by display row
//
// check_decode() keeps no log, so that sweeps and fuzzing stay small
// whatever size the data declares.
//
// The recording on_error returns, as the decoder's default handler does, so
// decoding goes on to its documented stop (GIF_BAD_FORMAT, no on_image_end).
// The recorder installs itself; its handlers stay registered afterwards
// (the decoder never resets them).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gif/gif.h"
#include "testkit/colour.h"

namespace testkit {

// The only text on_error may pass.
inline constexpr std::string_view DATA_ERROR_MESSAGE = GIF_DATA_ERROR_MESSAGE;

enum class GifEventKind { palette, image_start, line, image_end, error };

struct GifEvent {
    GifEventKind kind = GifEventKind::line;
    // palette: the entry count and a copy of those entries; whether the
    // address handed over was gif_image.palette.
    uint16_t count = 0;
    std::vector<Rgb> colours;
    bool palette_is_gif_image = false;
    // image_start: gif_image.background and the descriptor fields, plus
    // the whole 256-entry table in gif_image.palette at that moment.
    uint16_t background = 0;
    uint16_t width = 0, height = 0, left = 0, top = 0, interlaced = 0;
    int transparent = -1;  // gif_image.transparent_index, or -1 without a transparent index
    std::vector<Rgb> palette_in_force;
    // line: gif_image.row and the first width bytes of gif_image.line.
    uint32_t row = 0;
    std::vector<uint8_t> pixels;
    // error: the message, and gif_image.row (above) and column as on_error
    // saw them; pixels holds the first column bytes of gif_image.line.
    std::string message;
    uint32_t column = 0;
};

// One image as the handlers saw it, rows placed by their display row.
struct DecodedImage {
    uint16_t width = 0, height = 0, left = 0, top = 0, interlaced = 0;
    uint16_t background = 0;
    int transparent = -1;              // the transparent index, or -1 for none
    std::vector<Rgb> palette;          // the 256 entries in force at image start
    // width*height, rows top first; 0 where no line came. A later line for
    // the same row (data beyond the last row) replaces the earlier one.
    std::vector<uint8_t> pixels;
    std::vector<uint32_t> rows;        // display rows in the order on_line gave them
    bool ended = false;                // on_image_end was called
};

struct DecodeRun {
    GifResult result = GIF_OK;
    std::vector<GifEvent> events;  // the log; empty after check_decode()
    // Calls of each kind, logged or not.
    uint32_t palettes = 0, starts = 0, lines = 0, ends = 0, errors = 0;
    // The size of the image of most pixels that reached on_image_start.
    uint16_t largest_width = 0, largest_height = 0;
    // FNV-1a over every call and what it saw (tables, descriptors, rows,
    // pixels) and the result: the same file must always give the same calls.
    uint64_t digest = 0xcbf29ce484222325ull;
    std::string problem;  // empty: every call kept the contract
    // gif_outcome.reason after the call: null, or one of the GIF_REASON_
    // constants, so tests compare the pointer itself; for a refused aspect
    // byte, the decoder's own text, kept until the next decode.
    const char* reason = nullptr;

    // Compact call log, one word per call separated by spaces:
    // "P<count>" palette, "S" image start, "L<row>" line, "E" image end,
    // "X" error. With rows=false lines are plain "L".
    std::string trace(bool rows = true) const;
    std::vector<DecodedImage> images() const;
    std::vector<uint32_t> line_rows() const;  // rows of every line, all images
    size_t count(GifEventKind kind) const;    // from the counts, logged or not
};

// Installs the recorder, runs gif_decode on the file and returns the result
// with the log.
DecodeRun decode_file(const std::string& path);
// Same, for bytes written to a temporary file first.
DecodeRun decode_bytes(const std::vector<uint8_t>& bytes);
// The file decoded with every call checked, counted and digested, no log kept.
DecodeRun check_decode(const std::string& path);

}  // namespace testkit
