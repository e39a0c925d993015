// SPDX-License-Identifier: MIT
// Recording decoder handlers: the check of each call against the contract,
// the digest, the log and the views of it.
#include "testkit/gif_recorder.h"

#include "testkit/gif_encoder.h"
#include "testkit/work_files.h"

namespace testkit {

namespace {

// The handlers get no context argument, so the decode under way lives in these variables, one at a
// time for the whole process. decode() resets them and registers the handlers; each handler then
// checks its call, counts it, mixes it into the digest and, with keep_log set, appends an event.
// Once gif_decode() is back, check_result() compares the counts with the result and the run is
// moved out to the caller. Two decodes at once would mix their calls.
DecodeRun run;
bool keep_log = false;
// Set by record_image_start() and cleared by record_image_end(). An error leaves it set, since no
// end follows, so decode() has to clear it before the next file.
bool in_image = false;
uint16_t last_palette_count = 0;  // of the last on_palette in this decode

// Keeps the first problem and drops later ones, which are often just its consequences.
void note(const std::string& what) {
    if (run.problem.empty()) run.problem = what;
}

// One FNV-1a step a byte: xor first, then multiply, wrapping modulo 2^64. Wider values go in as
// they lie in memory, so digests are comparable between machines of the same byte order and type
// sizes.
void mix(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) run.digest = (run.digest ^ bytes[i]) * 0x100000001b3ull;
}

// The letter mixed before a call's fields keeps the kinds apart, so two different calls with equal
// field bytes still change the digest differently.
void mix_call(char call) { mix(&call, 1); }

void check_not_after_error(const char* call) {
    if (run.errors != 0) note(std::string(call) + " after on_error returned");
}

GifEvent event_of(GifEventKind kind) {
    GifEvent event;
    event.kind = kind;
    return event;
}

// The caller vouches that the table has this many rows; nothing here bounds the read.
std::vector<Rgb> copy_palette(const uint8_t (*table)[3], size_t entries) {
    std::vector<Rgb> out(entries);
    for (size_t i = 0; i < entries; ++i) out[i] = {table[i][0], table[i][1], table[i][2]};
    return out;
}

void record_palette(uint16_t count, const uint8_t (*palette)[3]) {
    check_not_after_error("on_palette");
    if (in_image) note("on_palette inside an image");
    ++run.palettes;
    mix_call('P');
    mix(&count, sizeof count);
    // A larger count would read beyond the 256 entries of a table, so then the count alone is
    // mixed. A count of 4 mixes 12 bytes.
    if (count <= 256) mix(palette, 3u * count);
    // A power of two has a single bit set, so count & (count - 1) is 0: 4 & 3 gives 0, while 6 & 5
    // gives 4 and is noted.
    if (count < 2 || count > 256 || (count & (count - 1)) != 0) note("palette count " + std::to_string(count));
    if (palette != gif_image.palette) note("palette not handed over in gif_image.palette");
    if (gif_image.palette_count != count) note("palette_count differs from the count handed over");
    // Stored even when the count was noted as wrong, because record_image_start() compares against
    // what was announced.
    last_palette_count = count;
    if (!keep_log) return;
    GifEvent event = event_of(GifEventKind::palette);
    event.count = count;
    event.palette_is_gif_image = palette == gif_image.palette;
    event.colours = copy_palette(palette, count <= 256 ? count : 256);
    run.events.push_back(std::move(event));
}

void record_image_start() {
    check_not_after_error("on_image_start");
    if (in_image) note("on_image_start inside an image");
    in_image = true;
    ++run.starts;
    // Widened before multiplying: 65535 * 65535 is 4294836225, more than a 32-bit int holds. The
    // strict comparison keeps the first of several images of equal area.
    if (uint64_t{gif_image.width} * gif_image.height > uint64_t{run.largest_width} * run.largest_height) {
        run.largest_width = gif_image.width;
        run.largest_height = gif_image.height;
    }
    mix_call('S');
    // Gathered into one array of a single type, so no padding bytes reach the digest.
    const uint16_t fields[] = {gif_image.background, gif_image.width, gif_image.height, gif_image.left, gif_image.top,
                               gif_image.interlaced};
    mix(fields, sizeof fields);
    // -1 keeps "no transparent index" distinct from a transparent index of 0, in the digest as in
    // the log.
    const int transparent = gif_image.transparent ? gif_image.transparent_index : -1;
    mix(&transparent, sizeof transparent);
    if (!gif_image.transparent && gif_image.transparent_index != 0) note("a transparent index without the flag");
    // Before any on_palette in this decode the expected count is 0, as decode() sets it.
    if (gif_image.palette_count != last_palette_count) note("palette_count is not the last table's count");
    if (!keep_log) return;
    GifEvent event = event_of(GifEventKind::image_start);
    event.background = gif_image.background;
    event.width = gif_image.width;
    event.height = gif_image.height;
    event.left = gif_image.left;
    event.top = gif_image.top;
    event.interlaced = gif_image.interlaced;
    event.transparent = transparent;
    event.palette_in_force = copy_palette(gif_image.palette, 256);
    run.events.push_back(std::move(event));
}

void record_line() {
    check_not_after_error("on_line");
    ++run.lines;
    mix_call('L');
    mix(&gif_image.row, sizeof gif_image.row);
    // Reads width bytes whatever column says, so a partial line is digested together with what
    // lies beyond its last pixel.
    mix(gif_image.line, gif_image.width);
    if (!in_image) note("on_line outside an image");
    if (gif_image.width == 0 || gif_image.height == 0) note("on_line for an empty image");
    // Rows count from 0: an image of height 3 allows rows 0 to 2.
    if (gif_image.row >= gif_image.height)
        note("on_line row " + std::to_string(gif_image.row) + " of " + std::to_string(gif_image.height));
    if (gif_image.column != gif_image.width) note("on_line with a partial line");
    if (!keep_log) return;
    GifEvent event = event_of(GifEventKind::line);
    event.row = gif_image.row;
    event.pixels.assign(gif_image.line, gif_image.line + gif_image.width);
    run.events.push_back(std::move(event));
}

void record_image_end() {
    check_not_after_error("on_image_end");
    if (!in_image) note("on_image_end without on_image_start");
    // Cleared after the check above, so a second end in a row is noted.
    in_image = false;
    ++run.ends;
    mix_call('E');
    if (keep_log) run.events.push_back(event_of(GifEventKind::image_end));
}

void record_error(const char* message) {
    // Has its own wording instead of check_not_after_error(), and must come before the count goes
    // up, or the first error would be noted too.
    if (run.errors != 0) note("on_error called twice");
    ++run.errors;
    mix_call('X');
    // Null is tested first because comparing would build a string_view from the pointer. The
    // comparison is by text, not by address.
    if (message == nullptr || DATA_ERROR_MESSAGE != message) note("unexpected on_error text");
    if (!keep_log) return;
    GifEvent event = event_of(GifEventKind::error);
    event.message = message != nullptr ? message : "(null)";
    event.row = gif_image.row;
    event.column = gif_image.column;
    // A column beyond the widest line is not used as a length; the event then keeps the column but
    // no pixels.
    if (event.column <= GIF_MAX_WIDTH) event.pixels.assign(gif_image.line, gif_image.line + event.column);
    run.events.push_back(std::move(event));
}

// What the result says about the calls before it.
void check_result() {
    if ((run.result != GIF_OK || run.errors != 0) && run.reason == nullptr) note("a failure without a reason");
    if (run.result == GIF_OK && run.reason != nullptr) note("GIF_OK with a reason");
    switch (run.result) {
        case GIF_OK:
            if (run.errors != 0) note("GIF_OK after on_error");
            if (run.starts != run.ends) note("GIF_OK with an image that did not end");
            break;
        case GIF_NOT_GIF:
            // The counts are unsigned, so their sum is 0 when no handler was called at all.
            if (run.palettes + run.starts + run.lines + run.ends + run.errors != 0)
                note("handlers called for a non-GIF");
            break;
        case GIF_BAD_FORMAT:
            // Either a stray block byte after whole images, or the data of
            // the last image could not be read.
            if (run.errors == 0 && run.starts != run.ends) note("GIF_BAD_FORMAT inside an image without on_error");
            // An error leaves exactly one image open: if the third image fails, starts is 3 and
            // ends is 2.
            if (run.errors != 0 && run.starts != run.ends + 1) note("on_error outside an image");
            break;
        default:
            note("unexpected result " + std::to_string(static_cast<int>(run.result)));
    }
}

DecodeRun decode(const std::string& path, bool log) {
    // State and handlers must be in place before gif_decode(), which calls the handlers while it
    // runs.
    run = DecodeRun{};
    keep_log = log;
    in_image = false;
    last_palette_count = 0;
    gif_set_line_handler(record_line);
    gif_set_palette_handler(record_palette);
    gif_set_error_handler(record_error);
    gif_set_end_handler(record_image_end);
    gif_set_start_handler(record_image_start);

    run.result = gif_decode(path.c_str());
    run.reason = gif_outcome.reason;
    // Files with the same calls but different results get different digests.
    mix(&run.result, sizeof run.result);
    // Needs result and reason already stored in run.
    check_result();
    DecodeRun out = std::move(run);
    // Moving copies the plain counts and the digest but does not clear them, so a fresh value is
    // assigned.
    run = DecodeRun{};
    return out;
}

}  // namespace

DecodeRun decode_file(const std::string& path) { return decode(path, true); }

DecodeRun check_decode(const std::string& path) { return decode(path, false); }

DecodeRun decode_bytes(const std::vector<uint8_t>& bytes) {
    TempDir dir;
    const std::string path = dir.file("input.gif");
    write_file(path, bytes);
    // The run is complete before dir goes out of scope, so the file is still there while it is
    // decoded.
    return decode_file(path);
}

// Built from the log, so it is empty after check_decode(). A table of 4 and an image of two lines
// give "P4 S L0 L1 E", or "P4 S L L E" without rows.
std::string DecodeRun::trace(bool rows) const {
    std::string out;
    for (const GifEvent& event : events) {
        if (!out.empty()) out += ' ';
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on
        // "P" + std::to_string(...) in optimised builds.
        switch (event.kind) {
            case GifEventKind::palette:
                out += 'P';
                out += std::to_string(event.count);
                break;
            case GifEventKind::image_start: out += 'S'; break;
            case GifEventKind::line:
                out += 'L';
                if (rows) out += std::to_string(event.row);
                break;
            case GifEventKind::image_end: out += 'E'; break;
            case GifEventKind::error: out += 'X'; break;
        }
    }
    return out;
}

// Replays the log: a start opens an image, and lines and ends go to the image opened last. Those
// before the first start are dropped.
std::vector<DecodedImage> DecodeRun::images() const {
    std::vector<DecodedImage> out;
    for (const GifEvent& event : events) {
        if (event.kind == GifEventKind::image_start) {
            DecodedImage image;
            image.width = event.width;
            image.height = event.height;
            image.left = event.left;
            image.top = event.top;
            image.interlaced = event.interlaced;
            image.background = event.background;
            image.transparent = event.transparent;
            image.palette = event.palette_in_force;
            image.pixels.assign(size_t{event.width} * event.height, 0);
            out.push_back(std::move(image));
        } else if (!out.empty() && event.kind == GifEventKind::line) {
            DecodedImage& image = out.back();
            image.rows.push_back(event.row);
            // A row at or beyond the height stays listed in rows but has no place in pixels. Row 2
            // of an image 5 wide starts at offset 10.
            if (event.row < image.height)
                std::copy(event.pixels.begin(), event.pixels.end(),
                          image.pixels.begin() + static_cast<std::ptrdiff_t>(size_t{event.row} * image.width));
        } else if (!out.empty() && event.kind == GifEventKind::image_end) {
            out.back().ended = true;
        }
    }
    return out;
}

std::vector<uint32_t> DecodeRun::line_rows() const {
    std::vector<uint32_t> rows;
    for (const GifEvent& event : events)
        if (event.kind == GifEventKind::line) rows.push_back(event.row);
    return rows;
}

// Reads the counters and not the log, so it also works after check_decode().
size_t DecodeRun::count(GifEventKind kind) const {
    switch (kind) {
        case GifEventKind::palette: return palettes;
        case GifEventKind::image_start: return starts;
        case GifEventKind::line: return lines;
        case GifEventKind::image_end: return ends;
        case GifEventKind::error: return errors;
    }
    return 0;
}

}  // namespace testkit
