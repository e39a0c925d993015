// SPDX-License-Identifier: MIT
// The documented ways a run of the tamsel program ends, read back from its
// standard output and exit status. The banner and the closing text are not
// copied here: the caller learns them from the program itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testkit {

enum class RunEnding {
    converted,       // closing text, status 0
    error_code,      // "Error code N" (1..3) and the closing text, status N
    fatal_data,      // "\a\a\aFatal error - Error reading data.\n", status 1
    no_memory,       // "Error allocating memory\n", status 1
    write_failed,    // "Error writing NAME\n", status 1
    create_failed,   // "Error creating NAME\n", status 1
};

struct ProgressLine {
    std::string name;
    bool preview = false;
    uint32_t width = 0, height = 0;
};

struct RunOutcome {
    RunEnding ending = RunEnding::converted;
    int error_code = 0;                  // for RunEnding::error_code
    std::string failed_name;             // for write_failed / create_failed
    std::vector<ProgressLine> progress;  // the "Writing ..." lines in order
    std::string reason;                  // standard error's "tamsel: NAME: reason" line, without "tamsel: "
    std::string problem;                 // empty: a documented ending
};

struct ProgramText {
    std::string banner;
    std::string closing;
};

// Under AddressSanitizer a failed allocation ends the process with a
// report, unless told to return null as the C library does; the program's
// answer to that is "Error allocating memory". Child processes inherit it.
void let_allocations_fail_under_asan();

// The banner and closing text, from the output of a run without arguments
// and of a run whose one file is missing ("Error code 1" between them).
ProgramText program_text_from(const std::string& no_arguments, const std::string& missing_file);

// Reads a finished run from its standard output and error. signal is the
// signal that killed it, or 0. A run that converted leaves standard error
// empty, save for the lines that say a file holds less than the GIF's
// screen; every other ending leaves one reason line after those and
// nothing else (a sanitizer's report, say).
// Standard error without the lines that say a converted file holds less
// than the GIF's screen.
std::string without_frame_notes(const std::string& errors);

RunOutcome classify_run(const std::string& output, const std::string& errors, int exit_status, int signal,
                        const ProgramText& program);

}  // namespace testkit
