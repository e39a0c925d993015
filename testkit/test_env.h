// SPDX-License-Identifier: MIT
// Helpers shared by the test programs: where things are, outside tools and
// running the tamsel binary as a process. The REQUIRE_ macros are for
// GoogleTest programs, which include gtest first.
#pragma once

#include <string>
#include <vector>

#include "testkit/run_result.h"

namespace testkit {

std::string binary_path();   // the tamsel executable under test
std::string source_dir();    // the project's root
std::string shared_dir();    // the data beside the project, TAMSEL_SHARED_DIR (may be absent)
std::string corpus_dir();    // the shared corpus of real GIFs (may be absent)

bool running_in_ci();                  // CI=true in the environment
bool tool_available(const std::string& name);  // on PATH
// The Debian package that installs an outside tool (debian-packages.txt lists them).
std::string debian_package_of(const std::string& tool);
bool corpus_available();

// Runs program with args in directory cwd, and waits. Standard input is
// the file input_path, or empty when none is named.
// A run longer than timeout_seconds is killed (signal SIGKILL is reported).
RunResult run_process(const std::string& program, const std::vector<std::string>& args,
                      const std::string& cwd, int timeout_seconds = 120, const std::string& input_path = "");

// Runs the tamsel binary.
RunResult run_tamsel(const std::vector<std::string>& args, const std::string& cwd,
                     int timeout_seconds = 120);
// Runs the tamsel binary with the file input_path as its standard input.
RunResult run_tamsel_reading(const std::string& input_path, const std::vector<std::string>& args,
                             const std::string& cwd);

// Runs a shell command line (sh -c) in cwd and returns its result.
RunResult run_shell(const std::string& command, const std::string& cwd = ".",
                    int timeout_seconds = 120);

// The files this process has open, for checks that nothing is left open.
size_t open_descriptor_count();

}  // namespace testkit

// Skips the test when an outside tool is missing; under CI=true, fails instead.
#define REQUIRE_TOOL(name)                                                              \
    do {                                                                                \
        if (!::testkit::tool_available(name)) {                                        \
            if (::testkit::running_in_ci()) FAIL() << "required tool missing: " << name; \
            GTEST_SKIP() << "skipped: " << name << " is not installed (Debian package "  \
                         << ::testkit::debian_package_of(name) << ")";                 \
        }                                                                               \
    } while (0)

// Skips the test when the shared corpus folder is absent; it is a data set
// that lives beside the project, not in it. Under CI=true, fails instead.
#define REQUIRE_CORPUS()                                                                  \
    do {                                                                                  \
        if (!::testkit::corpus_available()) {                                            \
            if (::testkit::running_in_ci())                                              \
                FAIL() << "required GIF corpus missing at " << ::testkit::corpus_dir();  \
            GTEST_SKIP() << "skipped: no GIF corpus at " << ::testkit::corpus_dir();     \
        }                                                                                 \
    } while (0)
