// SPDX-License-Identifier: MIT
// The program at its limits: the largest sizes a GIF can declare, the
// longest rows and columns, empty images, long file names, and output files
// that cannot be created or written.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "eps/eps_internal.h"
#include "eps/eps_reasons.h"
#include "testkit/allocations_may_fail.h"
#include "testkit/conversion_check.h"
#include "testkit/eps_checks.h"
#include "testkit/eps_layout.h"
#include "testkit/gif_encoder.h"
#include "testkit/hex.h"
#include "testkit/modes.h"
#include "testkit/process_outcome.h"
#include "testkit/program_text.h"
#include "testkit/test_env.h"
#include "testkit/tiff_preview.h"
#include "testkit/work_files.h"

namespace {

// The writer's reason for a store it cannot allocate.
std::string no_memory_reason(uint32_t width, uint32_t height) {
    char text[sizeof EPS_REASON_NO_MEMORY_FOR + 20];
    std::snprintf(text, sizeof text, EPS_REASON_NO_MEMORY_FOR, width, height);
    return text;
}

using testkit::Frame;
using testkit::Gif;
using testkit::RunEnding;

::testing::Environment* const allocations_may_fail = ::testing::AddGlobalTestEnvironment(new testkit::AllocationsMayFail);

// Runs the program and reads how the run ended; raw, when given, gets the
// run itself.
testkit::RunOutcome run(const std::vector<std::string>& args, const std::string& cwd,
                       testkit::RunResult* raw = nullptr) {
    const testkit::ProgramText& program = testkit::tamsel_program_text();
    const auto result = testkit::run_tamsel(args, cwd);
    if (raw != nullptr) *raw = result;
    // Sanitizer reports on standard error are problems too.
    return testkit::classify_run(result.output, result.errors, result.exit_status, result.signal, program);
}

// Black, dark grey, light grey, white.
const std::vector<testkit::Rgb> four_greys = {{0, 0, 0}, {90, 90, 90}, {170, 170, 170}, {255, 255, 255}};

std::vector<uint8_t> huge_gif(uint16_t height, bool end_code) {
    Gif gif;
    gif.global_palette = four_greys;
    Frame f;
    f.width = 65535;
    f.height = height;
    f.pixels = std::vector<uint8_t>(20, 1);  // far fewer than declared
    f.lzw.end_code = end_code;
    f.lzw.terminator = end_code;
    f.lzw.min_code_size = 2;
    gif.frames = {f};
    gif.trailer = end_code;
    return testkit::encode_gif(gif);
}

// Whatever the ending, the file holds only the header and the prolog.
void expect_only_prolog_left(const std::string& path, const EpsOptions& options) {
    EXPECT_EQ(testkit::check_unfinished_file(testkit::read_file(path), options), "");
}

struct HugeCase {
    const char* what;
    uint16_t height;
    bool preview;
    bool end_code;
    std::vector<RunEnding> allowed;
    bool compact = false;  // /C
};

// An image of 65535 x 65535 with a few bytes of data ends at once. With the
// preview its PostScript would pass the 4 GiB that the binary header can
// describe; when the data does end, the writer says so before the body.
// At 65535 x 32767 the PostScript fits and only the preview behind it would
// pass the limit: that too is refused before the body, not after 4 GB.
// With /C the decision is made on the same figure, the hex body's size.
TEST(Limits, LargestDeclaredImageWithFewBytesEndsQuickly) {
    const std::vector<HugeCase> cases = {
        {"no end code, /P", 65535, false, false, {RunEnding::fatal_data, RunEnding::no_memory}},
        {"no end code, preview", 65535, true, false, {RunEnding::fatal_data, RunEnding::no_memory}},
        {"early end code, preview", 65535, true, true, {RunEnding::no_memory, RunEnding::write_failed}},
        {"65535 x 32767, early end code, preview", 32767, true, true, {RunEnding::write_failed}},
        {"65535 x 32767, early end code, preview, /C", 32767, true, true, {RunEnding::write_failed}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::TempDir dir;
        testkit::write_file(dir.file("huge.gif"), huge_gif(c.height, c.end_code));
        std::vector<std::string> args = {"huge"};
        if (!c.preview) args.insert(args.begin(), "/P");
        if (c.compact) args.insert(args.begin(), "/C");
        const auto outcome = run(args, dir.path());  // a generous process timeout guards against minutes
        ASSERT_EQ(outcome.problem, "");
        ASSERT_EQ(outcome.progress.size(), 1u);
        EXPECT_EQ(outcome.progress[0].width, 65535u);
        EXPECT_EQ(outcome.progress[0].height, c.height);
        EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), outcome.ending), c.allowed.end())
            << "ending " << static_cast<int>(outcome.ending);
        // The reason says why, and for the preview's limit, what to do.
        switch (outcome.ending) {
            case RunEnding::write_failed:
                EXPECT_EQ(outcome.reason, std::string("HUGE.EPS: ") + EPS_REASON_TOO_LARGE_FOR_PREVIEW);
                break;
            case RunEnding::no_memory:
                EXPECT_EQ(outcome.reason, "huge.gif: " + no_memory_reason(65535, c.height));
                break;
            default:
                EXPECT_EQ(outcome.reason.rfind("huge.gif: broken image data at byte offset ", 0), 0u) << outcome.reason;
        }
        expect_only_prolog_left(dir.file("HUGE.EPS"),
                                {.preview = c.preview, .compressor = c.compact ? EPS_COMPRESSOR_LZW : EPS_COMPRESSOR_NONE,
                                 .text = c.compact ? EPS_TEXT_ASCII85 : EPS_TEXT_HEX});
    }
}

// The binary header's fields are 32-bit: a file may end at 4 GiB - 1 and no
// later, and a sum that wraps must not pass.
TEST(Limits, BinaryHeaderDescribesFilesEndingBy4GiB) {
    const struct {
        uint64_t postscript_end, tiff_length;
        bool fits;
    } cases[] = {
        {UINT32_MAX - 98, 98, true},
        {UINT32_MAX - 98, 99, false},
        {UINT32_MAX - 97, 98, false},
        {UINT32_MAX, 0, true},
        {uint64_t{UINT32_MAX} + 1, 0, false},
        {30 + 500, uint64_t{UINT32_MAX} - 530, true},
        {30 + 500, uint64_t{1} << 63, false},
        {uint64_t{1} << 63, uint64_t{1} << 63, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(binary_header_can_describe(c.postscript_end, c.tiff_length), c.fits)
            << c.postscript_end << " + " << c.tiff_length;
}

// Near the limit the preview's real size decides, not its bounds. A 16 x 4
// image has two preview bytes a row: its TIFF section is 98 bytes of header
// and directory plus 2 to 4 bytes a row. Rows of one value pack to a run
// (2 bytes), rows of eight black and eight white to a literal pair (3 bytes).
TEST(Limits, PreviewFitsByItsPackedSizeNearTheLimit) {
    const EpsGeometry picture{.width = 16, .height = 4, .pixwidth = 20, .pixheight = 5, .left = 0, .bottom = 0};
    uint8_t levels[256] = {};
    levels[1] = 255;
    std::vector<uint8_t> flat(16 * 4, 0), halves(16 * 4);
    for (size_t i = 0; i < halves.size(); ++i) halves[i] = i % 16 < 8 ? 0 : 1;
    const struct {
        const char* what;
        const std::vector<uint8_t>& store;
        uint64_t room;  // bytes left after the PostScript section
        bool fits;
    } cases[] = {
        {"below the least any such preview takes", flat, 105, false},
        {"the flat preview exactly", flat, 106, true},
        {"one byte short of the two-halves preview", halves, 109, false},
        {"the two-halves preview exactly", halves, 110, true},
        {"the most any such preview takes", halves, 114, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tiff_preview_fits(picture, c.store.data(), levels, UINT32_MAX - c.room), c.fits) << c.what;
}

struct EdgeSize {
    uint16_t width, height;
    bool preview;
    uint32_t drawn_width, drawn_height;  // points: 1.25 per pixel with the preview, truncated
    const char* box;                     // the bounding box: the drawn picture, shifted without the preview
};

// Each of the prolog's lines that carry a size is there: the picture's
// width and height, the size it is drawn at and its bounding box.
void expect_size_lines(std::string_view prolog, const EdgeSize& c) {
    const auto n = [](uint32_t v) { return std::to_string(v); };
    const std::string lines[] = {
        "%%TemplateBox:0 0 " + n(c.width) + " " + n(c.height), std::string("%%BoundingBox:") + c.box,
        "/width " + n(c.width) + " def",                     "/height " + n(c.height) + " def",
        "/pixwidth " + n(c.drawn_width) + " def",            "/pixheight " + n(c.drawn_height) + " def",
    };
    for (const std::string& line : lines)
        EXPECT_NE(prolog.find("\r\n" + line + "\r\n"), std::string_view::npos) << "no line " << line;
}

std::string describe(const EdgeSize& c) {
    return std::to_string(c.width) + " x " + std::to_string(c.height) + (c.preview ? " with preview" : " without");
}

// 65535 x 1 and 1 x 65535 convert in full: every sample in the PostScript,
// every pixel in the preview, and the sizes in the prolog.
TEST(Limits, LongestRowAndLongestColumnConvertInFull) {
    const EdgeSize cases[] = {
        {65535, 1, true, 81918, 1, "0 0 81918 1"},
        {65535, 1, false, 65535, 1, "25 40 65560 41"},
        {1, 65535, true, 1, 81918, "0 0 1 81918"},
        {1, 65535, false, 1, 65535, "25 40 26 65575"},
    };
    for (const EdgeSize& c : cases) {
        SCOPED_TRACE(describe(c));
        testkit::TempDir dir;
        // Entry i is grey i: a pixel's samples are the hex digits of its index.
        const auto pixels = testkit::random_pixels(c.width, c.height, 256, c.width);
        const auto frame = testkit::make_frame(c.width, c.height, pixels);
        testkit::write_gif(dir.file("edge.gif"), testkit::make_gif(testkit::grey_ramp_palette(256), {frame}));
        std::vector<std::string> args = {"edge"};
        if (!c.preview) args.insert(args.begin(), "/P");
        const auto outcome = run(args, dir.path());
        ASSERT_EQ(outcome.problem, "");
        ASSERT_EQ(outcome.ending, RunEnding::converted);
        const std::string eps = testkit::read_file(dir.file("EDGE.EPS"));
        ASSERT_EQ(testkit::check_finished_file(eps, {.preview = c.preview}, c.width, c.height), "");

        const auto sections = testkit::split_sections(eps, c.preview);
        ASSERT_TRUE(sections);
        const auto parts = testkit::split_postscript(sections->postscript);
        ASSERT_TRUE(parts);
        expect_size_lines(parts->prolog, c);
        std::string rows;
        for (size_t at = 0; at < pixels.size(); at += c.width) rows += testkit::hex_digits(&pixels[at], c.width) + "\r\n";
        EXPECT_TRUE(parts->rows == rows) << "the samples differ from the pixels' levels";
        if (!c.preview || !testkit::libtiff_available()) continue;

        const auto preview = testkit::read_preview(sections->tiff, dir.file("preview.tif"));
        EXPECT_EQ(preview.width, c.width);
        EXPECT_EQ(preview.height, c.height);
        ASSERT_EQ(preview.rows.size(), c.height);
        size_t wrong = 0;
        for (size_t i = 0; i < pixels.size(); ++i) {
            const auto x = static_cast<uint32_t>(i % c.width), y = static_cast<uint32_t>(i / c.width);
            if (preview.bit(x, y) != (pixels[i] > 128) && ++wrong <= 5)
                ADD_FAILURE() << "preview pixel " << i << " of grey " << int{pixels[i]};
        }
        EXPECT_EQ(wrong, 0u) << "wrong preview pixels";
    }
    REQUIRE_LIBTIFF();  // the rest is checked; only the preview's pixels were not read back
}

// An image of width or height 0 has an empty store, which cannot be had:
// the writer stops after the prolog.
TEST(Limits, ZeroWidthOrHeightStopsAfterTheProlog) {
    const EdgeSize cases[] = {
        {0, 5, true, 0, 6, "0 0 0 6"},
        {0, 5, false, 0, 5, "25 40 25 45"},
        {5, 0, true, 6, 0, "0 0 6 0"},
        {7, 0, false, 7, 0, "25 40 32 40"},
    };
    for (const EdgeSize& c : cases) {
        SCOPED_TRACE(describe(c));
        testkit::TempDir dir;
        testkit::write_gif(dir.file("flat.gif"),
                            testkit::make_gif(four_greys, {testkit::make_frame(c.width, c.height, {})}));
        std::vector<std::string> args = {"flat"};
        if (!c.preview) args.insert(args.begin(), "/P");
        const auto outcome = run(args, dir.path());
        ASSERT_EQ(outcome.problem, "");
        EXPECT_EQ(outcome.ending, RunEnding::no_memory);
        EXPECT_EQ(outcome.reason, std::string("flat.gif: the image is 0 pixels ") + (c.width == 0 ? "wide" : "high"));
        ASSERT_EQ(outcome.progress.size(), 1u);
        EXPECT_EQ(outcome.progress[0].name, "FLAT.EPS");
        EXPECT_EQ(outcome.progress[0].preview, c.preview);
        EXPECT_EQ(outcome.progress[0].width, c.width);
        EXPECT_EQ(outcome.progress[0].height, c.height);
        const std::string eps = testkit::read_file(dir.file("FLAT.EPS"));
        EXPECT_EQ(testkit::check_unfinished_file(eps, {.preview = c.preview}), "");
        expect_size_lines(eps, c);
    }
}

// A name of 300 characters: four directories and the file name.
TEST(Limits, FileNameOfThreeHundredCharactersConverts) {
    testkit::TempDir dir;
    std::string path;
    for (char c : {'a', 'b', 'c', 'd'}) {
        path += std::string(60, c);
        ASSERT_EQ(::mkdir(dir.file(path).c_str(), 0700), 0);
        path += '/';
    }
    const std::string name(300 - path.size(), 'n');
    const std::string argument = path + name;
    ASSERT_EQ(argument.size(), 300u);
    Gif gif;
    gif.global_palette = four_greys;
    Frame f;
    f.width = 4;
    f.height = 3;
    f.pixels = testkit::random_pixels(4, 3, 4, 1);
    gif.frames = {f};
    testkit::write_gif(dir.file(argument + ".gif"), gif);

    const auto outcome = run({argument}, dir.path());
    ASSERT_EQ(outcome.problem, "");
    EXPECT_EQ(outcome.ending, RunEnding::converted);
    const std::string output = path + std::string(name.size(), 'N') + ".EPS";
    ASSERT_EQ(outcome.progress.size(), 1u);
    EXPECT_EQ(outcome.progress[0].name, output);
    const std::string eps = testkit::read_file(dir.file(output));
    EXPECT_EQ(testkit::check_finished_file(eps, EpsOptions{}, 4, 3), "");
    EXPECT_NE(eps.find("%%Title: " + output + "\r\n"), std::string::npos);
}

std::vector<uint8_t> small_gif() {
    Gif gif;
    gif.global_palette = four_greys;
    Frame f;
    f.width = 300;
    f.height = 200;  // a body larger than any stdio buffer
    f.pixels = testkit::random_pixels(300, 200, 4, 2);
    gif.frames = {f};
    return testkit::encode_gif(gif);
}

// Output files that cannot be created or written end the run with the
// program's message, after the progress line only for a file it could
// create; the files named after it are not converted.
TEST(Limits, OutputThatCannotBeCreatedOrWrittenIsFatal) {
    struct Case {
        const char* what;
        const char* link_target;  // what pics/SUN.EPS is a link to; null: a directory of that name
        uint16_t width, height;
        bool preview;
        RunEnding ending;
        const char* reason;  // the system's, on standard error
    };
    const Case cases[] = {
        {"link into a missing directory", "no/such/dir/SUN.EPS", 3, 2, true, RunEnding::create_failed,
         "No such file or directory"},
        {"link into a missing directory, /P", "no/such/dir/SUN.EPS", 3, 2, false, RunEnding::create_failed,
         "No such file or directory"},
        {"output name is a directory", nullptr, 3, 2, true, RunEnding::create_failed, "Is a directory"},
        {"link to /dev/full", "/dev/full", 3, 2, true, RunEnding::write_failed, "No space left on device"},
        {"link to /dev/full, /P", "/dev/full", 3, 2, false, RunEnding::write_failed, "No space left on device"},
        // A body larger than any stdio buffer: the writes fail before the end.
        {"link to /dev/full, 300 x 200", "/dev/full", 300, 200, true, RunEnding::write_failed,
         "No space left on device"},
        {"link to /dev/full, 300 x 200, /P", "/dev/full", 300, 200, false, RunEnding::write_failed,
         "No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testkit::TempDir dir;
        testkit::write_gif(dir.file("pics/sun.GIF"),
                            testkit::make_gif(four_greys, {testkit::random_frame(c.width, c.height, 4, 2)}));
        testkit::write_gif(dir.file("next.GIF"), testkit::make_gif(four_greys, {testkit::random_frame(3, 2, 4, 3)}));
        const std::string eps = dir.file("pics/SUN.EPS");
        if (c.link_target != nullptr)
            ASSERT_EQ(::symlink(c.link_target, eps.c_str()), 0);
        else
            ASSERT_EQ(::mkdir(eps.c_str(), 0700), 0);
        std::vector<std::string> args = {"pics/sun", "next"};
        if (!c.preview) args.insert(args.begin(), "/P");
        testkit::RunResult raw;
        const auto outcome = run(args, dir.path(), &raw);
        ASSERT_EQ(outcome.problem, "");
        EXPECT_EQ(outcome.ending, c.ending);
        EXPECT_EQ(outcome.failed_name, "pics/SUN.EPS");
        EXPECT_EQ(outcome.reason, "pics/SUN.EPS: " + std::string(c.reason));
        const bool created = c.ending == RunEnding::write_failed;
        EXPECT_EQ(outcome.progress.size(), created ? 1u : 0u);
        const std::string progress = "Writing pics/SUN.EPS " + std::string(c.preview ? "with" : "without") +
                                     " preview - basic image size: " + std::to_string(c.width) + " x " +
                                     std::to_string(c.height) + "\n";
        EXPECT_EQ(raw.output, testkit::tamsel_program_text().banner + (created ? progress + "Error writing " : "Error creating ") +
                                  "pics/SUN.EPS\n");
        EXPECT_EQ(raw.exit_status, 1);
        EXPECT_FALSE(testkit::file_exists(dir.file("NEXT.EPS")));
    }
}

// The same stop in process, for a path whose directory does not exist.
TEST(Limits, OutputPathInAMissingDirectoryIsReportedByName) {
    testkit::TempDir dir;
    testkit::write_file(dir.file("pic.gif"), small_gif());
    const std::string output = dir.file("missing/PIC.EPS");
    const auto outcome = testkit::check_conversion(dir.file("pic.gif"), output, testkit::every_mode().front());
    EXPECT_EQ(outcome.messages, "Error creating " + output + "\n");
    EXPECT_EQ(outcome.stops, 1u);
    EXPECT_EQ(outcome.result, GIF_OK);
}

}  // namespace
