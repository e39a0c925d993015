// SPDX-License-Identifier: MIT
// Standard output (or another of the process's descriptors) sent to a file
// for a while, so that the program's messages can be checked and do not
// flood a fuzzing log.
#pragma once

#include <string>

namespace testkit {

// A file for captured console text, in a private directory that goes away
// when the process ends.
const std::string& console_capture_path();

// Captures standard output, or the descriptor given (2: standard error),
// into the file at path while it lives.
class StdoutCapture {
public:
    explicit StdoutCapture(std::string path, int descriptor = 1);
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    // Stops capturing and returns what was written.
    std::string finish();

private:
    void restore();
    std::string path_;
    int descriptor_;
    int saved_ = -1;
};

}  // namespace testkit
