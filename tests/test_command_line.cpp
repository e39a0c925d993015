// SPDX-License-Identifier: MIT
// The command line as a Unix user tries it: options beside the switches,
// standard input and output, and a reason on standard error for every
// failure. One table of command lines, each with what must reach standard
// output and standard error, the exit status and the files left.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "driver/reasons.h"
#include "driver/switches.h"
#include "testkit/eps_checks.h"
#include "testkit/eps_layout.h"
#include "testkit/gif_encoder.h"
#include "testkit/program_text.h"
#include "testkit/test_env.h"
#include "testkit/work_files.h"

namespace {

namespace fs = std::filesystem;
using testkit::Frame;
using testkit::Gif;

const std::string VERSION_TEXT = "tamsel " TAMSEL_VERSION "\n"
                                 "Copyright (c) 2026 the tamsel developers. MIT License: see LICENSE.\n";
const std::string USAGE_LINE = usage_line();
const std::string TRY_HELP = driver_format(DRIVER_TRY_HELP, {"--help"}) + "\n";

// A usage error's line on standard error.
std::string usage_error(DriverUsageError error, std::initializer_list<std::string_view> words) {
    return "tamsel: " + driver_format(DRIVER_USAGE_TEXTS[error], words) + "\n" + TRY_HELP;
}
std::string reason(const std::string& name, const std::string& text) { return "tamsel: " + name + ": " + text + "\n"; }

std::string banner() { return testkit::tamsel_program_text().banner; }
std::string closing() { return testkit::tamsel_program_text().closing; }

std::string progress(const std::string& name, bool preview, unsigned width, unsigned height) {
    return "Writing " + name + (preview ? " with" : " without") + " preview - basic image size: " +
           std::to_string(width) + " x " + std::to_string(height) + "\n";
}

std::string as_text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

std::string small_gif(uint16_t width = 5, uint16_t height = 3) {
    Gif gif;
    gif.global_palette = testkit::grey_ramp_palette(4);
    gif.frames = {testkit::random_frame(width, height, 4, width * 7u + height)};
    return as_text(testkit::encode_gif(gif));
}

// Header and trailer: a GIF with no image in it.
const std::string NO_IMAGE("GIF89a\x01\x00\x01\x00\x00\x00\x00\x3B", 14);
// A global table of four entries cut after five of its twelve bytes.
const std::string CUT_IN_TABLE("GIF89a\x01\x00\x01\x00\x81\x00\x00\x10\x20\x30\x40\x50", 18);

std::string zero_size_gif(uint16_t width, uint16_t height) {
    Gif gif;
    gif.global_palette = testkit::grey_ramp_palette(4);
    gif.screen_width = gif.screen_height = 4;
    gif.frames = {testkit::make_frame(width, height, {})};
    return as_text(testkit::encode_gif(gif));
}

// A 5 x 3 GIF whose image data holds a clear code, the root 0 and then
// code 7, which is not in the table yet (the next code is 6). Its bits end
// in the second data byte, at offset 38.
std::string bad_code_gif() {
    const std::vector<uint8_t> screen = {'G', 'I', 'F', '8', '9', 'a', 5, 0, 3, 0, 0x81, 0, 0};
    const std::vector<uint8_t> table(12, 0x80);
    return as_text(testkit::concat(
        {screen, table, testkit::image_descriptor(5, 3), {2, 2, 0xC4, 0x01, 0, 0x3B}}));
}

// The file that tamsel [SWITCH...] photo writes for the GIF.
std::string written_by_name(const std::string& gif, std::vector<std::string> args) {
    testkit::TempDir dir;
    testkit::write_file(dir.file("photo.gif"), gif);
    args.push_back("photo");
    const auto run = testkit::run_tamsel(args, dir.path());
    EXPECT_EQ(run.exit_status, 0);
    return testkit::read_file(dir.file("PHOTO.EPS"));
}

std::string with_title(std::string eps, const std::string& title) {
    const std::string line = "\r\n%%Title: PHOTO.EPS\r\n";
    const size_t at = eps.find(line);
    if (at != std::string::npos) eps.replace(at, line.size(), "\r\n%%Title: " + title + "\r\n");
    return eps;
}

// Runs tamsel with the file input_path fed through a pipe, as in
// cat input | tamsel ARGS.
testkit::RunResult run_piped(const std::string& input_path, const std::vector<std::string>& args,
                              const std::string& cwd) {
    std::vector<std::string> words = {"-c", "cat \"$0\" | exec \"$@\"", input_path, testkit::binary_path()};
    words.insert(words.end(), args.begin(), args.end());
    return testkit::run_process("/bin/sh", words, cwd);
}

// What a run must leave: the exact standard output (or, for help, its
// start), standard error and status, and the files beside the given ones.
struct CommandCase {
    std::string label;
    std::vector<std::string> args;
    std::map<std::string, std::string> given;  // files present before the run
    std::vector<std::string> given_dirs;       // directories present before the run
    std::string input;                         // the given file on standard input, if any
    std::string out;
    std::string err;
    int status;
    std::set<std::string> written;
    bool out_is_prefix = false;
    bool pipe = false;  // input fed through a pipe rather than as the file
};

std::set<std::string> files_under(const std::string& root) {
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!entry.is_directory()) found.insert(fs::relative(entry.path(), root).string());
    return found;
}

std::vector<CommandCase> command_cases() {
    const std::string gif = small_gif();
    const std::string ok = banner() + progress("PHOTO.EPS", true, 5, 3) + closing();
    const std::string code1 = banner() + "Error code 1" + closing();
    const std::string code2 = banner() + "Error code 2" + closing();
    const std::string code3 = banner() + "Error code 3" + closing();
    const std::string by_name = written_by_name(gif, {});
    const std::string by_name_plain = written_by_name(gif, {"/P"});
    return {
        // Without a name: the banner and closing text, as always, and the usage line beside them.
        {"no name", {}, {}, {}, "", banner() + closing(), USAGE_LINE, 0, {}},
        {"switches only", {"/P", "/C"}, {}, {}, "", banner() + closing(), USAGE_LINE, 0, {}},
        // Help and version convert nothing, wherever they stand.
        {"--help", {"--help"}, {{"photo.gif", gif}}, {}, "", "Usage: tamsel [/P] [/C] [/F] [/R] [/T] NAME...\n", "", 0, {}, true},
        {"-h after a name", {"photo", "-h"}, {{"photo.gif", gif}}, {}, "", "Usage: tamsel [/P] [/C] [/F] [/R] [/T] NAME...\n", "", 0,
         {}, true},
        {"--version", {"--version"}, {}, {}, "", VERSION_TEXT, "", 0, {}},
        {"-V", {"/P", "-V", "photo"}, {{"photo.gif", gif}}, {}, "", VERSION_TEXT, "", 0, {}},
        // A missing file, and a directory where the GIF should be.
        {"missing file", {"photo"}, {}, {}, "", code1, "tamsel: photo: No such file or directory (tried photo.GIF, photo.gif, photo)\n", 1, {}},
        {"directory", {"dir.gif"}, {}, {"dir.gif"}, "", code2, "tamsel: dir.gif: Is a directory\n", 2, {}},
        {"not a GIF", {"in"}, {{"in.GIF", "PNG is not GIF"}}, {}, "", code2,
         "tamsel: in.GIF: not a GIF file (its first byte is not 'G')\n", 2, {}},
        {"empty file", {"in"}, {{"in.gif", ""}}, {}, "", code2, "tamsel: in.gif: not a GIF file (it is empty)\n", 2,
         {}},
        {"aspect byte", {"in"}, {{"in.GIF", std::string("GIF89a\x01\x00\x01\x00\x00\x00\x01\x3B", 14)}}, {}, "",
         code3,
         "tamsel: in.GIF: malformed GIF at byte offset 12: a pixel aspect ratio of 0.25 (byte 1), not square "
         "(only square pixels are drawn)\n",
         3, {}},
        {"unknown block", {"in"}, {{"in.GIF", std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00\x99", 14)}}, {}, "",
         code3, "tamsel: in.GIF: malformed GIF at byte offset 13: a byte that begins no GIF block\n", 3, {}},
        // No silent success.
        {"no image", {"in"}, {{"in.gif", NO_IMAGE}}, {}, "", code3, reason("in.gif", DRIVER_REASON_NO_IMAGE), 3,
         {}},
        {"cut inside the colour table", {"in"}, {{"in.gif", CUT_IN_TABLE}}, {}, "", code3,
         reason("in.gif", std::string(DRIVER_ABOUT_FILE) + DRIVER_AT_OFFSET + "18: " + DRIVER_REASON_ENDS_BEFORE_IMAGE), 3, {}},
        {"0 pixels wide", {"in"}, {{"in.gif", zero_size_gif(0, 3)}}, {}, "",
         banner() + progress("IN.EPS", true, 0, 3) + "Error allocating memory\n",
         "tamsel: in.gif: the image is 0 pixels wide\n", 1, {"IN.EPS"}},
        {"0 pixels high", {"/P", "in"}, {{"in.gif", zero_size_gif(4, 0)}}, {}, "",
         banner() + progress("IN.EPS", false, 4, 0) + "Error allocating memory\n",
         "tamsel: in.gif: the image is 0 pixels high\n", 1, {"IN.EPS"}},
        {"broken image data", {"in"}, {{"in.gif", bad_code_gif()}}, {}, "",
         banner() + progress("IN.EPS", true, 5, 3) + "\a\a\aFatal error - Error reading data.\n",
         "tamsel: in.gif: broken image data at byte offset 38: an LZW code that is not yet in the code table\n", 1,
         {"IN.EPS"}},
        // Names that exist are converted.
        {"photo.Gif", {"photo.Gif"}, {{"photo.Gif", gif}}, {}, "", ok, "", 0, {"PHOTO.EPS"}},
        {"no extension", {"photo"}, {{"photo", gif}}, {}, "", ok, "", 0, {"PHOTO.EPS"}},
        {"the output is the input", {"PHOTO.EPS"}, {{"PHOTO.EPS", gif}}, {}, "", code1,
         reason("PHOTO.EPS", DRIVER_REASON_OUTPUT_IS_INPUT), 1, {}},
        {"a word with - is a name", {"-x"}, {{"-x.gif", gif}}, {}, "", banner() + progress("-X.EPS", true, 5, 3) + closing(),
         "", 0, {"-X.EPS"}},
        {"-- ends the options", {"--", "-h"}, {{"-h.GIF", gif}}, {}, "",
         banner() + progress("-H.EPS", true, 5, 3) + closing(), "", 0, {"-H.EPS"}},
        {"-- then a missing name", {"--", "-V"}, {}, {}, "", code1, "tamsel: -V: No such file or directory (tried -V.GIF, -V.gif, -V)\n", 1,
         {}},
        // -- ends the switches too: a word with / after it is a NAME, even
        // one at the root of the file system.
        {"-- /P reads /P.GIF", {"--", "/P", "photo"}, {{"photo.gif", gif}}, {}, "", code1,
         reason("/P", "No such file or directory (tried /P.GIF, /P.gif, /P)"), 1, {}},
        {"-- /photo reads /photo.GIF", {"--", "/photo"}, {}, {}, "", code1,
         reason("/photo", "No such file or directory (tried /photo.GIF, /photo.gif, /photo)"), 1, {}},
        {"/P after -- leaves the preview on", {"photo", "--", "/P"}, {{"photo.gif", gif}}, {}, "",
         banner() + progress("PHOTO.EPS", true, 5, 3) + "Error code 1" + closing(),
         reason("/P", "No such file or directory (tried /P.GIF, /P.gif, /P)"), 1, {"PHOTO.EPS"}},
        {"/P before -- acts", {"/P", "--", "photo"}, {{"photo.gif", gif}}, {}, "",
         banner() + progress("PHOTO.EPS", false, 5, 3) + closing(), "", 0, {"PHOTO.EPS"}},
        // -o FILE.
        {"-o", {"-o", "photo.eps", "photo.gif"}, {{"photo.gif", gif}}, {}, "",
         banner() + progress("photo.eps", true, 5, 3) + closing(), "", 0, {"photo.eps"}},
        {"--output=", {"/P", "--output=out/p.eps", "photo"}, {{"photo.gif", gif}}, {"out"}, "",
         banner() + progress("out/p.eps", false, 5, 3) + closing(), "", 0, {"out/p.eps"}},
        {"-o with two names", {"-o", "x.eps", "a", "b"}, {{"a.gif", gif}, {"b.gif", gif}}, {}, "", "",
         usage_error(DRIVER_USAGE_OUTPUT_NAMES, {"-o FILE", "2"}), 1, {}},
        {"-o with no name", {"-o", "x.eps"}, {}, {}, "", "", usage_error(DRIVER_USAGE_OUTPUT_NAMES, {"-o FILE", "0"}),
         1, {}},
        {"-o without a file", {"photo", "-o"}, {{"photo.gif", gif}}, {}, "", "",
         usage_error(DRIVER_USAGE_NEEDS_ARGUMENT, {"-o", "FILE"}), 1, {}},
        {"-o twice", {"-o", "a.eps", "-o", "b.eps", "photo"}, {{"photo.gif", gif}}, {}, "", "",
         usage_error(DRIVER_USAGE_GIVEN_TWICE, {"-o FILE"}), 1, {}},
        {"-o onto the input", {"-o", "photo.gif", "photo.gif"}, {{"photo.gif", gif}}, {}, "", code1,
         reason("photo.gif", DRIVER_REASON_OUTPUT_IS_INPUT), 1, {}},
        {"standard input twice", {"-", "-"}, {}, {}, "", "", usage_error(DRIVER_USAGE_STANDARD_INPUT_TWICE, {"-"}),
         1, {}},
        // Outputs that cannot be written.
        {"-o into a missing directory", {"-o", "no/such.eps", "photo"}, {{"photo.gif", gif}}, {}, "",
         banner() + "Error creating no/such.eps\n", "tamsel: no/such.eps: No such file or directory\n", 1, {}},
        {"-o onto a full device", {"-o", "/dev/full", "photo"}, {{"photo.gif", gif}}, {}, "",
         banner() + progress("/dev/full", true, 5, 3) + "Error writing /dev/full\n",
         "tamsel: /dev/full: No space left on device\n", 1, {}},
        // Standard input, with the EPS on standard output or in a file.
        {"- to a file", {"-o", "out.eps", "-"}, {{"in.gif", gif}}, {}, "in.gif",
         banner() + progress("out.eps", true, 5, 3) + closing(), "", 0, {"out.eps"}},
        {"- not a GIF", {"-"}, {{"in.gif", "not a GIF"}}, {}, "in.gif", "",
         banner() + "tamsel: -: not a GIF file (its first byte is not 'G')\n" + "Error code 2" + closing(), 2, {}},
        {"- empty", {"-o", "x.eps", "-"}, {}, {}, "", code2, "tamsel: -: not a GIF file (it is empty)\n", 2, {}},
        {"- from a pipe, /P", {"/P", "-"}, {{"in.gif", gif}}, {}, "in.gif", with_title(by_name_plain, "-"),
         banner() + progress("-", false, 5, 3) + closing(), 0, {}, false, true},
        {"- from a pipe to a file", {"--output=photo.eps", "-"}, {{"in.gif", gif}}, {}, "in.gif", 
         banner() + progress("photo.eps", true, 5, 3) + closing(), "", 0, {"photo.eps"}, false, true},
        // -o - keeps NAME.EPS as the title: the file written by name, byte for byte.
        {"-o - with the preview", {"-o", "-", "photo"}, {{"photo.gif", gif}}, {}, "", by_name,
         banner() + progress("-", true, 5, 3) + closing(), 0, {}},
        {"-o - without the preview", {"-o", "-", "/P", "photo"}, {{"photo.gif", gif}}, {}, "", by_name_plain,
         banner() + progress("-", false, 5, 3) + closing(), 0, {}},
        {"-o - from a pipe, /P", {"-o", "-", "-", "/p"}, {{"in.gif", gif}}, {}, "in.gif",
         with_title(by_name_plain, "-"), banner() + progress("-", false, 5, 3) + closing(), 0, {}, false, true},
    };
}

TEST(CommandLine, EachCommandLineGivesItsOutputErrorsStatusAndFiles) {
    for (const CommandCase& c : command_cases()) {
        SCOPED_TRACE(c.label);
        testkit::TempDir dir;
        for (const auto& dir_name : c.given_dirs) fs::create_directories(dir.file(dir_name));
        std::set<std::string> expected_files = c.written;
        for (const auto& [name, bytes] : c.given) {
            testkit::write_file(dir.file(name), bytes);
            expected_files.insert(name);
        }
        const auto run = c.input.empty() ? testkit::run_tamsel(c.args, dir.path())
                         : c.pipe        ? run_piped(dir.file(c.input), c.args, dir.path())
                                         : testkit::run_tamsel_reading(dir.file(c.input), c.args, dir.path());
        if (c.out_is_prefix)
            EXPECT_EQ(run.output.substr(0, c.out.size()), c.out);
        else
            EXPECT_EQ(run.output, c.out);
        EXPECT_EQ(run.errors, c.err);
        EXPECT_EQ(run.exit_status, c.status);
        EXPECT_EQ(files_under(dir.path()), expected_files);
    }
}

// The help names every form, switch, option and exit status; -h is --help.
TEST(CommandLine, HelpListsEverySwitchOptionAndStatus) {
    testkit::TempDir dir;
    const auto help = testkit::run_tamsel({"--help"}, dir.path());
    EXPECT_EQ(testkit::run_tamsel({"-h"}, dir.path()).output, help.output);
    for (const char* word : {"/P", "/C", "/R", "/T", "-o FILE", "--output=FILE", "-o -", "\n  -  ", "--  ", "-h, --help",
                             "-V, --version", "tamsel: NAME: reason", "\n  0  ", "\n  1  ", "\n  2  ", "\n  3  "})
        EXPECT_NE(help.output.find(word), std::string::npos) << word;
}

// The help and the usage line come from the table of switches and
// options: each row's words and each line of its help are there, in the
// table's order, and the usage line names every switch.
TEST(CommandLine, HelpAndUsageLineShowEveryRowOfTheTable) {
    testkit::TempDir dir;
    const std::string help = testkit::run_tamsel({"--help"}, dir.path()).output;
    const std::string usage = testkit::run_tamsel({}, dir.path()).errors;
    size_t at = 0;
    for (const SwitchRow& row : switch_rows()) {
        const std::string label = "\n  " + switch_label(row) + (switch_label(row).size() < 20 ? " " : "\n");
        SCOPED_TRACE(label);
        at = help.find(label, at);
        ASSERT_NE(at, std::string::npos) << "the row's words are missing or out of order";
        std::string_view text = row.help;
        for (size_t line = 0; line != std::string_view::npos;) {
            const size_t end = text.find('\n', line);
            const std::string_view piece = text.substr(line, end == std::string_view::npos ? end : end - line);
            EXPECT_NE(help.find(std::string(piece) + "\n", at), std::string::npos) << piece;
            line = end == std::string_view::npos ? end : end + 1;
        }
        if (row.kind == SWITCH_KIND_SWITCH) {
            std::string bracketed(1, '[');
            bracketed += switch_label(row);
            bracketed += ']';
            EXPECT_NE(usage.find(bracketed), std::string::npos);
            EXPECT_NE(help.find("tamsel " + switch_brackets() + " NAME..."), std::string::npos);
        }
    }
    EXPECT_EQ(usage, "Usage: tamsel " + switch_brackets() + " NAME...  (tamsel --help for more)\n");
    EXPECT_NE(help.find("  --                   end of switches and options: every later word is a NAME\n"),
              std::string::npos);
}

// The man page names every switch and option of the table, and says that
// -- ends the switches as well.
TEST(CommandLine, ManPageNamesEveryRowOfTheTable) {
    std::string page = testkit::read_file(testkit::source_dir() + "/docs/tamsel.1");
    ASSERT_FALSE(page.empty());
    // The words as a reader sees them: without fonts, \- as -.
    for (const char* font : {"\\fB", "\\fR", "\\fI"})
        for (size_t at; (at = page.find(font)) != std::string::npos;) page.erase(at, 3);
    for (size_t at; (at = page.find("\\-")) != std::string::npos;) page.erase(at, 1);
    for (const SwitchRow& row : switch_rows()) {
        std::vector<std::string> words;
        if (row.kind == SWITCH_KIND_SWITCH) words = {switch_label(row)};
        if (row.kind == SWITCH_KIND_FORM) words = {row.form};
        if (row.kind == SWITCH_KIND_OPTION) {
            words = {switch_usage_form(row)};
            if (row.long_name != nullptr) words.push_back(row.long_name);
        }
        for (const std::string& word : words) EXPECT_NE(page.find(word), std::string::npos) << word;
    }
    const size_t dashes = page.find("\n.B --\n");
    ASSERT_NE(dashes, std::string::npos);
    EXPECT_NE(page.substr(dashes, 200).find("switches"), std::string::npos) << "-- is not said to end the switches";
}

// ---------------------------------------------------------------------------
// The EPS on standard output: the same bytes as the file written by name.

// The PostScript without its %%Title line, and the preview: all that the
// name a file is written under does not move.
std::string without_title(const std::string& eps, bool preview) {
    EXPECT_EQ(preview ? testkit::binary_header_problem(eps) : "", "");
    const auto sections = testkit::split_sections(eps, preview);
    if (!sections) return "no sections";
    std::string ps(sections->postscript);
    const size_t title = ps.find("\r\n%%Title: ");
    if (title == std::string::npos) return "no title";
    ps.erase(title, ps.find("\r\n", title + 2) - title);
    return ps + std::string(sections->tiff);
}

struct StreamCase {
    std::string label;
    std::vector<std::string> switches;
};

class StandardOutput : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StandardOutput, GivesTheBytesOfTheFileWrittenByName) {
    const StreamCase& c = GetParam();
    const bool preview = std::find(c.switches.begin(), c.switches.end(), "/P") == c.switches.end();
    testkit::TempDir dir;
    testkit::write_file(dir.file("photo.gif"), small_gif(37, 21));
    auto args = [&](std::vector<std::string> rest) {
        std::vector<std::string> all = c.switches;
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    };
    const auto by_name = testkit::run_tamsel(args({"photo"}), dir.path());
    ASSERT_EQ(by_name.exit_status, 0);
    const std::string file = testkit::read_file(dir.file("PHOTO.EPS"));
    const std::string console = banner() + progress("-", preview, 37, 21) + closing();

    // -o - keeps the name NAME.EPS in the title: every byte is the file's.
    const auto to_pipe = testkit::run_tamsel(args({"-o", "-", "photo"}), dir.path());
    EXPECT_EQ(to_pipe.exit_status, 0);
    EXPECT_TRUE(to_pipe.output == file) << "-o - differs from PHOTO.EPS";
    EXPECT_EQ(to_pipe.errors, console);

    // From standard input, to standard output or to a file named by -o,
    // the title is the output's name, "-" for standard output.
    const auto piped = testkit::run_tamsel_reading(dir.file("photo.gif"), args({"-"}), dir.path());
    EXPECT_EQ(piped.exit_status, 0);
    EXPECT_EQ(piped.errors, console);
    EXPECT_NE(piped.output.find("\r\n%%Title: -\r\n"), std::string::npos);
    EXPECT_EQ(without_title(piped.output, preview), without_title(file, preview));
    const auto named = testkit::run_tamsel(args({"-o", "photo.eps", "photo.gif"}), dir.path());
    EXPECT_EQ(named.exit_status, 0);
    const std::string named_file = testkit::read_file(dir.file("photo.eps"));
    EXPECT_NE(named_file.find("\r\n%%Title: photo.eps\r\n"), std::string::npos);
    EXPECT_EQ(without_title(named_file, preview), without_title(file, preview));

    // Read from a pipe, the same bytes as from the file.
    const auto from_pipe = run_piped(dir.file("photo.gif"), args({"-"}), dir.path());
    EXPECT_EQ(from_pipe.exit_status, 0);
    EXPECT_TRUE(from_pipe.output == piped.output) << "a pipe on standard input changes the EPS";

    if (!preview) return;
    // epstool reads the header and both sections of the file that went
    // through the pipe.
    REQUIRE_TOOL("epstool");
    testkit::write_file(dir.file("piped.eps"), to_pipe.output);
    const auto check = testkit::run_process("epstool", {"--test-eps", "piped.eps"}, dir.path());
    EXPECT_EQ(check.exit_status, 0) << check.output << check.errors;
}

INSTANTIATE_TEST_SUITE_P(Switches, StandardOutput,
                         ::testing::Values(StreamCase{"preview", {}}, StreamCase{"no_preview", {"/P"}},
                                           StreamCase{"compact", {"/C"}}, StreamCase{"compact_no_preview", {"/C", "/P"}}),
                         [](const auto& param_info) { return param_info.param.label; });

}  // namespace
