// SPDX-License-Identifier: MIT
// A --frame=N conversion judged by the decoder's account of the file.
#include "testkit/frame_check.h"

#include <unistd.h>

#include <algorithm>

#include "testkit/driver_run.h"
#include "testkit/eps_checks.h"
#include "testkit/gif_recorder.h"
#include "testkit/work_files.h"

namespace testkit {

namespace {

// The logical screen's width and height follow the six-byte signature.
constexpr size_t SCREEN_SIZE_OFFSET = 6;

// What the decoder finds up to the frame: how many images ended before
// any data error, and the screen the composer draws, which the first
// image widens as browsers do.
struct FrameAccount {
    uint32_t clean_images = 0;
    uint64_t width = 0, height = 0;
    // --frame=1 of a first image that covers the screen, its transparent
    // pixels unpainted or without any, streams as the default does: broken
    // data leaves its file as far as it got.
    bool streamed = false;
};

FrameAccount account_of(const std::string& input, const DecodeRun& decoded, const Mode& mode, uint32_t frame) {
    FrameAccount account;
    const std::string bytes = read_file(input);
    if (bytes.size() >= SCREEN_SIZE_OFFSET + 4) {
        const auto byte = [&bytes](size_t i) { return uint64_t{static_cast<uint8_t>(bytes[i])}; };
        account.width = byte(SCREEN_SIZE_OFFSET) | byte(SCREEN_SIZE_OFFSET + 1) << 8u;
        account.height = byte(SCREEN_SIZE_OFFSET + 2) | byte(SCREEN_SIZE_OFFSET + 3) << 8u;
    }
    bool first = true;
    for (const GifEvent& event : decoded.events) {
        if (event.kind == GifEventKind::error) break;
        if (event.kind == GifEventKind::image_end) ++account.clean_images;
        if (event.kind != GifEventKind::image_start || !first) continue;
        first = false;
        account.streamed = frame == 1 && event.left == 0 && event.top == 0 && event.width >= account.width &&
                           event.height >= account.height && event.width != 0 && event.height != 0 &&
                           (event.transparent < 0 || mode.options.transparency);
        account.width = std::max<uint64_t>(account.width, uint64_t{event.left} + event.width);
        account.height = std::max<uint64_t>(account.height, uint64_t{event.top} + event.height);
    }
    return account;
}

// A run that must have converted; "" when it did, into one picture of
// the screen.
std::string judge_converted(const RunOutcome& ended, const FrameAccount& account, const Mode& mode, bool written) {
    if (ended.ending != RunEnding::converted) return "not converted, though image N decoded";
    if (ended.progress.size() != 1) return "not one progress line for the screen";
    const ProgressLine& line = ended.progress.back();
    if (line.width != account.width || line.height != account.height)
        return "a picture of " + std::to_string(line.width) + "x" + std::to_string(line.height) + ", not of the screen";
    if (line.preview != mode_writes_preview(mode)) return "a progress line of the other preview setting";
    return written ? "" : "converted, and no file";
}

}  // namespace

ConversionOutcome check_frame_conversion(const std::string& input, const std::string& output, const Mode& mode,
                                         uint32_t frame, uint64_t max_area) {
    ConversionOutcome outcome;
    auto note = [&](const std::string& what) {
        if (outcome.problem.empty()) outcome.problem = what;
    };
    ::unlink(output.c_str());
    const DecodeRun decoded = decode_file(input);
    outcome.result = decoded.result;
    const FrameAccount account = account_of(input, decoded, mode, frame);
    const uint64_t largest = uint64_t{decoded.largest_width} * decoded.largest_height;
    if (max_area != 0 && (largest > max_area || account.width * account.height > max_area)) return outcome;

    std::vector<std::string> args = {"--frame=" + std::to_string(frame)};
    args.insert(args.end(), mode.switches.begin(), mode.switches.end());
    args.insert(args.end(), {"-o", output, input});
    const RunResult run = run_driver(args, ".");
    const RunOutcome ended = classify_run(run.output, run.errors, run.exit_status, run.signal, driver_program_text());
    outcome.status = run.exit_status;
    outcome.errors = run.errors;
    if (!ended.problem.empty()) {
        note(ended.problem);
        return outcome;
    }
    outcome.ending = ended.ending;
    outcome.images = static_cast<uint32_t>(ended.progress.size());
    const bool written = file_exists(output);

    if (account.clean_images >= frame) {
        // The N-th image ended: later damage is never read.
        note(judge_converted(ended, account, mode, written));
        return outcome;
    }
    const bool streamed_as_far_as_it_got = account.streamed && ended.ending == RunEnding::fatal_data;
    if ((!ended.progress.empty() || written) && !streamed_as_far_as_it_got)
        note("a file written, though image N never ended");
    if (decoded.result == GIF_OK && decoded.errors == 0 && decoded.ends != 0) {
        // Fewer images than N: the reason names how many.
        const std::string held = ", but the GIF holds " + std::to_string(decoded.ends) +
                                 (decoded.ends == 1 ? " image" : " images");
        if (ended.ending != RunEnding::error_code || ended.reason.find(held) == std::string::npos)
            note("no reason naming the " + std::to_string(decoded.ends) + " images held");
        return outcome;
    }
    // Damage, or no image at all, before the N-th image ended: as the decoder says.
    if (decoded.errors != 0) {
        if (ended.ending != RunEnding::fatal_data) note("no fatal data error for damaged image data");
    } else if (ended.ending != RunEnding::error_code) {
        note("no Error code for a file the decoder fails");
    } else if (ended.error_code != decoded.result && !(decoded.result == GIF_OK && decoded.ends == 0)) {
        note("an Error code other than the decoder's result");
    }
    return outcome;
}

}  // namespace testkit
