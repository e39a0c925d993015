// SPDX-License-Identifier: MIT
// Reading a finished run of the program from its output and exit status.
#include "testkit/process_outcome.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace testkit {

namespace {

// Moves text past prefix only on a match and otherwise leaves it alone, so callers can try one
// alternative after another on the same view.
bool take_prefix(std::string_view& text, std::string_view prefix) {
    if (text.substr(0, prefix.size()) != prefix) return false;
    text.remove_prefix(prefix.size());
    return true;
}

// "Writing NAME with preview - basic image size: W x H\n" (or "without").
bool take_progress_line(std::string_view& text, ProgressLine& line) {
    // Works on a copy and assigns text only once the whole line has been accepted. The loop in
    // classify_run therefore stops with text still at the start of the ending.
    std::string_view rest = text;
    if (!take_prefix(rest, "Writing ")) return false;
    const size_t nl = rest.find('\n');
    if (nl == std::string_view::npos) return false;
    std::string_view body = rest.substr(0, nl);
    for (const bool preview : {true, false}) {
        const std::string marker = preview ? " with preview - basic image size: " : " without preview - basic image size: ";
        // Searched from the back because the name comes first and may itself contain these words.
        const size_t at = body.rfind(marker);
        if (at == std::string_view::npos) continue;
        unsigned width = 0, height = 0;
        char tail = 0;
        const std::string size_text(body.substr(at + marker.size()));
        // The %c is there to fail: with anything after the height sscanf returns 3 instead of 2.
        if (std::sscanf(size_text.c_str(), "%u x %u%c", &width, &height, &tail) != 2) return false;
        // sscanf tolerates signs, leading zeros and extra blanks. Printing the numbers again and
        // comparing rejects those, "007 x 5" for example.
        if (size_text != std::to_string(width) + " x " + std::to_string(height)) return false;
        line = {std::string(body.substr(0, at)), preview, width, height};
        text = rest.substr(nl + 1);
        return true;
    }
    return false;
}

}  // namespace

// Options already set are kept and joined with a colon: "detect_leaks=0" becomes
// "detect_leaks=0:allocator_may_return_null=1". If the variable mentions this option at all, with
// whatever value, it is left as it is.
void let_allocations_fail_under_asan() {
    const char* old = std::getenv("ASAN_OPTIONS");
    std::string options = old != nullptr ? old : "";
    if (options.find("allocator_may_return_null") != std::string::npos) return;
    if (!options.empty()) options += ':';
    options += "allocator_may_return_null=1";
    setenv("ASAN_OPTIONS", options.c_str(), 1);
}

ProgramText program_text_from(const std::string& no_arguments, const std::string& missing_file) {
    const std::string code = "Error code 1";
    const size_t at = missing_file.find(code);
    if (at == std::string::npos) return {};
    ProgramText text{missing_file.substr(0, at), missing_file.substr(at + code.size())};
    // The text on either side of "Error code 1" must add up to the output of the run without
    // arguments. If it does not, or the code is absent, both strings come back empty.
    if (text.banner + text.closing != no_arguments) return {};
    return text;
}

// How the default's line ends when its file holds less than the screen.
constexpr std::string_view FRAME_NOTE_END = "; --frame=1 draws the screen as viewers first show it";

std::string without_frame_notes(const std::string& errors) {
    std::string out;
    for (size_t at = 0; at < errors.size();) {
        // end is one past the newline, or the end of errors for a last line without one. Such an
        // unfinished line is kept, because a note has to end in a newline.
        size_t end = errors.find('\n', at);
        end = end == std::string::npos ? errors.size() : end + 1;
        const std::string_view line = std::string_view(errors).substr(at, end - at);
        const bool note = line.starts_with("tamsel: ") && line.ends_with('\n') &&
                          line.substr(0, line.size() - 1).ends_with(FRAME_NOTE_END);
        if (!note) out += line;
        at = end;
    }
    return out;
}

// The checks run from the outside in: signal, banner, progress lines, ending, exit status,
// standard error. The first that fails sets problem, and fields filled before it stay set.
RunOutcome classify_run(const std::string& output, const std::string& all_errors, int exit_status, int signal,
                        const ProgramText& program) {
    RunOutcome out;
    auto fail = [&](const std::string& what) {
        out.problem = what;
        return out;
    };
    if (signal != 0) return fail("killed by signal " + std::to_string(signal));
    std::string_view text = output;
    if (!take_prefix(text, program.banner)) return fail("output does not start with the banner");
    ProgressLine line;
    while (take_progress_line(text, line)) out.progress.push_back(line);

    // Status 1 holds for every ending but two: a conversion expects 0, and an error code expects
    // its own number.
    int expected_status = 1;
    if (text == program.closing) {
        out.ending = RunEnding::converted;
        expected_status = 0;
    } else if (take_prefix(text, "Error code ")) {
        out.ending = RunEnding::error_code;
        // What remains must be one digit from 1 to 3 and then exactly the closing text. The size
        // is compared first, so text[0] exists when it is read.
        if (text.size() != 1 + program.closing.size() || text[0] < '1' || text[0] > '3' ||
            text.substr(1) != program.closing)
            return fail("malformed Error code ending");
        out.error_code = text[0] - '0';
        expected_status = out.error_code;
    } else if (text == "\a\a\aFatal error - Error reading data.\n") {
        out.ending = RunEnding::fatal_data;
    } else if (text == "Error allocating memory\n") {
        out.ending = RunEnding::no_memory;
    } else if (take_prefix(text, "Error writing ") && text.size() > 1 && text.back() == '\n' &&
               text.find('\n') == text.size() - 1) {
        out.ending = RunEnding::write_failed;
        out.failed_name = std::string(text.substr(0, text.size() - 1));
    } else if (take_prefix(text, "Error creating ") && text.size() > 1 && text.back() == '\n' &&
               text.find('\n') == text.size() - 1) {
        out.ending = RunEnding::create_failed;
        out.failed_name = std::string(text.substr(0, text.size() - 1));
    } else {
        // A prefix that matched in a branch above has already been removed from text, so the
        // quoted part may begin after it. It is cut to 200 characters.
        return fail("undocumented ending: " + std::string(text.substr(0, 200)));
    }
    if (exit_status != expected_status)
        return fail("exit status " + std::to_string(exit_status) + ", expected " + std::to_string(expected_status));
    // Frame notes may accompany any ending, so they are taken out before standard error is judged.
    const std::string errors = without_frame_notes(all_errors);
    if (out.ending == RunEnding::converted) {
        if (!errors.empty()) return fail("standard error after a conversion: " + errors.substr(0, 200));
    } else {
        std::string_view reason = errors;
        // Requires "tamsel: ", at least one character and a newline found nowhere but at the end.
        // A second line of any kind fails the run.
        if (!take_prefix(reason, "tamsel: ") || reason.size() < 2 || reason.find('\n') != reason.size() - 1)
            return fail("not one reason line on standard error: " + errors.substr(0, 200));
        out.reason = std::string(reason.substr(0, reason.size() - 1));
    }
    // Writing and creating errors name the file of the image that failed.
    if ((out.ending == RunEnding::write_failed && (out.progress.empty() || out.progress.back().name != out.failed_name)))
        return fail("Error writing names a file that was not being written");
    return out;
}

}  // namespace testkit
