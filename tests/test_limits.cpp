// The program at its limits: the largest sizes a GIF can declare, long file
// names, and output files that cannot be created or written.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../fuzz/conversion_check.h"
#include "../fuzz/eps_checks.h"
#include "../fuzz/work_files.h"
#include "eps/eps_internal.h"
#include "../fuzz/process_outcome.h"
#include "support/eps_layout.h"
#include "support/gif_encoder.h"
#include "support/program_text.h"
#include "support/test_env.h"
#include "support/tiff_preview.h"

namespace {

using gif_test::Frame;
using gif_test::Gif;
using robust::RunEnding;

::testing::Environment* const allocations_may_fail = ::testing::AddGlobalTestEnvironment(new AllocationsMayFail);

robust::RunOutcome run(const std::vector<std::string>& args, const std::string& cwd) {
    const robust::ProgramText& program = tamsel_program_text();
    const auto result = test_env::run_tamsel(args, cwd);
    EXPECT_EQ(result.errors, "") << "nothing may reach standard error (sanitizer reports go there)";
    return robust::classify_run(result.output, result.exit_status, result.signal, program);
}

// Black, dark grey, light grey, white.
const std::vector<gif_test::Rgb> four_greys = {{0, 0, 0}, {90, 90, 90}, {170, 170, 170}, {255, 255, 255}};

// Index of pixel i in the large test images: runs of varying length.
uint8_t pattern_index(uint32_t i) { return static_cast<uint8_t>((i / 3 + i / 1000) % 4); }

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
    return gif_test::encode_gif(gif);
}

// Whatever the ending, the file holds only the header and the prolog.
void expect_only_prolog_left(const std::string& path, bool preview) {
    EXPECT_EQ(robust::check_unfinished_file(robust::read_bytes(path), preview), "");
}

struct HugeCase {
    const char* what;
    uint16_t height;
    bool preview;
    bool end_code;
    std::vector<RunEnding> allowed;
};

// An image of 65535 x 65535 with a few bytes of data ends at once. With the
// preview its PostScript would pass the 4 GiB that the binary header can
// describe; when the data does end, the writer says so before the body.
// At 65535 x 32767 the PostScript fits and only the preview behind it would
// pass the limit: that too is refused before the body, not after 4 GB.
TEST(Limits, LargestDeclaredImageWithFewBytesEndsQuickly) {
    const std::vector<HugeCase> cases = {
        {"no end code, /P", 65535, false, false, {RunEnding::fatal_data, RunEnding::no_memory}},
        {"no end code, preview", 65535, true, false, {RunEnding::fatal_data, RunEnding::no_memory}},
        {"early end code, preview", 65535, true, true, {RunEnding::no_memory, RunEnding::write_failed}},
        {"65535 x 32767, early end code, preview", 32767, true, true, {RunEnding::write_failed}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test_env::TempDir dir;
        gif_test::write_file(dir.file("huge.gif"), huge_gif(c.height, c.end_code));
        std::vector<std::string> args = {"huge"};
        if (!c.preview) args.insert(args.begin(), "/P");
        const auto outcome = run(args, dir.path());  // a generous process timeout guards against minutes
        ASSERT_EQ(outcome.problem, "");
        ASSERT_EQ(outcome.progress.size(), 1u);
        EXPECT_EQ(outcome.progress[0].width, 65535u);
        EXPECT_EQ(outcome.progress[0].height, c.height);
        EXPECT_NE(std::find(c.allowed.begin(), c.allowed.end(), outcome.ending), c.allowed.end())
            << "ending " << static_cast<int>(outcome.ending);
        expect_only_prolog_left(dir.file("HUGE.EPS"), c.preview);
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
    gif_image.width = 16;
    gif_image.height = 4;
    grey_map[0] = 0;
    grey_map[1] = 255;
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
        EXPECT_EQ(tiff_preview_fits(c.store.data(), UINT32_MAX - c.room), c.fits) << c.what;
}

// The grey of each pattern index as it must appear in the PostScript.
std::string hex_of(uint8_t index) {
    static const char* const digits[] = {"00", "5A", "AA", "FF"};
    return digits[index];
}

// 65535 x 1 and 1 x 65535 convert in full, with the preview.
TEST(Limits, LongestRowAndLongestColumnConvertWithPreview) {
    for (const auto& [width, height] : std::vector<std::pair<uint16_t, uint16_t>>{{65535, 1}, {1, 65535}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        test_env::TempDir dir;
        Gif gif;
        gif.global_palette = four_greys;
        Frame f;
        f.width = width;
        f.height = height;
        for (uint32_t i = 0; i < 65535; ++i) f.pixels.push_back(pattern_index(i));
        gif.frames = {f};
        gif_test::write_gif(dir.file("long.gif"), gif);

        const auto outcome = run({"long"}, dir.path());
        ASSERT_EQ(outcome.problem, "");
        ASSERT_EQ(outcome.ending, RunEnding::converted);
        const std::string eps = robust::read_bytes(dir.file("LONG.EPS"));
        ASSERT_EQ(robust::check_finished_file(eps, true, width, height), "");

        // Pixel i is at 2 i in a row of 65535, or at the start of row i in
        // a column.
        const auto sections = eps_layout::split_sections(eps, true);
        ASSERT_TRUE(sections);
        const auto parts = eps_layout::split_postscript(sections->postscript);
        ASSERT_TRUE(parts);
        const std::string_view rows = parts->rows;
        const size_t row_text = 2u * width + 2;
        const auto preview = tiff_preview::read_preview(sections->tiff, dir.file("preview.tif"));
        EXPECT_EQ(preview.width, width);
        EXPECT_EQ(preview.height, height);
        ASSERT_EQ(preview.rows.size(), height);
        for (const uint32_t i : {0u, 1u, 2u, 3u, 999u, 1000u, 32767u, 65533u, 65534u}) {
            const size_t at = width == 1 ? row_text * i : 2 * static_cast<size_t>(i);
            EXPECT_EQ(rows.substr(at, 2), hex_of(pattern_index(i))) << "pixel " << i;
            const bool white = width == 1 ? preview.bit(0, i) : preview.bit(i, 0);
            EXPECT_EQ(white, pattern_index(i) >= 2) << "preview pixel " << i;  // grey 170 and 255 are above 128
        }
    }
}

// A name of 300 characters: four directories and the file name.
TEST(Limits, FileNameOfThreeHundredCharactersConverts) {
    test_env::TempDir dir;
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
    f.pixels = gif_test::random_pixels(4, 3, 4, 1);
    gif.frames = {f};
    gif_test::write_gif(dir.file(argument + ".gif"), gif);

    const auto outcome = run({argument}, dir.path());
    ASSERT_EQ(outcome.problem, "");
    EXPECT_EQ(outcome.ending, RunEnding::converted);
    const std::string output = path + std::string(name.size(), 'N') + ".EPS";
    ASSERT_EQ(outcome.progress.size(), 1u);
    EXPECT_EQ(outcome.progress[0].name, output);
    const std::string eps = robust::read_bytes(dir.file(output));
    EXPECT_EQ(robust::check_finished_file(eps, true, 4, 3), "");
    EXPECT_NE(eps.find("%%Title: " + output + "\r\n"), std::string::npos);
}

std::vector<uint8_t> small_gif() {
    Gif gif;
    gif.global_palette = four_greys;
    Frame f;
    f.width = 300;
    f.height = 200;  // a body larger than any stdio buffer
    f.pixels = gif_test::random_pixels(300, 200, 4, 2);
    gif.frames = {f};
    return gif_test::encode_gif(gif);
}

// Output files that cannot be created or written: the program says so,
// before any progress line for a file it cannot create.
TEST(Limits, OutputThatCannotBeCreatedOrWritten) {
    struct Case {
        const char* what;
        const char* link_target;  // what PIC.EPS is a symbolic link to
        bool preview;
        RunEnding ending;
    };
    const std::vector<Case> cases = {
        {"link into a missing directory", "missing-directory/PIC.EPS", true, RunEnding::create_failed},
        {"link to /dev/full, preview", "/dev/full", true, RunEnding::write_failed},
        {"link to /dev/full, /P", "/dev/full", false, RunEnding::write_failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test_env::TempDir dir;
        gif_test::write_file(dir.file("pic.gif"), small_gif());
        ASSERT_EQ(::symlink(c.link_target, dir.file("PIC.EPS").c_str()), 0);
        std::vector<std::string> args = {"pic"};
        if (!c.preview) args.insert(args.begin(), "/P");
        const auto outcome = run(args, dir.path());
        ASSERT_EQ(outcome.problem, "");
        EXPECT_EQ(outcome.ending, c.ending);
        EXPECT_EQ(outcome.failed_name, "PIC.EPS");
        EXPECT_EQ(outcome.progress.size(), c.ending == RunEnding::create_failed ? 0u : 1u);
    }
}

// The same stop in process, for a path whose directory does not exist.
TEST(Limits, OutputPathInAMissingDirectoryIsReportedByName) {
    test_env::TempDir dir;
    gif_test::write_file(dir.file("pic.gif"), small_gif());
    const std::string output = dir.file("missing/PIC.EPS");
    const auto outcome = robust::check_conversion(dir.file("pic.gif"), output, true);
    EXPECT_EQ(outcome.messages, "Error creating " + output + "\n");
    EXPECT_EQ(outcome.stops, 1u);
    EXPECT_EQ(outcome.result, GIF_OK);
}

}  // namespace
