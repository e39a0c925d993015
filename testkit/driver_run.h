// SPDX-License-Identifier: MIT
// The program's driver run in this process, as a fresh process would run
// it: the decoder, the writer and the driver each put back by their own
// reset first, standard output and error captured.
#pragma once

#include <string>
#include <vector>

#include "testkit/process_outcome.h"
#include "testkit/run_result.h"

namespace testkit {

// Runs the driver on args (the words after the program's name) in the
// directory cwd. Standard input is the file input_path, or left as it is
// when none is named. signal is always 0. The writer's and the decoder's
// state stay as the run left them, for checks that read them.
RunResult run_driver(const std::vector<std::string>& args, const std::string& cwd,
                     const std::string& input_path = "");

// The banner and closing text, learnt from runs of the driver here.
const ProgramText& driver_program_text();

}  // namespace testkit
