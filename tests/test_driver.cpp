// SPDX-License-Identifier: MIT
// The driver as a user meets it: tamsel run as a process in a scratch
// directory, its standard output compared byte for byte, its exit status
// and the files it reads and writes.
#include <gtest/gtest.h>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "driver/switches.h"
#include "testkit/eps_checks.h"
#include "testkit/eps_layout.h"
#include "testkit/gif_encoder.h"
#include "testkit/test_env.h"
#include "testkit/work_files.h"

namespace {

namespace fs = std::filesystem;
using testkit::Frame;
using testkit::Gif;
using testkit::write_gif;

// Expected at the start of standard output in each run here, whether or not anything is converted.
// The rule under the title is 78 underscores, and the last "\n" leaves an empty line before
// whatever follows.
const std::string BANNER =
    "        TAMSEL version 1.1\n" + std::string(78, '_') + "\n" +
    "This program creates an encapsulated PostScript file from a GIF image of up to\n"
    "256 colours. The PostScript file will contain an accurate grey scale halftone\n"
    "of the GIF file, suitable for printing or importation into any desktop pub-\n"
    "lishing package which accepts EPS files (such as Ventura Publisher).\n"
    "\n";

// The leading newline does two jobs: it ends an "Error code N" line, which has no newline of its
// own, and it leaves an empty line after a progress line.
const std::string CLOSING_TEXT =
    "\n"
    "GIF and `Graphics Interchange Format' are trademarks of CompuServe, an\n"
    "H&R Block Company: your taxes prepared in full colour while you wait.\n";

// Starts with three bell characters. In the run that expects it, this line ends the output and
// CLOSING_TEXT does not follow.
const std::string FATAL_READ_ERROR = "\a\a\aFatal error - Error reading data.\n";

// progress("A.EPS", true, 5, 4) gives "Writing A.EPS with preview - basic image size: 5 x 4" and a
// newline. The name must be spelled as the driver prints it, directory included.
std::string progress(const std::string& name, bool preview, unsigned width, unsigned height) {
    return "Writing " + name + (preview ? " with" : " without") +
           " preview - basic image size: " + std::to_string(width) + " x " +
           std::to_string(height) + "\n";
}

// A small valid GIF; its size tells which file a run has read.
Gif small_gif(uint16_t width, uint16_t height) {
    Gif gif;
    // Four entries make a global table of 12 bytes; the test that patches an encoded GIF counts on
    // that size to find the image.
    gif.global_palette = testkit::grey_ramp_palette(4);
    Frame frame;
    frame.width = width;
    frame.height = height;
    // The last argument follows from the size alone, 3 x 2 giving 3 * 31 + 2 = 95, so a failing
    // run can be repeated with the same picture.
    frame.pixels = testkit::random_pixels(width, height, 4, width * 31u + height);
    gif.frames.push_back(frame);
    return gif;
}

// The default size is for files whose picture does not matter, such as those that must be left
// unread.
void write_small_gif(const std::string& path, uint16_t width = 3, uint16_t height = 2) {
    write_gif(path, small_gif(width, height));
}

// The preview is told by the binary header in front of the PostScript; the preview's own pixels
// are not looked at here.
bool has_preview(const std::string& path) { return testkit::has_binary_header(testkit::read_file(path)); }

// Every file and link under root, as paths relative to it.
std::set<std::string> files_under(const std::string& root) {
    std::set<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (!entry.is_directory()) found.insert(fs::relative(entry.path(), root).string());
    return found;
}

// ---------------------------------------------------------------------------
// Runs that convert nothing, and runs whose only file fails.

struct NoWorkCase {
    const char* label;
    std::vector<std::string> args;
    // No value and an empty string are different cases: without a value no file exists and the
    // open fails, while "" makes an empty file that opens and is then refused as not a GIF.
    std::optional<std::string> file_content;  // written as in.GIF when present
    std::string expected_output;
    int expected_status;
    // Compared whole with the run's error output, so several messages must come in the order of
    // the arguments that caused them.
    std::string expected_errors;  // the usage line, or the reason of the failure
};

// The bad GIF is built with its length, 14, because it holds zero bytes that would end a plain C
// string. Its aspect byte lies at offset 12, after 6 bytes of signature, 4 of size, the flags and
// the background; a value of 1 means (1 + 15) / 64 = 0.25, the ratio the message names.
TEST(DriverOutput, RunsWithoutConversionPrintExactlyWhatTheyShould) {
    // Aspect byte 1: the reader refuses it before any image.
    const std::string bad_format("GIF89a\x01\x00\x01\x00\x00\x00\x01\x3B", 14);
    const std::string usage = usage_line();
    // Runs given nothing but switches, known or not, exit with 0 and print the usage line as an
    // error. Where a file fails, the exit status equals the number after "Error code".
    const std::vector<NoWorkCase> cases = {
        {"no arguments", {}, std::nullopt, BANNER + CLOSING_TEXT, 0, usage},
        {"/P alone", {"/P"}, std::nullopt, BANNER + CLOSING_TEXT, 0, usage},
        {"unknown switches alone", {"/X", "/PX", "/"}, std::nullopt, BANNER + CLOSING_TEXT, 0,
         "tamsel: /X: not a switch, ignored (the switches are /P /C /F /R /T)\n"
         "tamsel: /PX: not a switch, ignored (the switches are /P /C /F /R /T)\n"
         "tamsel: /: not a switch, ignored (the switches are /P /C /F /R /T)\n" + usage},
        {"/C and /P alone", {"/C", "/P"}, std::nullopt, BANNER + CLOSING_TEXT, 0, usage},
        {"missing file", {"missing"}, std::nullopt, BANNER + "Error code 1" + CLOSING_TEXT, 1,
         "tamsel: missing: No such file or directory (tried missing.GIF, missing.gif, missing)\n"},
        {"not a GIF", {"in"}, "PNG is not GIF", BANNER + "Error code 2" + CLOSING_TEXT, 2,
         "tamsel: in.GIF: not a GIF file (its first byte is not 'G')\n"},
        {"empty file", {"in"}, "", BANNER + "Error code 2" + CLOSING_TEXT, 2,
         "tamsel: in.GIF: not a GIF file (it is empty)\n"},
        {"bad format", {"in"}, bad_format, BANNER + "Error code 3" + CLOSING_TEXT, 3,
         "tamsel: in.GIF: malformed GIF at byte offset 12: a pixel aspect ratio of 0.25 (byte 1), not square "
         "(only square pixels are drawn)\n"},
    };
    for (const NoWorkCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A new directory for each case, so that an in.GIF from one case cannot be read by the
        // next.
        testkit::TempDir dir;
        if (c.file_content) testkit::write_file(dir.file("in.GIF"), *c.file_content);
        const auto run = testkit::run_tamsel(c.args, dir.path());
        EXPECT_EQ(run.output, c.expected_output);
        EXPECT_EQ(run.exit_status, c.expected_status);
        EXPECT_EQ(run.errors, c.expected_errors);
        // Matters for the cases that name "in": a file refused before its first image must not
        // leave an output file behind.
        EXPECT_FALSE(testkit::file_exists(dir.file("IN.EPS")));
    }
}

// The two pictures differ in size, so the progress lines show that each output was made from its
// own input and in the order of the arguments.
TEST(DriverOutput, SuccessfulRunExitsZeroAfterTheClosingText) {
    testkit::TempDir dir;
    write_small_gif(dir.file("a.GIF"), 5, 4);
    write_small_gif(dir.file("b.GIF"), 2, 7);
    const auto run = testkit::run_tamsel({"a", "b"}, dir.path());
    EXPECT_EQ(run.output, BANNER + progress("A.EPS", true, 5, 4) + progress("B.EPS", true, 2, 7) +
                              CLOSING_TEXT);
    EXPECT_EQ(run.exit_status, 0);
}

// ---------------------------------------------------------------------------
// Names: which file is read and which is written for an argument.

struct NameCase {
    std::string label;
    std::string argument;
    // Empty means the scratch root itself.
    std::string run_in;      // directory below the scratch root to run in
    std::string gif_file;    // where the input lies, below the root
    std::string eps_file;    // where the output must appear, below the root
    // Differs from eps_file when the argument is not relative to the root: run in work, "../sun"
    // writes SUN.EPS below the root but is shown as ../SUN.EPS.
    std::string shown_name;  // the output name as the progress line gives it
    // Empty for no decoy. The test gives it a size other than the real input's, so reading it by
    // mistake changes the progress line.
    std::string decoy = "";  // another GIF beside it, which must not be read
};

// root is needed for the absolute-path case alone; the other cases are relative to the directory
// they run in.
std::vector<NameCase> name_cases(const std::string& root) {
    // Three parts of 100 characters make a long path while no single part, extension included,
    // exceeds 104. In the expected output just the last part turns to capitals, since directories
    // are kept as given.
    const std::string long_dir1(100, 'd'), long_dir2(100, 'e'), long_name(100, 'n');
    const std::string long_path = long_dir1 + "/" + long_dir2 + "/" + long_name;
    const std::string long_eps = long_dir1 + "/" + long_dir2 + "/" + std::string(100, 'N') + ".EPS";
    return {
        {"plain name", "photo", "", "photo.GIF", "PHOTO.EPS", "PHOTO.EPS"},
        {"extension replaced, case of input kept", "Photo.gif", "", "Photo.GIF", "PHOTO.EPS",
         "PHOTO.EPS"},
        {"other extension", "scan.pcx", "", "scan.GIF", "SCAN.EPS", "SCAN.EPS"},
        {"last full stop ends the name", "x.y.z", "", "x.y.GIF", "X.Y.EPS", "X.Y.EPS"},
        {"full stop before the extension, lower-case .gif", "sun.1.gif", "", "sun.1.gif", "SUN.1.EPS",
         "SUN.1.EPS", "sun.gif"},
        {"full stop before the extension, .GIF", "sun.1.gif", "", "sun.1.GIF", "SUN.1.EPS", "SUN.1.EPS",
         "sun.GIF"},
        {"the extension given is replaced", "sun.1", "", "sun.GIF", "SUN.EPS", "SUN.EPS", "sun.1.GIF"},
        {"trailing full stop", "photo.", "", "photo.GIF", "PHOTO.EPS", "PHOTO.EPS"},
        {"backslashes are ordinary bytes", "d:\\pics\\sun", "", "d:\\pics\\sun.GIF",
         "D:\\PICS\\SUN.EPS", "D:\\PICS\\SUN.EPS"},
        {"backslash parent: \\sun is the extension", "..\\sun", "", "..GIF", "..EPS", "..EPS"},
        {"name part empty", ".gif", "", ".GIF", ".EPS", ".EPS"},
        {"directory kept as given", "pics/sun", "", "pics/sun.GIF", "pics/SUN.EPS", "pics/SUN.EPS"},
        {"parent directory", "../sun", "work", "sun.GIF", "SUN.EPS", "../SUN.EPS"},
        {"full stop in a directory", "a.b/c.d", "", "a.b/c.GIF", "a.b/C.EPS", "a.b/C.EPS"},
        {"full stops in a directory and the name", "a.b/c.d.e", "", "a.b/c.d.GIF", "a.b/C.D.EPS",
         "a.b/C.D.EPS"},
        {"full stop in a directory, none in the name", "a.b/c", "", "a.b/c.GIF", "a.b/C.EPS",
         "a.b/C.EPS"},
        {"mixed-case directory", "Mixed.Dir/Sun.gif", "", "Mixed.Dir/Sun.GIF", "Mixed.Dir/SUN.EPS",
         "Mixed.Dir/SUN.EPS"},
        {"absolute path is a file name, not a switch", root + "/lower/photo", "", "lower/photo.GIF",
         "lower/PHOTO.EPS", root + "/lower/PHOTO.EPS"},
        {"lower-case .gif when .GIF is absent", "photo", "", "photo.gif", "PHOTO.EPS", "PHOTO.EPS"},
        {"lower-case .gif after a directory", "pics/sun.jpg", "", "pics/sun.gif", "pics/SUN.EPS",
         "pics/SUN.EPS"},
        {"bytes from 128 up kept", "caf\xC3\xA9-b\xE4r", "", "caf\xC3\xA9-b\xE4r.GIF",
         "CAF\xC3\xA9-B\xE4R.EPS", "CAF\xC3\xA9-B\xE4R.EPS"},
        {"300-character name", long_path, "", long_path + ".GIF", long_eps, long_eps},
    };
}

TEST(DriverNames, EachArgumentReadsAndWritesTheDerivedNames) {
    // Supplies a root to build the table with. Each case then runs in a directory of its own, so
    // paths that start with this one are moved over to that directory below.
    testkit::TempDir probe;
    for (const NameCase& c : name_cases(probe.path())) {
        SCOPED_TRACE(c.label);
        testkit::TempDir dir;
        // The absolute-path case names its own scratch root.
        const std::string argument =
            c.argument.rfind(probe.path(), 0) == 0 ? dir.path() + c.argument.substr(probe.path().size())
                                                   : c.argument;
        // The same change of root for the printed name: the probe's path followed by
        // /lower/PHOTO.EPS becomes this case's directory followed by /lower/PHOTO.EPS. Other names
        // pass through unchanged.
        const std::string shown =
            c.shown_name.rfind(probe.path(), 0) == 0
                ? dir.path() + c.shown_name.substr(probe.path().size())
                : c.shown_name;
        // The directory to run in must exist before the process starts. For "../sun" the input
        // lies in the root, so writing it would not bring work into being.
        if (!c.run_in.empty()) fs::create_directories(dir.file(c.run_in));
        write_small_gif(dir.file(c.gif_file), 6, 5);
        // Compared as a whole set after the run, so a stray file, an output under another name or
        // a vanished input each fails the case.
        std::set<std::string> expected_files{c.gif_file, c.eps_file};
        if (!c.decoy.empty()) {
            write_small_gif(dir.file(c.decoy), 2, 2);
            expected_files.insert(c.decoy);
        }

        const auto run = testkit::run_tamsel(
            {argument}, c.run_in.empty() ? dir.path() : dir.file(c.run_in));
        // 6 x 5 in the progress line proves that the intended GIF was read; the decoy would show 2
        // x 2.
        EXPECT_EQ(run.output, BANNER + progress(shown, true, 6, 5) + CLOSING_TEXT);
        EXPECT_EQ(run.exit_status, 0);
        EXPECT_EQ(files_under(dir.path()), expected_files);
        EXPECT_TRUE(has_preview(dir.file(c.eps_file)));
    }
}

// Both files exist side by side and differ in size, so 3 x 3 in the output tells that .GIF was
// taken. This needs a file system that tells upper from lower case; otherwise the second write
// would replace the first file.
TEST(DriverNames, UpperCaseExtensionIsPreferredOverLowerCase) {
    testkit::TempDir dir;
    write_small_gif(dir.file("photo.GIF"), 3, 3);
    write_small_gif(dir.file("photo.gif"), 9, 9);
    const auto run = testkit::run_tamsel({"photo"}, dir.path());
    EXPECT_EQ(run.output, BANNER + progress("PHOTO.EPS", true, 3, 3) + CLOSING_TEXT);
}

TEST(DriverNames, NeitherExtensionPresentIsErrorCodeOne) {
    struct MissingCase {
        std::string argument;
        std::vector<std::string> present;  // files that must not be taken for it
    };
    // Neither a mixed-case extension nor a name shortened at two full stops may match: "sun.2.gif"
    // loses its last part at most, so sun.gif is a different file.
    const std::vector<MissingCase> cases = {
        {"photo", {"photo.Gif"}},
        {"sun.2.gif", {"sun.gif", "sun.GIF"}},
    };
    for (const MissingCase& c : cases) {
        SCOPED_TRACE(c.argument);
        testkit::TempDir dir;
        for (const auto& name : c.present) write_small_gif(dir.file(name));
        const auto run = testkit::run_tamsel({c.argument}, dir.path());
        EXPECT_EQ(run.output, BANNER + "Error code 1" + CLOSING_TEXT);
        EXPECT_EQ(run.exit_status, 1);
        // The files present are unchanged in name and nothing was added, so the failed search left
        // no output.
        EXPECT_EQ(files_under(dir.path()), std::set<std::string>(c.present.begin(), c.present.end()));
    }
}

// ---------------------------------------------------------------------------
// Switches.

struct SwitchCase {
    std::vector<std::string> args;
    bool preview;
    // Whether the body is compact does not show in the progress line, so it has to be read from
    // the file.
    bool compact;
};

// A compact body announces the language level it needs.
bool is_compact(const std::string& eps) { return eps.find("\r\n%%LanguageLevel: 2\r\n") != std::string::npos; }

TEST(DriverSwitches, OnlyWholePAndCSwitchesActAndOnEveryFile) {
    // The rows vary case, position and repetition. A switch after the files still acts on both of
    // them, giving it twice does not turn it off again, and joined forms such as /CP count as
    // unknown and change nothing.
    const std::vector<SwitchCase> cases = {
        {{"a", "b"}, true, false},
        {{"/P", "a", "b"}, false, false},
        {{"/p", "a", "b"}, false, false},
        {{"a", "b", "/P"}, false, false},
        {{"a", "/P", "b", "/P"}, false, false},
        {{"/PX", "a", "b"}, true, false},
        {{"/X", "a", "b"}, true, false},
        {{"/", "a", "b"}, true, false},
        {{"/C", "a", "b"}, true, true},
        {{"a", "b", "/c"}, true, true},
        {{"a", "/C", "b", "/P"}, false, true},
        {{"/p", "a", "/c", "/C", "b"}, false, true},
        {{"/CP", "a", "b"}, true, false},
        {{"/PC", "a", "b"}, true, false},
        {{"/CX", "a", "b"}, true, false},
    };
    for (const SwitchCase& c : cases) {
        // The cases have no label, so the arguments joined by spaces name the failing one.
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        testkit::TempDir dir;
        write_small_gif(dir.file("a.GIF"), 4, 3);
        write_small_gif(dir.file("b.GIF"), 2, 2);
        const auto run = testkit::run_tamsel(c.args, dir.path());
        EXPECT_EQ(run.output, BANNER + progress("A.EPS", c.preview, 4, 3) +
                                  progress("B.EPS", c.preview, 2, 2) + CLOSING_TEXT);
        EXPECT_EQ(run.exit_status, 0);
        // Both outputs are examined, because a switch placed between or after the files could
        // otherwise miss the first one unnoticed.
        for (const char* out : {"A.EPS", "B.EPS"}) {
            const std::string eps = testkit::read_file(dir.file(out));
            EXPECT_EQ(testkit::has_binary_header(eps), c.preview) << out;
            EXPECT_EQ(is_compact(eps), c.compact) << out;
            // Without a preview the PostScript must begin at byte 0. On a file that is too short,
            // substr gives a shorter string, and the comparison fails without an exception.
            if (!c.preview) {
                EXPECT_EQ(eps.substr(0, testkit::PS_FIRST_LINE.size()), testkit::PS_FIRST_LINE) << out;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// Failures part-way through a batch.

TEST(DriverBatch, MissingSecondFileStopsTheBatchWithCodeOne) {
    testkit::TempDir dir;
    write_small_gif(dir.file("first.GIF"), 4, 4);
    write_small_gif(dir.file("third.GIF"), 4, 4);
    const auto run = testkit::run_tamsel({"first", "second", "third"}, dir.path());
    // The first file's progress line stays and the error code follows it directly, since the
    // missing file fails before any progress line of its own.
    EXPECT_EQ(run.output,
              BANNER + progress("FIRST.EPS", true, 4, 4) + "Error code 1" + CLOSING_TEXT);
    EXPECT_EQ(run.exit_status, 1);
    EXPECT_TRUE(has_preview(dir.file("FIRST.EPS")));
    // The third input exists and is sound, so the absence of its output shows that the batch
    // stopped at the second.
    EXPECT_FALSE(testkit::file_exists(dir.file("THIRD.EPS")));
}

TEST(DriverBatch, BadFormatAfterTheFirstImageKeepsThatImagesFileComplete) {
    testkit::TempDir dir;
    Gif gif = small_gif(7, 3);
    // Placed after the frame, so the reader meets the bad block once the image has already been
    // converted.
    gif.extensions_after.push_back({0x99});  // not a block a GIF may hold
    write_gif(dir.file("broken.GIF"), gif);
    write_small_gif(dir.file("later.GIF"));
    const auto run = testkit::run_tamsel({"broken", "later"}, dir.path());
    // Both the progress line and the error code appear: the image was under way before the fault
    // was found. The status is 3, as for a file malformed from the start.
    EXPECT_EQ(run.output,
              BANNER + progress("BROKEN.EPS", true, 7, 3) + "Error code 3" + CLOSING_TEXT);
    EXPECT_EQ(run.exit_status, 3);
    EXPECT_FALSE(testkit::file_exists(dir.file("LATER.EPS")));

    // Complete: the header is filled in and both sections are whole.
    EXPECT_EQ(testkit::check_finished_file(testkit::read_file(dir.file("BROKEN.EPS")), EpsOptions{}, 7, 3), "");
}

TEST(DriverBatch, UnreadableImageDataIsFatalWithoutClosingText) {
    testkit::TempDir dir;
    // A minimum code size of 12, beyond every size decoded, put in place
    // of the one the encoder wrote (it writes none beyond 11).
    std::vector<uint8_t> bytes = testkit::encode_gif(small_gif(5, 2));
    // 6 bytes of signature and 7 of screen descriptor make 13; with the 12 bytes of the table the
    // image begins at offset 25.
    const size_t image = 13 + 3 * 4;  // the header and the 4-entry global table
    // 0x2C opens an image descriptor. The check stops the test if the encoder's layout ever
    // differs, before the next step could patch some other byte.
    ASSERT_EQ(bytes.at(image), 0x2C);
    // The descriptor takes 10 bytes: the 0x2C, four 2-byte fields and the flags. With no local
    // palette the code size follows at once, at offset 35.
    bytes.at(image + 10) = 12;
    testkit::write_file(dir.file("bad.GIF"), bytes);
    write_small_gif(dir.file("next.GIF"));
    const auto run = testkit::run_tamsel({"bad", "next"}, dir.path());
    EXPECT_EQ(run.output, BANNER + progress("BAD.EPS", true, 5, 2) + FATAL_READ_ERROR);
    // The same status as for a missing file, so the text on standard output is what tells the two
    // failures apart.
    EXPECT_EQ(run.exit_status, 1);
    // The next input is valid, so its missing output shows that the fatal error ended the whole
    // batch.
    EXPECT_FALSE(testkit::file_exists(dir.file("NEXT.EPS")));

    // The file stays as far as it was written: room for the header, then
    // the header comments and prolog.
    const std::string eps = testkit::read_file(dir.file("BAD.EPS"));
    EXPECT_EQ(testkit::check_unfinished_file(eps, EpsOptions{}), "");
    const std::string last = "pixwidth pixheight scale\r\n" + std::string(testkit::PROLOG_LAST_LINE);
    // Without this check a shorter file would make the subtraction below wrap round, and substr
    // would throw.
    ASSERT_GE(eps.size(), last.size());
    // Comparing the very end of the file shows that nothing was written after the prolog, not
    // merely that the prolog is there.
    EXPECT_EQ(eps.substr(eps.size() - last.size()), last);
}

}  // namespace
