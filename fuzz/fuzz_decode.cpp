// SPDX-License-Identifier: MIT
// Fuzzes gif_decode alone: recording handlers, an on_error that returns.
#include "fuzz_main.h"

#include "testkit/gif_recorder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = fuzz_support::work_dir() + "/input.gif";
    if (!robust::write_bytes(input, data, size)) fuzz_support::fail("fuzz_decode", "cannot write " + input);
    const gif_test::DecodeRun outcome = gif_test::check_decode(input);
    if (!outcome.problem.empty()) fuzz_support::fail("fuzz_decode", outcome.problem);
    // Nothing of this decode may carry over into the next one.
    if (gif_test::check_decode(input).digest != outcome.digest)
        fuzz_support::fail("fuzz_decode", "the same file decoded twice gave different calls");
    return 0;
}
