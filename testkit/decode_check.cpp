// The decoder run with recording handlers that check each call and digest it.
#include "testkit/decode_check.h"

namespace robust {

namespace {

// Decodes one file through gif_decode with five handlers that write to a shared record: each call
// is counted, folded into a digest and held against the order and values it may have. check_decode
// clears the record, installs the handlers, decodes, then weighs the result code against the
// counts. The handlers take no context argument, so the record lives at file level and two runs
// must not overlap.
DecodeOutcome state;
bool in_image = false;

// Keeps the first problem, so that later ones that follow from it do not hide it.
void note(const std::string& what) {
    if (state.problem.empty()) state.problem = what;
}

// Values go in as they lie in memory, so digests of multi-byte fields depend on the machine's byte
// order.
void mix(const void* data, size_t size) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) state.digest = (state.digest ^ bytes[i]) * 0x100000001b3ull;
}

// A letter per kind of call keeps equal data seen by different handlers apart in the digest.
void mix_call(char call) { mix(&call, 1); }

void check_not_after_error(const char* call) {
    if (state.errors != 0) note(std::string(call) + " after on_error returned");
}

void record_palette(uint16_t count, const uint8_t (*palette)[3]) {
    check_not_after_error("on_palette");
    ++state.palettes;
    mix_call('P');
    mix(&count, sizeof count);
    // A count over 256 is reported below, and the table is then not read at all.
    if (count <= 256) mix(palette, 3u * count);
    // count & (count - 1) clears the lowest set bit: 8 & 7 is 0 and passes, 6 & 5 is 4 and is
    // reported.
    if (count < 2 || count > 256 || (count & (count - 1)) != 0) note("palette count " + std::to_string(count));
    if (palette != gif_image.palette) note("palette not handed over in gif_image.palette");
}

void record_start(uint16_t background) {
    check_not_after_error("on_image_start");
    if (in_image) note("on_image_start inside an image");
    in_image = true;
    ++state.starts;
    mix_call('S');
    // One array of 16-bit values, so no struct padding reaches the digest.
    const uint16_t fields[] = {background, gif_image.width, gif_image.height, gif_image.left, gif_image.top,
                               gif_image.interlaced};
    mix(fields, sizeof fields);
    if (background != gif_image.background) note("background argument differs from gif_image");
}

void record_line() {
    check_not_after_error("on_line");
    ++state.lines;
    mix_call('L');
    mix(&gif_image.row, sizeof gif_image.row);
    mix(gif_image.line, gif_image.width);
    if (!in_image) note("on_line outside an image");
    if (gif_image.width == 0 || gif_image.height == 0) note("on_line for an empty image");
    if (gif_image.row >= gif_image.height) note("on_line row " + std::to_string(gif_image.row) + " of " +
                                                std::to_string(gif_image.height));
    if (gif_image.column != gif_image.width) note("on_line with a partial line");
}

void record_end() {
    check_not_after_error("on_image_end");
    if (!in_image) note("on_image_end without on_image_start");
    in_image = false;
    ++state.ends;
    mix_call('E');
}

void record_error(const char* message) {
    if (state.errors != 0) note("on_error called twice");
    ++state.errors;
    mix_call('X');
    // The null test comes first because a string_view cannot be built from null; the second test
    // compares text, not addresses.
    if (message == nullptr || data_error_message != message) note("unexpected on_error text");
}

}  // namespace

DecodeOutcome check_decode(const std::string& path) {
    state = DecodeOutcome{};
    in_image = false;
    gif_set_line_handler(record_line);
    gif_set_palette_handler(record_palette);
    gif_set_error_handler(record_error);
    gif_set_end_handler(record_end);
    gif_set_start_handler(record_start);

    state.result = gif_decode(path.c_str());
    mix(&state.result, sizeof state.result);

    switch (state.result) {
        case GIF_OK:
            if (state.errors != 0) note("GIF_OK after on_error");
            if (state.starts != state.ends) note("GIF_OK with an image that did not end");
            break;
        case GIF_NOT_GIF:
            // The counts are added up, so one call of whatever kind is enough to report.
            if (state.palettes + state.starts + state.lines + state.ends + state.errors != 0)
                note("handlers called for a non-GIF");
            break;
        case GIF_BAD_FORMAT:
            // Either a stray block byte after whole images, or the data of
            // the last image could not be read.
            if (state.errors == 0 && state.starts != state.ends) note("GIF_BAD_FORMAT inside an image without on_error");
            // The image that failed has a start but no end: a failure in the second image gives
            // starts 2 and ends 1.
            if (state.errors != 0 && state.starts != state.ends + 1) note("on_error outside an image");
            break;
        default:
            note("unexpected result " + std::to_string(static_cast<int>(state.result)));
    }
    return state;
}

}  // namespace robust
