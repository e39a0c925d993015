// SPDX-License-Identifier: MIT
// The harness entry point, and a main() that replays files through it when
// the harness is built without libFuzzer (TAMSEL_FUZZ_REPLAY).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "testkit/work_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fuzz_support {

// Reports a run that left the documented outcomes and ends with a crash,
// so libFuzzer keeps the input.
[[noreturn]] inline void fail(const char* harness, const std::string& problem) {
    std::fprintf(stderr, "%s: %s\n", harness, problem.c_str());
    std::abort();
}

// One folder per process, holding the input and the output files.
inline const std::string& work_dir() {
    static const testkit::TempDir dir;
    return dir.path();
}

}  // namespace fuzz_support

#ifdef TAMSEL_FUZZ_REPLAY
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE...\n", argv[0]);
        return 2;
    }
    for (int i = 1; i < argc; ++i) {
        const std::string bytes = testkit::read_file(argv[i]);
        std::fprintf(stderr, "%s: %zu bytes\n", argv[i], bytes.size());
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    std::fprintf(stderr, "replayed %d file(s), all in documented outcomes\n", argc - 1);
    return 0;
}
#endif
