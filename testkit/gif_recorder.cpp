// Recording decoder handlers and the views of their log.
#include "testkit/gif_recorder.h"

#include "testkit/gif_encoder.h"
#include "testkit/test_env.h"

namespace gif_test {

namespace {

std::vector<GifEvent> events;

GifEvent event_of(GifEventKind kind) {
    GifEvent event;
    event.kind = kind;
    return event;
}

std::vector<Rgb> copy_palette(const uint8_t (*table)[3], size_t entries) {
    std::vector<Rgb> out(entries);
    for (size_t i = 0; i < entries; ++i) out[i] = {table[i][0], table[i][1], table[i][2]};
    return out;
}

void record_line() {
    GifEvent event = event_of(GifEventKind::line);
    event.row = gif_image.row;
    event.pixels.assign(gif_image.line, gif_image.line + gif_image.width);
    events.push_back(std::move(event));
}

void record_palette(uint16_t count, const uint8_t (*palette)[3]) {
    GifEvent event = event_of(GifEventKind::palette);
    event.count = count;
    event.palette_is_gif_image = palette == gif_image.palette;
    event.colours = copy_palette(palette, count <= 256 ? count : 256);
    events.push_back(std::move(event));
}

void record_error(const char* message) {
    GifEvent event = event_of(GifEventKind::error);
    event.message = message != nullptr ? message : "(null)";
    event.row = gif_image.row;
    event.column = gif_image.column;
    events.push_back(std::move(event));
}

void record_image_end() { events.push_back(event_of(GifEventKind::image_end)); }

void record_image_start(uint16_t background) {
    GifEvent event = event_of(GifEventKind::image_start);
    event.background = background;
    event.width = gif_image.width;
    event.height = gif_image.height;
    event.left = gif_image.left;
    event.top = gif_image.top;
    event.interlaced = gif_image.interlaced;
    event.palette_in_force = copy_palette(gif_image.palette, 256);
    events.push_back(std::move(event));
}

// Registers the recording handlers and empties the log.
void install_recorder() {
    events.clear();
    gif_set_line_handler(record_line);
    gif_set_palette_handler(record_palette);
    gif_set_error_handler(record_error);
    gif_set_end_handler(record_image_end);
    gif_set_start_handler(record_image_start);
}

}  // namespace

DecodeRun decode_file(const std::string& path) {
    install_recorder();
    DecodeRun run;
    run.result = gif_decode(path.c_str());
    run.events = std::move(events);
    events.clear();
    return run;
}

DecodeRun decode_bytes(const std::vector<uint8_t>& bytes) {
    test_env::TempDir dir;
    const std::string path = dir.file("input.gif");
    write_file(path, bytes);
    return decode_file(path);
}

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
            image.palette = event.palette_in_force;
            image.pixels.assign(size_t{event.width} * event.height, 0);
            out.push_back(std::move(image));
        } else if (!out.empty() && event.kind == GifEventKind::line) {
            DecodedImage& image = out.back();
            image.rows.push_back(event.row);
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

size_t DecodeRun::count(GifEventKind kind) const {
    size_t n = 0;
    for (const GifEvent& event : events) n += event.kind == kind ? 1 : 0;
    return n;
}

}  // namespace gif_test
