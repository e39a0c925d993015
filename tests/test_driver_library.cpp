// SPDX-License-Identifier: MIT
// The driver as a library, run in this process: each failure ends as the
// program's own run does, and a conversion after it gives the bytes of a
// fresh process, since the decoder, the writer and the driver each put
// their own state back.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testkit/driver_run.h"
#include "testkit/gif_encoder.h"
#include "testkit/modes.h"
#include "testkit/test_env.h"
#include "testkit/work_files.h"

namespace {

namespace fs = std::filesystem;
using testkit::Frame;
using testkit::Gif;

// Every file under root, by its path below root.
std::map<std::string, std::string> files_under(const std::string& root) {
    std::map<std::string, std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!entry.is_directory()) found[fs::relative(entry.path(), root).string()] = testkit::read_file(entry.path());
    return found;
}

// A GIF of 256 colours whose image data ends after a few rows, without
// its end code: on_error comes inside the image, with its file open and
// every level of the grey map set.
Gif broken_gif() {
    Gif gif;
    gif.global_palette = testkit::random_palette(256, 7);
    Frame frame = testkit::random_frame(40, 30, 256, 11);
    frame.pixels.resize(40 * 8);
    frame.lzw.end_code = false;
    frame.lzw.terminator = false;
    gif.frames = {frame};
    gif.trailer = false;
    return gif;
}

Gif zero_wide_gif() {
    Gif gif;
    gif.global_palette = testkit::random_palette(256, 3);
    gif.screen_width = gif.screen_height = 4;
    gif.frames = {testkit::make_frame(0, 4, {})};
    return gif;
}

// Without any colour table: its levels are whatever the run left, all 0
// in a fresh process.
Gif tableless_gif() {
    Gif gif;
    gif.frames = {testkit::random_frame(9, 5, 4, 5)};
    return gif;
}

// A small table and a transparent index.
Gif masked_gif() {
    Gif gif;
    gif.global_palette = testkit::grey_ramp_palette(4);
    Frame frame = testkit::random_frame(7, 6, 4, 9);
    frame.extensions_before = {testkit::graphic_control_extension(0, 2)};
    gif.frames = {frame};
    return gif;
}

// The files each run finds in its directory.
void write_inputs(const testkit::TempDir& dir) {
    testkit::write_gif(dir.file("broken.gif"), broken_gif());
    testkit::write_gif(dir.file("wide.gif"), zero_wide_gif());
    testkit::write_gif(dir.file("plain.gif"), tableless_gif());
    testkit::write_gif(dir.file("masked.gif"), masked_gif());
    testkit::write_file(dir.file("notgif.gif"), std::string("PNG is not GIF"));
}

struct FailedRun {
    const char* label;
    std::vector<std::string> args;  // after the mode's switches
    int status;
};

const std::vector<FailedRun> failed_runs = {
    {"missing file", {"nothere"}, 1},
    {"not a GIF", {"notgif"}, 2},
    {"broken image data", {"plain", "broken", "plain"}, 1},
    {"broken image data to standard output", {"-o", "-", "broken"}, 1},
    {"output that cannot be created", {"-o", "missing/OUT.EPS", "masked"}, 1},
    {"image 0 pixels wide", {"masked", "wide"}, 1},
};

std::vector<std::string> with_switches(const testkit::Mode& mode, const std::vector<std::string>& args) {
    std::vector<std::string> all = mode.switches;
    all.insert(all.end(), args.begin(), args.end());
    return all;
}

void expect_same_run(const testkit::RunResult& in_process, const testkit::RunResult& process) {
    EXPECT_EQ(in_process.exit_status, process.exit_status);
    EXPECT_TRUE(in_process.output == process.output) << "standard output differs:\n"
                                                      << in_process.output << "\n---\n" << process.output;
    EXPECT_EQ(in_process.errors, process.errors);
}

class DriverLibrary : public ::testing::TestWithParam<testkit::Mode> {};

TEST_P(DriverLibrary, AfterEachFailureAConversionGivesTheBytesOfAFreshProcess) {
    const testkit::Mode& mode = GetParam();
    const std::vector<std::string> good = with_switches(mode, {"plain", "masked"});
    testkit::TempDir fresh;
    write_inputs(fresh);
    const testkit::RunResult by_process = testkit::run_tamsel(good, fresh.path());
    ASSERT_EQ(by_process.exit_status, 0) << by_process.output << by_process.errors;
    const auto fresh_files = files_under(fresh.path());

    for (const FailedRun& failed : failed_runs) {
        SCOPED_TRACE(failed.label);
        const std::vector<std::string> args = with_switches(mode, failed.args);
        // The failure itself ends as the program's does, files and all.
        testkit::TempDir process_dir, here;
        write_inputs(process_dir);
        write_inputs(here);
        const testkit::RunResult failed_process = testkit::run_tamsel(args, process_dir.path());
        EXPECT_EQ(failed_process.exit_status, failed.status);
        expect_same_run(testkit::run_driver(args, here.path()), failed_process);
        EXPECT_TRUE(files_under(here.path()) == files_under(process_dir.path())) << "the files left differ";

        // Then a conversion in this process, in a folder of its own.
        testkit::TempDir after;
        write_inputs(after);
        expect_same_run(testkit::run_driver(good, after.path()), by_process);
        EXPECT_TRUE(files_under(after.path()) == fresh_files) << "the files differ from a fresh process's";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMode, DriverLibrary, ::testing::ValuesIn(testkit::every_mode()),
                         [](const ::testing::TestParamInfo<testkit::Mode>& param) { return param.param.name; });

}  // namespace
