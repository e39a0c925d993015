// SPDX-License-Identifier: MIT
// How a run of a program, or of the driver in this process, ended.
#pragma once

#include <string>

namespace testkit {

struct RunResult {
    int exit_status = -1;  // exit status, or -1 if killed by a signal
    int signal = 0;        // the signal that ended it, or 0
    std::string output;    // everything written to standard output
    std::string errors;    // everything written to standard error
};

}  // namespace testkit
