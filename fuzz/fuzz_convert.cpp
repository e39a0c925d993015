// SPDX-License-Identifier: MIT
// Fuzzes the whole conversion of one GIF into an EPS file, preview on and
// off, with the writer's fatal stops and on_error returning.
#include "fuzz_main.h"

#include "testkit/conversion_check.h"
#include "testkit/work_files.h"

namespace {

// Larger images are decoded but not written: a writer pass over them costs
// milliseconds per run and only repeats the same code.
constexpr uint64_t FUZZ_MAX_WRITTEN_AREA = 1u << 18;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = fuzz_support::work_dir() + "/input.gif";
    const std::string output = fuzz_support::work_dir() + "/OUTPUT.EPS";
    testkit::write_file(input, data, size);
    for (const bool preview : {true, false}) {
        const testkit::ConversionOutcome outcome =
            testkit::check_conversion(input, output, preview, FUZZ_MAX_WRITTEN_AREA);
        if (!outcome.problem.empty())
            fuzz_support::fail("fuzz_convert", std::string(preview ? "preview on: " : "preview off: ") + outcome.problem);
    }
    return 0;
}
