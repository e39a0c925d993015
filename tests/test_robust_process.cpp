// SPDX-License-Identifier: MIT
// The program as a process, given damaged files: it ends with a documented
// message and exit status, is never killed by a signal, and a file left by
// a fatal error holds only what the program wrote (the header and the
// prolog; in a PDF, the objects before the image and its stream opened).
// valgrind checks that no uninitialised byte reaches a file. Each
// runs in every mode of the writer: the default mode takes every file, each
// other mode its share (testkit::mode_takes_copy).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <iostream>
#include <string>
#include <vector>

#include "testkit/allocations_may_fail.h"
#include "testkit/corpus_manifest.h"
#include "testkit/eps_checks.h"
#include "testkit/gif_encoder.h"
#include "testkit/gif_recorder.h"
#include "testkit/modes.h"
#include "testkit/process_outcome.h"
#include "testkit/program_text.h"
#include "testkit/test_env.h"
#include "testkit/work_files.h"

namespace {

using testkit::Frame;
using testkit::Gif;
using testkit::random_frame;
using testkit::RunEnding;

::testing::Environment* const allocations_may_fail = ::testing::AddGlobalTestEnvironment(new testkit::AllocationsMayFail);

// Two images, the second interlaced with its own table.
std::vector<uint8_t> sample_gif() {
    Gif gif;
    gif.global_palette = testkit::random_palette(16, 21);
    gif.frames = {random_frame(9, 7, 16, 21), random_frame(6, 11, 8, 22)};
    gif.frames[1].local_palette = testkit::random_palette(8, 23);
    gif.frames[1].interlaced = true;
    return testkit::encode_gif(gif);
}

// A hex body of more than this takes the program seconds to write and
// fills the disk; the limits tests convert such sizes.
constexpr uint64_t WRITTEN_BODY_MOST = uint64_t{1} << 28;

// Whether the program would write a body of more than WRITTEN_BODY_MOST
// for the file in the mode. With the preview, a PostScript section beyond
// 4 GiB is refused before its body, as the binary header cannot describe it.
// A PDF has no such limit: its samples are all compressed.
bool writes_a_huge_body(const std::string& path, const testkit::Mode& mode) {
    const testkit::DecodeRun decoded = testkit::check_decode(path);
    const uint64_t body = decoded.largest_height * (2 * uint64_t{decoded.largest_width} + 2);
    return body > WRITTEN_BODY_MOST && !(testkit::mode_writes_preview(mode) && body > UINT32_MAX);
}

// Converts bytes as IN.GIF in a fresh directory in the mode and checks
// everything the run leaves: output, status, standard error, and the file
// written (IN.EPS, or IN.PDF). A file that would make a huge body is passed over ("").
std::string check_process_run(const std::string& bytes, const testkit::Mode& mode) {
    const testkit::ProgramText& program = testkit::tamsel_program_text();
    testkit::TempDir dir;
    testkit::write_file(dir.file("in.gif"), bytes);
    if (writes_a_huge_body(dir.file("in.gif"), mode)) return {};
    std::vector<std::string> args = mode.switches;
    args.push_back("in");
    const auto run = testkit::run_tamsel(args, dir.path());
    const auto outcome = testkit::classify_run(run.output, run.errors, run.exit_status, run.signal, program);
    if (!outcome.problem.empty()) return outcome.problem;

    const std::string name = std::string("IN.") + eps_file_extension(mode.options);
    const std::string eps_path = dir.file(name);
    if (outcome.progress.empty()) return testkit::file_exists(eps_path) ? "a file without a progress line" : "";
    for (const auto& line : outcome.progress)
        if (line.name != name || line.preview != testkit::mode_writes_preview(mode))
            return "progress line for the wrong file or mode";
    const std::string eps = testkit::read_file(eps_path);
    switch (outcome.ending) {
        case RunEnding::converted:
        case RunEnding::error_code:  // 3 after whole images: a stray byte where a block begins
            return testkit::check_finished_file(eps, mode.options, outcome.progress.back().width,
                                                outcome.progress.back().height);
        case RunEnding::fatal_data:
        case RunEnding::no_memory:
        case RunEnding::write_failed:
            return testkit::check_unfinished_file(eps, mode.options);
        case RunEnding::create_failed:
            return "could not create a file in a private directory";
    }
    return {};
}

// Each mode of the writer.
class RobustProcess : public ::testing::TestWithParam<testkit::Mode> {};

TEST_P(RobustProcess, DamagedCopiesEndInDocumentedWays) {
    const std::vector<uint8_t> bytes = sample_gif();
    std::vector<std::string> variants;
    // Every third cut and every 13th bit flip: a sample of what the
    // in-process sweep runs in full.
    for (size_t cut = 0; cut < bytes.size(); cut += 3) variants.emplace_back(bytes.begin(), bytes.begin() + static_cast<long>(cut));
    for (size_t bit = 5; bit < 8 * bytes.size(); bit += 13) {
        std::string v(bytes.begin(), bytes.end());
        v[bit / 8] = static_cast<char>(v[bit / 8] ^ (1 << (bit % 8)));
        variants.push_back(v);
    }
    for (size_t i = 0; i < variants.size(); ++i) {
        if (testkit::mode_takes_copy(GetParam(), i)) {
            EXPECT_EQ(check_process_run(variants[i], GetParam()), "") << "variant " << i;
        }
    }
}

std::vector<std::string> damaged_corpus_files() {
    std::vector<std::string> files;
    for (const auto& entry : testkit::corpus_entries())
        if (entry.kind == "corrupt" || entry.kind == "truncated") files.push_back(testkit::corpus_dir() + "/" + entry.path);
    return files;
}

TEST_P(RobustProcess, CorruptAndTruncatedCorpusFilesEndInDocumentedWays) {
    REQUIRE_CORPUS();
    const auto files = damaged_corpus_files();
    ASSERT_FALSE(files.empty()) << "no corrupt or truncated files listed in the corpus manifest";
    size_t converted = 0, passed_over = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        if (!testkit::mode_takes_copy(GetParam(), i)) continue;
        if (writes_a_huge_body(files[i], GetParam()))
            ++passed_over;
        else
            ++converted;
        EXPECT_EQ(check_process_run(testkit::read_file(files[i]), GetParam()), "") << files[i];
    }
    std::cout << converted << " files converted, " << passed_over
              << " passed over: their bodies would be huge in this mode\n";
}

// The conversion replay built without sanitizers, beside the harnesses.
std::string plain_conversion_tool() {
    const std::string binary = testkit::binary_path();
    return binary.substr(0, binary.rfind('/') + 1) + "fuzz/fuzz_convert_plain";
}

// Rows that never arrive, and data that stops inside a row, through the
// whole conversion under memcheck: a store that was not cleared would put
// uninitialised bytes into a write. The replay tool reads the mode from
// the first byte of each file, as the conversion harness does.
TEST_P(RobustProcess, MissingRowsWriteNoUninitialisedMemory) {
    REQUIRE_TOOL("valgrind");
    const std::string tool = plain_conversion_tool();
    ASSERT_TRUE(testkit::file_exists(tool)) << tool << " is built with the tests";
    testkit::TempDir dir;

    Gif early_end;
    early_end.global_palette = testkit::grey_ramp_palette(16);
    Frame f = random_frame(40, 30, 16, 31);
    f.pixels.resize(40 * 3 + 17);  // three rows and a bit, then the end code
    early_end.frames = {f};
    const std::vector<uint8_t> mode_byte = {testkit::byte_of_mode(GetParam())};
    testkit::write_file(dir.file("early_end.gif"), testkit::concat({mode_byte, testkit::encode_gif(early_end)}));

    Frame cut = random_frame(40, 30, 16, 32);
    cut.lzw.end_code = false;
    cut.lzw.terminator = false;
    Gif truncated = early_end;
    truncated.frames = {cut};
    truncated.trailer = false;
    auto bytes = testkit::encode_gif(truncated);
    bytes.resize(bytes.size() / 2);
    testkit::write_file(dir.file("truncated.gif"), testkit::concat({mode_byte, bytes}));

    const auto run = testkit::run_process(
        "valgrind", {"--tool=memcheck", "--error-exitcode=99", "--track-origins=yes", "--leak-check=full",
                     "--errors-for-leak-kinds=definite", "-q", tool, dir.file("early_end.gif"), dir.file("truncated.gif")},
        dir.path(), 300);
    EXPECT_EQ(run.exit_status, 0) << run.errors;
    EXPECT_EQ(run.errors.find("=="), std::string::npos) << run.errors;
}

INSTANTIATE_TEST_SUITE_P(EveryMode, RobustProcess, ::testing::ValuesIn(testkit::every_mode()),
                         [](const ::testing::TestParamInfo<testkit::Mode>& param) { return param.param.name; });

}  // namespace
