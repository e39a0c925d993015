// SPDX-License-Identifier: MIT
// The in-process conversion with returning stops, and the model of the writer's stops.
#include "testkit/conversion_check.h"

#include <unistd.h>

#include <cstring>
#include <vector>

#include "eps/eps.h"
#include "eps/packbits.h"
#include "testkit/eps_checks.h"
#include "testkit/gif_recorder.h"
#include "testkit/stdout_capture.h"
#include "testkit/work_files.h"

namespace testkit {

namespace {

enum class Phase { idle, start, lines, end };

// More than any prolog: a body within this of 4 GiB counts as too large.
constexpr uint64_t HUGE_BODY_MARGIN = 4096;
// Pictures up to this many pixels are kept, to compare a finished file's
// samples with; the shape of larger ones is checked alone.
constexpr uint64_t KEPT_PICTURE_MOST = uint64_t{1} << 24;

struct ConversionState {
    ConversionOutcome outcome;
    Phase phase = Phase::idle;
    uint64_t max_area = 0;
    bool skipping = false;          // the current image is too large to write here
    bool last_started = false;      // the last image reached the writer
    bool last_stopped_at_start = false;
    bool last_ended = false;        // its end handler ran and did not stop
    uint32_t last_width = 0, last_height = 0;
    // The last image's palette indices as its lines arrived, 0 where none
    // did, as the writer writes missing rows; empty when not kept.
    std::vector<uint8_t> picture;
    bool picture_kept = false;
    // Its samples are palette indices rather than grey levels: drawn in
    // colour (a file with a colour table, with /R) or masked (an image
    // with a transparent index, with /T).
    bool indexed = false;
    bool data_failed = false;
};

ConversionState state;

void note(const std::string& what) {
    if (state.outcome.problem.empty()) state.outcome.problem = what;
}

void on_stop(int status) {
    ++state.outcome.stops;
    if (status != 1) note("stop status " + std::to_string(status));
    const uint64_t area = static_cast<uint64_t>(gif_image.width) * gif_image.height;
    // A file near 4 GiB may stop an image: at its start when the store
    // cannot be had, at its end, before the body, when the binary header
    // could not describe the PostScript and the preview behind it. Nothing
    // else may fail in a private temporary directory, apart from the empty
    // store of an image of width or height 0. The margin also covers the
    // preview's header and directory.
    const uint64_t body = gif_image.height * (2 * static_cast<uint64_t>(gif_image.width) + 2);
    const uint64_t preview_rows =
        eps_options.preview ? gif_image.height * packbits_most_size((gif_image.width + 7u) / 8u) : 0;
    const bool huge = body + preview_rows + HUGE_BODY_MARGIN > UINT32_MAX;
    const std::string size = std::to_string(gif_image.width) + "x" + std::to_string(gif_image.height);
    if (state.phase == Phase::start) {
        state.last_stopped_at_start = true;
        if (area != 0 && !huge) note("stop at image start for a " + size + " image");
    } else if (!(huge && eps_options.preview)) {
        note("writer stopped while writing a " + size + " image");
    }
}

void on_start() {
    const uint64_t area = static_cast<uint64_t>(gif_image.width) * gif_image.height;
    state.skipping = state.max_area != 0 && area > state.max_area;
    if (state.skipping) {
        state.last_started = false;
        return;
    }
    ++state.outcome.images;
    state.last_started = true;
    state.last_stopped_at_start = false;
    state.last_ended = false;
    state.last_width = gif_image.width;
    state.last_height = gif_image.height;
    state.picture_kept = area <= KEPT_PICTURE_MOST;
    state.picture.assign(state.picture_kept ? area : 0, 0);
    state.indexed = (eps_options.colour && gif_image.palette_count != 0) ||
                    (eps_options.transparency && gif_image.transparent);
    state.phase = Phase::start;
    eps_start_handler();
    state.phase = Phase::lines;
}

void on_line() {
    if (state.skipping) return;
    if (state.picture_kept && gif_image.row < gif_image.height)
        std::memcpy(state.picture.data() + size_t{gif_image.row} * gif_image.width, gif_image.line, gif_image.width);
    eps_line_handler();
}

void on_end() {
    if (state.skipping) return;
    state.phase = Phase::end;
    const uint32_t stops_before = state.outcome.stops;
    eps_end_handler();
    // A stop at the end comes before the body: the prolog is all there is.
    state.last_ended = !state.last_stopped_at_start && state.outcome.stops == stops_before;
    state.phase = Phase::idle;
}

void on_error(const char* message) {
    state.data_failed = true;
    if (message == nullptr || DATA_ERROR_MESSAGE != message) note("unexpected on_error text");
}

// The writer's and the decoder's state as a run of the program starts:
// levels carry over between files, and runs here must repeat exactly.
void reset_program_state() {
    std::memset(grey_map, 0, sizeof grey_map);
    eps_options = EpsOptions{};
    output_name.clear();
    eps_set_stop_handler(nullptr);
    gif_set_line_handler(nullptr);
    gif_set_palette_handler(nullptr);
    gif_set_error_handler(nullptr);
    gif_set_end_handler(nullptr);
    gif_set_start_handler(nullptr);
}

}  // namespace

ConversionOutcome check_conversion(const std::string& input, const std::string& output, const EpsOptions& options,
                                   uint64_t max_area) {
    state = ConversionState{};
    state.max_area = max_area;
    reset_program_state();
    eps_options = options;
    output_name = output;
    ::unlink(output.c_str());
    eps_set_stop_handler(on_stop);
    gif_set_line_handler(on_line);
    gif_set_palette_handler(eps_palette_handler);
    gif_set_error_handler(on_error);
    gif_set_end_handler(on_end);
    gif_set_start_handler(on_start);

    {
        StdoutCapture capture(console_capture_path());
        state.outcome.result = gif_decode(input.c_str());
        eps_abandon_image();
        state.outcome.messages = capture.finish();
    }
    // The picture, as grey levels through the map the writer used, or as
    // its indices.
    std::vector<uint8_t> levels;
    if (state.last_ended && state.picture_kept) {
        levels.reserve(state.picture.size());
        for (const uint8_t index : state.picture) levels.push_back(state.indexed ? index : grey_map[index]);
    }
    reset_program_state();

    if (state.data_failed && state.outcome.result != GIF_BAD_FORMAT) note("on_error without GIF_BAD_FORMAT");
    if (const auto m = check_messages(state.outcome.messages, output); !m.empty()) note(m);

    if (state.last_started) {
        const std::string file = read_file(output);
        std::string verdict;
        if (state.last_ended)
            verdict = check_finished_file(file, options, state.last_width, state.last_height,
                                          state.picture_kept ? &levels : nullptr);
        else
            verdict = check_unfinished_file(file, options);
        if (!verdict.empty()) note(verdict);
    }
    return state.outcome;
}

}  // namespace testkit
