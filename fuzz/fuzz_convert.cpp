// SPDX-License-Identifier: MIT
// Fuzzes the whole conversion of one GIF into an EPS or a PDF file by the
// program's driver, run in this process. The first byte of the input
// picks the writer's mode, every combination of its options (preview or
// not, the hex, LZW or Flate body, grey or /R /T; a PDF, grey or /R /T):
// its value modulo the number of modes, in the order of testkit::every_mode().
// The rest is the GIF; an empty input is an empty GIF in the first mode.
#include "fuzz_main.h"

#include "testkit/conversion_check.h"
#include "testkit/modes.h"
#include "testkit/work_files.h"

namespace {

// A file with a larger image is decoded and not converted: a writer pass
// over it costs milliseconds per run and only repeats the same code.
constexpr uint64_t FUZZ_MAX_WRITTEN_AREA = 1u << 18;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = fuzz_support::work_dir() + "/input.gif";
    const testkit::Mode& mode = testkit::mode_of_byte(size > 0 ? data[0] : 0);
    const std::string output = fuzz_support::work_dir() + "/OUTPUT." + eps_file_extension(mode.options);
    testkit::write_file(input, size > 0 ? data + 1 : data, size > 0 ? size - 1 : 0);
    const testkit::ConversionOutcome outcome =
        testkit::check_conversion(input, output, mode, FUZZ_MAX_WRITTEN_AREA);
    if (!outcome.problem.empty()) fuzz_support::fail("fuzz_convert", mode.name + ": " + outcome.problem);
    return 0;
}
