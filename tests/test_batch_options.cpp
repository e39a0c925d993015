// SPDX-License-Identifier: MIT
// Runs over many NAMEs and the options that shape them: -k going on past a
// failure, -q keeping standard output quiet, --keep-case naming the file as
// typed, the notes for a file written twice and for a word that looks like
// a switch, and the reasons that name what was typed. Each case is run
// through the driver in this process, and a few again as a process; a run
// with a new option is held against the same run without it, so that
// only what the option is for differs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "driver/reasons.h"
#include "driver/switches.h"
#include "testkit/driver_run.h"
#include "testkit/gif_encoder.h"
#include "testkit/test_env.h"
#include "testkit/work_files.h"

namespace {

namespace fs = std::filesystem;
using testkit::Frame;
using testkit::Gif;

std::string progress(const std::string& name, unsigned width, unsigned height) {
    return "Writing " + name + " with preview - basic image size: " + std::to_string(width) + " x " +
           std::to_string(height) + "\n";
}
std::string banner() { return testkit::driver_program_text().banner; }
std::string closing() { return testkit::driver_program_text().closing; }

Gif small_gif(uint16_t width, uint16_t height, uint32_t seed) {
    return testkit::make_gif(testkit::grey_ramp_palette(4), {testkit::random_frame(width, height, 4, seed)});
}

// Image data that stops after a few rows, without its end code: a fatal
// stop inside the image.
Gif broken_gif() {
    Gif gif = small_gif(20, 10, 3);
    gif.frames[0].pixels.resize(20 * 3);
    gif.frames[0].lzw.end_code = false;
    gif.frames[0].lzw.terminator = false;
    gif.trailer = false;
    return gif;
}

// A folder of GIFs, some good and some not: good1.gif (5 x 3), junk.gif
// (not a GIF), good2.gif (7 x 4), broken.gif (fatal inside the image).
struct Folder {
    testkit::TempDir dir;
    Folder() {
        testkit::write_gif(dir.file("good1.gif"), small_gif(5, 3, 1));
        testkit::write_file(dir.file("junk.gif"), std::string("JUNK"));
        testkit::write_gif(dir.file("good2.gif"), small_gif(7, 4, 2));
        testkit::write_gif(dir.file("broken.gif"), broken_gif());
    }
    bool has(const std::string& name) const { return fs::exists(dir.file(name)); }
};

std::string not_gif_reason(const std::string& name) {
    return "tamsel: " + name + ": not a GIF file (its first byte is not 'G')\n";
}

// ---------------------------------------------------------------------------
// -k: every NAME is tried, the failures are named at the end, and the exit
// status is the first failure's.

struct KeepGoingCase {
    std::string label;
    std::vector<std::string> names;
    int status;                     // the first failure's
    std::vector<std::string> eps;   // the files written
    std::string summary;            // the last line on standard error, or "" when none failed
};

class KeepGoing : public ::testing::TestWithParam<KeepGoingCase> {};

TEST_P(KeepGoing, TriesEveryNameAndNamesTheFailures) {
    const KeepGoingCase& c = GetParam();
    Folder folder;
    std::vector<std::string> args = {"-k"};
    args.insert(args.end(), c.names.begin(), c.names.end());
    const auto run = testkit::run_driver(args, folder.dir.path());
    EXPECT_EQ(run.exit_status, c.status) << run.errors;
    for (const std::string& eps : c.eps) EXPECT_TRUE(folder.has(eps)) << eps;
    if (c.summary.empty()) {
        EXPECT_EQ(run.errors.find("failed"), std::string::npos) << run.errors;
    } else {
        ASSERT_GE(run.errors.size(), c.summary.size());
        EXPECT_EQ(run.errors.substr(run.errors.size() - c.summary.size()), c.summary) << run.errors;
    }
    // The closing text once, at the very end.
    ASSERT_GE(run.output.size(), closing().size());
    EXPECT_EQ(run.output.substr(run.output.size() - closing().size()), closing());
    EXPECT_EQ(run.output.find(closing()), run.output.size() - closing().size());
}

INSTANTIATE_TEST_SUITE_P(
    Runs, KeepGoing,
    ::testing::Values(
        KeepGoingCase{"all_good", {"good1", "good2"}, 0, {"GOOD1.EPS", "GOOD2.EPS"}, ""},
        KeepGoingCase{"not_a_gif_first", {"good1", "junk", "good2", "missing"}, 2, {"GOOD1.EPS", "GOOD2.EPS"},
                      "tamsel: 2 of 4 files failed: junk, missing\n"},
        KeepGoingCase{"missing_first", {"missing", "junk", "good2"}, 1, {"GOOD2.EPS"},
                      "tamsel: 2 of 3 files failed: missing, junk\n"},
        // A fatal stop inside an image ends only that file.
        KeepGoingCase{"fatal_stop", {"broken", "good1", "junk"}, 1, {"GOOD1.EPS"},
                      "tamsel: 2 of 3 files failed: broken, junk\n"},
        KeepGoingCase{"one_name", {"junk.gif"}, 2, {}, "tamsel: 1 of 1 file failed: junk.gif\n"}),
    [](const auto& param_info) { return param_info.param.label; });

// Each failure prints what it prints today, "Error code N" ending its
// line, and the run goes on; the closing text comes once.
TEST(KeepGoing, PrintsEachFailureAsItsOwnRunWould) {
    Folder folder;
    const auto run = testkit::run_driver({"-k", "good1", "junk", "good2", "missing.gif"}, folder.dir.path());
    EXPECT_EQ(run.output, banner() + progress("GOOD1.EPS", 5, 3) + "Error code 2\n" + progress("GOOD2.EPS", 7, 4) +
                              "Error code 1\n" + closing());
    EXPECT_EQ(run.errors, not_gif_reason("junk.gif") +
                              "tamsel: missing.gif: No such file or directory (tried missing.GIF, missing.gif)\n"
                              "tamsel: 2 of 4 files failed: junk, missing.gif\n");
}

// Without -k the run ends at the first failure, as it always has.
TEST(KeepGoing, WithoutItTheRunStopsAtTheFirstFailure) {
    Folder folder;
    const auto stopped = testkit::run_driver({"good1", "junk", "good2"}, folder.dir.path());
    EXPECT_EQ(stopped.exit_status, 2);
    EXPECT_EQ(stopped.output, banner() + progress("GOOD1.EPS", 5, 3) + "Error code 2" + closing());
    EXPECT_EQ(stopped.errors, not_gif_reason("junk.gif"));
    EXPECT_FALSE(folder.has("GOOD2.EPS"));
    Folder fatal_folder;
    const auto fatal = testkit::run_driver({"broken", "good1"}, fatal_folder.dir.path());
    EXPECT_EQ(fatal.exit_status, 1);
    EXPECT_FALSE(fatal_folder.has("GOOD1.EPS"));
    EXPECT_EQ(fatal.output.find(closing()), std::string::npos);
}

// The files a run with -k writes are those of runs of one NAME each.
TEST(KeepGoing, WritesTheBytesOfSeparateRuns) {
    Folder together;
    testkit::run_driver({"-k", "junk", "good1", "broken", "good2"}, together.dir.path());
    for (const char* name : {"good1", "good2"}) {
        Folder alone;
        testkit::run_driver({name}, alone.dir.path());
        std::string eps = name;
        for (char& ch : eps) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        eps += ".EPS";
        EXPECT_EQ(testkit::read_file(together.dir.file(eps)), testkit::read_file(alone.dir.file(eps))) << eps;
    }
}

// ---------------------------------------------------------------------------
// -q: nothing on standard output, the same reasons on standard error, the
// same exit status and the same files.

class Quiet : public ::testing::TestWithParam<std::vector<std::string>> {};

TEST_P(Quiet, SilencesStandardOutputOnly) {
    Folder loud_folder, quiet_folder;
    const std::vector<std::string>& words = GetParam();
    std::vector<std::string> quiet_words = {"-q"};
    quiet_words.insert(quiet_words.end(), words.begin(), words.end());
    const auto loud = testkit::run_driver(words, loud_folder.dir.path());
    const auto quiet = testkit::run_driver(quiet_words, quiet_folder.dir.path());
    EXPECT_FALSE(loud.output.empty());
    EXPECT_EQ(quiet.output, "");
    EXPECT_EQ(quiet.errors, loud.errors);
    EXPECT_EQ(quiet.exit_status, loud.exit_status);
    for (const char* eps : {"GOOD1.EPS", "GOOD2.EPS", "BROKEN.EPS"}) {
        ASSERT_EQ(loud_folder.has(eps), quiet_folder.has(eps)) << eps;
        if (loud_folder.has(eps)) {
            EXPECT_EQ(testkit::read_file(quiet_folder.dir.file(eps)), testkit::read_file(loud_folder.dir.file(eps)));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Runs, Quiet,
                         ::testing::Values(std::vector<std::string>{"good1", "good2"},
                                           std::vector<std::string>{"good1", "junk"},
                                           std::vector<std::string>{"missing"},
                                           std::vector<std::string>{"good1", "broken"},
                                           std::vector<std::string>{"-k", "junk", "broken", "good2"},
                                           std::vector<std::string>{"/RT", "good1"}, std::vector<std::string>{}));

// With the EPS on standard output the console lines would go to standard
// error; -q leaves only the reasons there, and the EPS as it was.
TEST(Quiet, LeavesTheEpsOnStandardOutputAlone) {
    Folder folder;
    const auto loud = testkit::run_driver({"-o", "-", "good1"}, folder.dir.path());
    const auto quiet = testkit::run_driver({"-q", "-o", "-", "good1"}, folder.dir.path());
    EXPECT_EQ(quiet.output, loud.output);
    EXPECT_NE(loud.errors.find("Writing"), std::string::npos);
    EXPECT_EQ(quiet.errors, "");
    const auto failed = testkit::run_driver({"-q", "-o", "-", "junk"}, folder.dir.path());
    EXPECT_EQ(failed.exit_status, 2);
    EXPECT_EQ(failed.output, "");
    EXPECT_EQ(failed.errors, not_gif_reason("junk.gif"));
}

// ---------------------------------------------------------------------------
// Words that look like a switch, or like an option, but are neither.

class NotASwitch : public ::testing::TestWithParam<std::string> {};

TEST_P(NotASwitch, IsNotedAndOtherwiseIgnored) {
    Folder plain, typo;
    const std::string& word = GetParam();
    const auto without = testkit::run_driver({"good1"}, plain.dir.path());
    const auto with = testkit::run_driver({word, "good1"}, typo.dir.path());
    EXPECT_EQ(with.errors, "tamsel: " + word + ": not a switch, ignored (the switches are /P /C /F /R /T)\n");
    EXPECT_EQ(with.output, without.output);
    EXPECT_EQ(with.exit_status, 0);
    EXPECT_EQ(testkit::read_file(typo.dir.file("GOOD1.EPS")), testkit::read_file(plain.dir.file("GOOD1.EPS")));
}

INSTANTIATE_TEST_SUITE_P(Words, NotASwitch, ::testing::Values("/RT", "/Q", "/colour", "/pc", "/"));

// The list in the note is the table's.
TEST(NotASwitch, ListsTheTablesSwitches) {
    std::string listed;
    for (const SwitchRow& row : switch_rows())
        if (row.kind == SWITCH_KIND_SWITCH) {
            if (!listed.empty()) listed += ' ';
            listed += switch_label(row);
        }
    EXPECT_EQ(switch_list(), listed);
    testkit::TempDir dir;
    const auto run = testkit::run_driver({"/X"}, dir.path());
    EXPECT_NE(run.errors.find("(the switches are " + listed + ")"), std::string::npos);
}

// After -- a word with a slash is a NAME, not a switch to note.
TEST(NotASwitch, AfterTheEndOfOptionsIsAName) {
    testkit::TempDir dir;
    const auto run = testkit::run_driver({"--", "/RT"}, dir.path());
    EXPECT_EQ(run.errors.find("not a switch"), std::string::npos) << run.errors;
}

// ---------------------------------------------------------------------------
// The reason for a NAME that is not found names it as typed and the names
// tried; for one that begins with -, it adds that it is no option.

struct MissingCase {
    std::vector<std::string> words;
    std::string reason;
};

class Missing : public ::testing::TestWithParam<MissingCase> {};

TEST_P(Missing, NamesWhatWasTypedAndTheNamesTried) {
    testkit::TempDir dir;
    fs::create_directory(dir.file("pics"));
    const auto run = testkit::run_driver(GetParam().words, dir.path());
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_EQ(run.errors, "tamsel: " + GetParam().reason + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Names, Missing,
    ::testing::Values(
        MissingCase{{"missing.gif"}, "missing.gif: No such file or directory (tried missing.GIF, missing.gif)"},
        MissingCase{{"missing"}, "missing: No such file or directory (tried missing.GIF, missing.gif, missing)"},
        MissingCase{{"pics/Sun.Gif"},
                    "pics/Sun.Gif: No such file or directory (tried pics/Sun.GIF, pics/Sun.gif, pics/Sun.Gif)"},
        MissingCase{{"nowhere/x"},
                    "nowhere/x: No such file or directory (tried nowhere/x.GIF, nowhere/x.gif, nowhere/x)"},
        MissingCase{{"-v", "x.gif"},
                    "-v: No such file or directory (tried -v.GIF, -v.gif, -v) "
                    "(-v is not an option; tamsel --help lists them)"},
        MissingCase{{"--verbose"},
                    "--verbose: No such file or directory (tried --verbose.GIF, --verbose.gif, --verbose) "
                    "(--verbose is not an option; tamsel --help lists them)"},
        MissingCase{{"--", "-x"},
                    "-x: No such file or directory (tried -x.GIF, -x.gif, -x) "
                    "(-x is not an option; tamsel --help lists them)"},
        // An option of the table named as a NAME after -- gets no hint.
        MissingCase{{"--", "-k"}, "-k: No such file or directory (tried -k.GIF, -k.gif, -k)"},
        MissingCase{{"--", "/P"}, "/P: No such file or directory (tried /P.GIF, /P.gif, /P)"}));

// A file that is there but cannot be read is still named as the file that failed.
TEST(Missing, AFileThatFailsOtherwiseIsNamedItself) {
    testkit::TempDir dir;
    fs::create_directory(dir.file("x.GIF"));
    fs::create_directory(dir.file("x.gif"));
    fs::create_directory(dir.file("x"));
    const auto run = testkit::run_driver({"x"}, dir.path());
    EXPECT_NE(run.exit_status, 0);
    EXPECT_EQ(run.errors.find("tried"), std::string::npos) << run.errors;
    EXPECT_EQ(run.errors.rfind("tamsel: x.GIF: ", 0), 0u) << run.errors;
}

// ---------------------------------------------------------------------------
// Two NAMEs that write one EPS: a note when the later one is written.

struct ReplacedCase {
    std::string label;
    std::vector<std::string> words;
    std::string note;  // "" when none
};

class Replaced : public ::testing::TestWithParam<ReplacedCase> {};

TEST_P(Replaced, IsNotedWhenTheLaterIsWritten) {
    const ReplacedCase& c = GetParam();
    Folder folder;
    fs::create_directory(folder.dir.file("sub"));
    testkit::write_gif(folder.dir.file("sub/good1.gif"), small_gif(5, 3, 1));
    const auto run = testkit::run_driver(c.words, folder.dir.path());
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.errors, c.note);
    // Standard output as the same names would give without the note.
    EXPECT_EQ(run.output.find("replaces"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Replaced,
    ::testing::Values(
        ReplacedCase{"same_name_twice", {"good1", "good1.gif"},
                     "tamsel: GOOD1.EPS: replaces the file written for good1 earlier in this run\n"},
        ReplacedCase{"through_dot", {"good1.gif", "./good1.gif"},
                     "tamsel: ./GOOD1.EPS: replaces the file written for good1.gif earlier in this run\n"},
        ReplacedCase{"through_parent", {"good1", "sub/../good1"},
                     "tamsel: sub/../GOOD1.EPS: replaces the file written for good1 earlier in this run\n"},
        ReplacedCase{"three_times", {"good1", "good2", "good1", "good1"},
                     "tamsel: GOOD1.EPS: replaces the file written for good1 earlier in this run\n"
                     "tamsel: GOOD1.EPS: replaces the file written for good1 earlier in this run\n"},
        ReplacedCase{"other_folder", {"good1", "sub/good1"}, ""},
        ReplacedCase{"different_names", {"good1", "good2"}, ""}),
    [](const auto& param_info) { return param_info.param.label; });

// On a file system that tells case apart, Sun.eps and SUN.EPS are two files.
TEST(Replaced, NamesThatDifferInCaseAreTwoFilesWhereCaseCounts) {
    Folder folder;
    testkit::TempDir probe;
    testkit::write_file(probe.file("a"), std::string("x"));
    if (fs::exists(probe.file("A"))) GTEST_SKIP() << "skipped: this file system ignores case";
    testkit::write_gif(folder.dir.file("GOOD1.gif"), small_gif(5, 3, 1));
    const auto kept = testkit::run_driver({"--keep-case", "good1", "GOOD1"}, folder.dir.path());
    EXPECT_EQ(kept.errors, "");
    EXPECT_TRUE(folder.has("good1.eps") && folder.has("GOOD1.eps"));
}

// ---------------------------------------------------------------------------
// --keep-case: NAME as typed with .eps, and the title follows.

struct KeepCaseCase {
    std::string name;   // as typed
    std::string gif;    // the file it reads
    std::string eps;    // the file written
};

class KeepCase : public ::testing::TestWithParam<KeepCaseCase> {};

TEST_P(KeepCase, NamesTheFileAsTyped) {
    const KeepCaseCase& c = GetParam();
    testkit::TempDir dir;
    fs::create_directories(fs::path(dir.file(c.gif)).parent_path());
    testkit::write_gif(dir.file(c.gif), small_gif(5, 3, 1));
    const auto run = testkit::run_driver({"--keep-case", c.name}, dir.path());
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    EXPECT_EQ(run.output, banner() + progress(c.eps, 5, 3) + closing());
    const std::string eps = testkit::read_file(dir.file(c.eps));
    EXPECT_NE(eps.find("\r\n%%Title: " + c.eps + "\r\n"), std::string::npos);
    // Only the name differs from the file written in capitals.
    testkit::TempDir capitals;
    fs::create_directories(fs::path(capitals.file(c.gif)).parent_path());
    testkit::write_gif(capitals.file(c.gif), small_gif(5, 3, 1));
    const auto upper = testkit::run_driver({c.name}, capitals.path());
    std::string upper_name = c.eps.substr(0, c.eps.rfind('/') + 1);
    for (char ch : c.eps.substr(upper_name.size()))
        upper_name += static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    std::string expected = testkit::read_file(capitals.file(upper_name));
    ASSERT_FALSE(expected.empty()) << upper_name;
    const size_t title = expected.find(upper_name + "\r\n");
    ASSERT_NE(title, std::string::npos);
    expected.replace(title, upper_name.size(), c.eps);
    EXPECT_EQ(eps, expected);
}

INSTANTIATE_TEST_SUITE_P(Names, KeepCase,
                         ::testing::Values(KeepCaseCase{"pics/Sun.gif", "pics/Sun.gif", "pics/Sun.eps"},
                                           KeepCaseCase{"Sun", "Sun.gif", "Sun.eps"},
                                           KeepCaseCase{"photo.2024.GIF", "photo.2024.GIF", "photo.2024.eps"},
                                           KeepCaseCase{"MiXed.Gif", "MiXed.Gif", "MiXed.eps"}));

// -o names the file exactly, with or without --keep-case.
TEST(KeepCase, OutputOptionStillWins) {
    testkit::TempDir dir;
    testkit::write_gif(dir.file("Sun.gif"), small_gif(5, 3, 1));
    const auto run = testkit::run_driver({"--keep-case", "-o", "Out.EPS", "Sun"}, dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.errors;
    EXPECT_TRUE(fs::exists(dir.file("Out.EPS")));
    EXPECT_FALSE(fs::exists(dir.file("Sun.eps")));
}

// ---------------------------------------------------------------------------
// The same as a process: the exit status and the streams of a real run.

TEST(AsProcess, KeepGoingQuietAndTheNotes) {
    Folder folder;
    const auto run = testkit::run_tamsel({"--keep-going", "--quiet", "/RT", "junk", "good1", "good1", "-v"},
                                         folder.dir.path());
    EXPECT_EQ(run.exit_status, 2);
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(run.errors,
              "tamsel: /RT: not a switch, ignored (the switches are /P /C /F /R /T)\n" + not_gif_reason("junk.gif") +
                  "tamsel: GOOD1.EPS: replaces the file written for good1 earlier in this run\n"
                  "tamsel: -v: No such file or directory (tried -v.GIF, -v.gif, -v) "
                  "(-v is not an option; tamsel --help lists them)\n"
                  "tamsel: 2 of 4 files failed: junk, -v\n");
    EXPECT_TRUE(folder.has("GOOD1.EPS"));
}

}  // namespace
