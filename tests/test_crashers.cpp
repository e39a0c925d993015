// SPDX-License-Identifier: MIT
// Replays every input that ever crashed, hung or tripped a sanitizer in
// this program (tests/crashers/, each with a line in its README.md) through
// the decoder and through the whole conversion in every mode of the
// writer. Each must end in the documented outcome the README gives it.
#include <gtest/gtest.h>
#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "testkit/conversion_check.h"
#include "testkit/gif_recorder.h"
#include "testkit/modes.h"
#include "testkit/test_env.h"
#include "testkit/work_files.h"

namespace {

// The path hangs off the source directory the test kit reports, so the tests find the recorded
// inputs whatever directory they are started from.
std::string crashers_dir() { return testkit::source_dir() + "/tests/crashers"; }

// Table rows of README.md: | `file` | RESULT | note |
std::map<std::string, std::string> listed_crashers() {
    std::map<std::string, std::string> listed;
    // A README.md that cannot be opened gives no lines and so an empty map. The outcome test then
    // skips, while the pairing test still fails for each file present.
    std::ifstream readme(crashers_dir() + "/README.md");
    std::string line;
    while (std::getline(readme, line)) {
        if (line.rfind("| `", 0) != 0) continue;
        const size_t name_end = line.find('`', 3);
        // For "| `a.gif` | GIF_OK | note |", name_end is 8, result_start 11 and result_end 19,
        // which cuts out " GIF_OK " with its spaces. A row with no bar after the name wraps npos +
        // 1 to 0 and is listed with an empty result, which equals no result name.
        const size_t result_start = line.find('|', name_end) + 1;
        const size_t result_end = line.find('|', result_start);
        if (name_end == std::string::npos || result_end == std::string::npos) continue;
        std::string result = line.substr(result_start, result_end - result_start);
        result.erase(std::remove(result.begin(), result.end(), ' '), result.end());
        // A name listed twice keeps the result of its last row.
        listed[line.substr(3, name_end - 3)] = result;
    }
    return listed;
}

std::vector<std::string> files_present() {
    std::vector<std::string> files;
    // A directory that cannot be opened counts as empty, so each listed name is then reported
    // missing.
    if (DIR* dir = opendir(crashers_dir().c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != ".." && name != "README.md") files.push_back(name);
        }
        closedir(dir);
    }
    // readdir promises no order; sorting keeps the failure messages in the same order from run to
    // run.
    std::sort(files.begin(), files.end());
    return files;
}

const char* result_name(GifResult result) {
    switch (result) {
        case GIF_OK: return "GIF_OK";
        case GIF_OPEN_FAILED: return "GIF_OPEN_FAILED";
        case GIF_NOT_GIF: return "GIF_NOT_GIF";
        case GIF_BAD_FORMAT: return "GIF_BAD_FORMAT";
    }
    // Reached by a value outside the four cases; "?" then fails the comparison with the README's
    // result.
    return "?";
}

TEST(Crashers, EveryFileHasANoteAndEveryNoteAFile) {
    const auto listed = listed_crashers();
    const auto present = files_present();
    for (const auto& name : present) EXPECT_TRUE(listed.count(name)) << name << " has no line in README.md";
    for (const auto& [name, result] : listed)
        EXPECT_NE(std::find(present.begin(), present.end(), name), present.end()) << name << " is listed but missing";
}

TEST(Crashers, EachEndsInItsDocumentedOutcome) {
    const auto listed = listed_crashers();
    if (listed.empty()) GTEST_SKIP() << "no crashers recorded in " << crashers_dir() << "/README.md";
    const testkit::TempDir work;
    // One output path serves all inputs and modes in turn.
    const std::string output = work.file("CRASHER.EPS");
    for (const auto& [name, expected] : listed) {
        SCOPED_TRACE(name);
        const std::string input = crashers_dir() + "/" + name;
        const testkit::DecodeRun decoded = testkit::check_decode(input);
        EXPECT_EQ(decoded.problem, "");
        EXPECT_EQ(result_name(decoded.result), expected);
        for (const testkit::Mode& mode : testkit::every_mode()) {
            const testkit::ConversionOutcome converted = testkit::check_conversion(input, output, mode);
            EXPECT_EQ(converted.problem, "") << mode.name;
            // Compared with the decoder's own result, not the README's, so a wrong README row
            // fails once above and not again for each mode.
            EXPECT_EQ(converted.result, decoded.result) << mode.name;
        }
    }
}

}  // namespace
