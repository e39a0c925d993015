// SPDX-License-Identifier: MIT
// A conversion through the driver, judged against the decoder's account of
// the file and the model of the writer's stops.
#include "testkit/conversion_check.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "eps/eps.h"
#include "eps/packbits.h"
#include "testkit/driver_run.h"
#include "testkit/eps_checks.h"
#include "testkit/gif_recorder.h"
#include "testkit/work_files.h"

namespace testkit {

namespace {

// More than any prolog: a body within this of 4 GiB counts as too large.
constexpr uint64_t HUGE_BODY_MARGIN = 4096;
// Pictures up to this many pixels are compared with a finished file's
// samples; the shape of larger ones is checked alone.
constexpr uint64_t KEPT_PICTURE_MOST = uint64_t{1} << 24;

constexpr char FATAL_DATA_LINE[] = "\a\a\aFatal error - Error reading data.\n";

// A file near 4 GiB may stop an image: at its start when the store cannot
// be had, at its end, before the body, when the binary header could not
// describe the PostScript and the preview behind it. The margin also
// covers the preview's header and directory.
bool huge(const ProgressLine& image) {
    const uint64_t body = image.height * (2 * static_cast<uint64_t>(image.width) + 2);
    const uint64_t preview_rows = image.preview ? image.height * packbits_most_size((image.width + 7u) / 8u) : 0;
    return body + preview_rows + HUGE_BODY_MARGIN > UINT32_MAX;
}

// Whether the stop that ended the run is one the writer may make in a
// private temporary directory; "" when it may.
std::string judge_stop(const RunOutcome& run) {
    if (run.ending == RunEnding::create_failed) return "the output could not be created";
    const ProgressLine& image = run.progress.back();
    const uint64_t area = uint64_t{image.width} * image.height;
    const std::string size = std::to_string(image.width) + "x" + std::to_string(image.height);
    if (run.ending == RunEnding::no_memory) return area == 0 || huge(image) ? "" : "no memory for a " + size + " image";
    return huge(image) && image.preview ? "" : "writer stopped while writing a " + size + " image";
}

// Whether the run's ending is the one the decoder's account of the file
// calls for; "" when it is.
std::string judge_ending(const RunOutcome& run, const DecodeRun& decoded) {
    const bool all_written = run.progress.size() == decoded.starts;
    switch (run.ending) {
        case RunEnding::converted:
            if (decoded.result != GIF_OK || decoded.ends == 0) return "converted a file the decoder fails or finds empty";
            return all_written ? "" : "converted without writing every image";
        case RunEnding::error_code:
            if (decoded.errors != 0) return "an Error code after broken image data";
            if (run.error_code == GIF_BAD_FORMAT && decoded.result == GIF_OK && decoded.ends == 0) return "";
            if (run.error_code != decoded.result) return "an Error code other than the decoder's result";
            return all_written ? "" : "an image before the failure was not written";
        case RunEnding::fatal_data:
            if (decoded.errors == 0 || decoded.result != GIF_BAD_FORMAT) return "a fatal data error the decoder did not find";
            return all_written ? "" : "an image before the fatal error was not written";
        case RunEnding::no_memory:
        case RunEnding::write_failed:
        case RunEnding::create_failed:
            return run.progress.size() <= decoded.starts ? "" : "more images written than the file holds";
    }
    return "unknown ending";
}

// The writer's lines: the console without the banner and the driver's ending.
std::string writer_lines(const std::string& output, const RunOutcome& run) {
    const ProgramText& program = driver_program_text();
    std::string text = output.substr(std::min(output.size(), program.banner.size()));
    size_t tail = 0;
    if (run.ending == RunEnding::converted) tail = program.closing.size();
    if (run.ending == RunEnding::error_code) tail = program.closing.size() + std::strlen("Error code N");
    if (run.ending == RunEnding::fatal_data) tail = std::strlen(FATAL_DATA_LINE);
    text.resize(text.size() - std::min(text.size(), tail));
    return text;
}

// The last image's picture, as grey levels through the map the writer
// used, or as its indices where the writer writes those, with the colours
// those indices look up.
struct Picture {
    std::vector<uint8_t> samples;
    PictureColours colours;
};

Picture last_picture(const std::string& input, const EpsOptions& options, const uint8_t (&levels)[256]) {
    const DecodeRun run = decode_file(input);
    const std::vector<DecodedImage> images = run.images();
    if (images.empty()) return {};
    // Whether the file had a colour table when the last image started, and
    // the most entries of any table it had read by then.
    size_t last_start = 0;
    for (size_t i = 0; i < run.events.size(); ++i)
        if (run.events[i].kind == GifEventKind::image_start) last_start = i;
    bool had_table = false;
    uint32_t most_entries = 0;
    for (size_t i = 0; i < last_start; ++i) {
        if (run.events[i].kind != GifEventKind::palette) continue;
        had_table = true;
        most_entries = std::max<uint32_t>(most_entries, run.events[i].count);
    }
    const DecodedImage& image = images.back();
    Picture picture;
    const bool colour = options.colour && had_table;
    const bool masked = options.transparency && image.transparent >= 0;
    PictureColours& colours = picture.colours;
    colours.indexed = colour || masked;
    colours.masked = masked ? image.transparent : -1;
    if (colour) {
        colours.bytes_per_entry = 3;
        for (const Rgb& entry : image.palette) colours.lookup.insert(colours.lookup.end(), entry.begin(), entry.end());
    } else if (masked) {
        // Indices past every table the file has read are black, whatever
        // the map holds there.
        const uint32_t known = most_entries != 0 ? std::min<uint32_t>(most_entries, 256) : 256;
        for (uint32_t i = 0; i < 256; ++i) colours.lookup.push_back(i < known ? levels[i] : 0);
    }
    picture.samples.reserve(image.pixels.size());
    for (const uint8_t index : image.pixels) picture.samples.push_back(colours.indexed ? index : levels[index]);
    return picture;
}

}  // namespace

ConversionOutcome check_conversion(const std::string& input, const std::string& output, const Mode& mode,
                                   uint64_t max_area) {
    ConversionOutcome outcome;
    auto note = [&](const std::string& what) {
        if (outcome.problem.empty()) outcome.problem = what;
    };
    ::unlink(output.c_str());
    const DecodeRun decoded = check_decode(input);
    outcome.result = decoded.result;
    const uint64_t largest = uint64_t{decoded.largest_width} * decoded.largest_height;
    if (max_area != 0 && largest > max_area) return outcome;

    std::vector<std::string> args = mode.switches;
    args.insert(args.end(), {"-o", output, input});
    const RunResult run = run_driver(args, ".");
    uint8_t levels[256];
    std::memcpy(levels, grey_map, sizeof levels);

    const RunOutcome ended = classify_run(run.output, run.errors, run.exit_status, run.signal, driver_program_text());
    outcome.status = run.exit_status;
    outcome.errors = run.errors;
    if (!ended.problem.empty()) {
        note(ended.problem);
        return outcome;
    }
    outcome.ending = ended.ending;
    outcome.images = static_cast<uint32_t>(ended.progress.size());
    const bool stopped = ended.ending == RunEnding::no_memory || ended.ending == RunEnding::write_failed ||
                         ended.ending == RunEnding::create_failed;
    outcome.stops = stopped ? 1 : 0;
    outcome.messages = writer_lines(run.output, ended);
    if (const auto m = check_messages(outcome.messages, output); !m.empty()) note(m);
    for (const ProgressLine& line : ended.progress)
        if (line.preview != mode_writes_preview(mode)) note("a progress line of the other preview setting");
    if (const auto e = judge_ending(ended, decoded); !e.empty()) note(e);
    if (stopped)
        if (const auto s = judge_stop(ended); !s.empty()) note(s);

    if (ended.progress.empty()) return outcome;
    const std::string file = read_file(output);
    const ProgressLine& last = ended.progress.back();
    std::string verdict;
    if (ended.ending == RunEnding::converted || ended.ending == RunEnding::error_code) {
        const bool kept = uint64_t{last.width} * last.height <= KEPT_PICTURE_MOST;
        const Picture picture = kept ? last_picture(input, mode.options, levels) : Picture{};
        verdict = check_finished_file(file, mode.options, last.width, last.height, kept ? &picture.samples : nullptr,
                                      kept ? &picture.colours : nullptr);
    } else {
        verdict = check_unfinished_file(file, mode.options);
    }
    if (!verdict.empty()) note(verdict);
    return outcome;
}

}  // namespace testkit
