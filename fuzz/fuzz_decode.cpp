// SPDX-License-Identifier: MIT
// Fuzzes gif_decode alone: recording handlers, an on_error that returns.
#include "fuzz_main.h"

#include "testkit/gif_recorder.h"
#include "testkit/work_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = fuzz_support::work_dir() + "/input.gif";
    testkit::write_file(input, data, size);
    const testkit::DecodeRun outcome = testkit::check_decode(input);
    if (!outcome.problem.empty()) fuzz_support::fail("fuzz_decode", outcome.problem);
    // Nothing of this decode may carry over into the next one.
    if (testkit::check_decode(input).digest != outcome.digest)
        fuzz_support::fail("fuzz_decode", "the same file decoded twice gave different calls");
    return 0;
}
