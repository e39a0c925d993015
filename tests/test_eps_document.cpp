// SPDX-License-Identifier: MIT
// The EPS document tamsel writes: byte-exact text against hand-written
// golden files, the grey level of each colour, levels that carry over, the
// image store, and which image a file keeps.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "eps/eps.h"
#include "gif/gif.h"
#include "testkit/eps_layout.h"
#include "testkit/gif_encoder.h"
#include "testkit/hex.h"
#include "testkit/stdout_capture.h"
#include "testkit/test_env.h"
#include "testkit/work_files.h"

namespace {

using testkit::Frame;
using testkit::Gif;
using testkit::Rgb;
using testkit::make_frame;
using testkit::make_gif;
using testkit::write_gif;

std::vector<Rgb> greys(const std::vector<int>& levels) {
    std::vector<Rgb> palette;
    for (int v : levels) palette.push_back({uint8_t(v), uint8_t(v), uint8_t(v)});
    return palette;
}

// Entry i is (i, i, i): a neutral grey's level is its own value, so the
// expected hex digits of a pixel are those of its index.
std::vector<Rgb> identity_greys() {
    std::vector<int> levels;
    for (int i = 0; i < 256; ++i) levels.push_back(i);
    return greys(levels);
}

// Data lines of an image whose pixel levels equal its indices.
std::vector<std::string> identity_rows(const std::vector<uint8_t>& pixels, uint32_t width) {
    std::vector<std::string> rows;
    for (size_t at = 0; at < pixels.size(); at += width) rows.push_back(testkit::hex_digits(&pixels[at], width));
    return rows;
}

// What follows the prolog: the data lines and the trailer. The golden files
// pin the prolog itself.
std::string after_prolog(const std::string& document) {
    const auto parts = testkit::split_postscript(document);
    if (!parts) {
        ADD_FAILURE() << "no prolog ending in dopic, or no trailer, in " << document.size() << " bytes";
        return {};
    }
    return std::string(parts->rows) + std::string(parts->ending);
}

// The data lines and the trailer that must follow the prolog.
std::string rows_and_trailer(const std::vector<std::string>& rows) {
    std::string text;
    for (const std::string& row : rows) text += row + "\r\n";
    return text + std::string(testkit::PS_ENDING);
}

// Checks the binary header of a file with a preview and returns its
// PostScript section.
std::string postscript_section(const std::string& eps) {
    EXPECT_EQ(testkit::binary_header_problem(eps), "");
    const auto sections = testkit::split_sections(eps, true);
    return sections ? std::string(sections->postscript) : std::string();
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));  // whatever follows the last CR LF
    return lines;
}

// Equal texts; on a difference, names the first line that differs instead
// of printing megabytes.
void expect_same_text(const std::string& actual, const std::string& expected) {
    if (actual == expected) return;
    const auto a = split_lines(actual), e = split_lines(expected);
    size_t i = 0;
    while (i < a.size() && i < e.size() && a[i] == e[i]) ++i;
    const auto shorten = [](const std::string& s) { return s.size() > 200 ? s.substr(0, 200) + "..." : s; };
    ADD_FAILURE() << "texts differ first at line " << i + 1 << " (actual " << actual.size()
                  << " bytes, expected " << expected.size() << ")\n  actual:   "
                  << (i < a.size() ? shorten(a[i]) : "<none>")
                  << "\n  expected: " << (i < e.size() ? shorten(e[i]) : "<none>");
}

// ---------------------------------------------------------------------------
// Golden files: written by hand, not by tamsel; see golden/README.md.

Gif tiny_gif() { return make_gif(greys({10, 255}), {make_frame(1, 1, {0})}); }

Gif colours_gif() {
    const std::vector<Rgb> palette = {{255, 0, 0},   {0, 255, 0}, {0, 0, 255},     {255, 255, 0},
                                      {1, 209, 49},  {128, 128, 128}, {0, 0, 0}, {255, 255, 255}};
    return make_gif(palette, {make_frame(3, 2, {0, 1, 2, 3, 4, 7})});
}

Gif ramp_gif() {
    const std::vector<uint8_t> pixels = {0, 1, 2, 3, 4, 5, 6, 7, 7, 6, 5, 4, 3, 2, 1, 0, 0, 7, 0, 7};
    return make_gif(greys({0, 10, 64, 128, 129, 200, 254, 255}),
                    {make_frame(4, 5, pixels, {}, /*interlaced=*/true)});
}

struct GoldenCase {
    const char* golden;  // file in tests/golden
    Gif (*gif)();
    const char* argument;
    const char* output;
    bool preview;
};

TEST(EpsGolden, OutputMatchesHandWrittenDocuments) {
    const GoldenCase cases[] = {
        {"tiny_1x1.eps", tiny_gif, "tiny", "TINY.EPS", false},
        {"colours_3x2.eps", colours_gif, "colours", "COLOURS.EPS", false},
        {"colours_3x2_preview.ps", colours_gif, "colours", "COLOURS.EPS", true},
        {"ramp_4x5.eps", ramp_gif, "ramp", "RAMP.EPS", false},
        {"ramp_4x5_preview.ps", ramp_gif, "ramp", "RAMP.EPS", true},
    };
    for (const GoldenCase& c : cases) {
        SCOPED_TRACE(c.golden);
        const std::string golden =
            testkit::read_file(testkit::source_dir() + "/tests/golden/" + c.golden);
        ASSERT_FALSE(golden.empty());
        testkit::TempDir dir;
        write_gif(dir.file(std::string(c.argument) + ".GIF"), c.gif());
        std::vector<std::string> args = {c.argument};
        if (!c.preview) args.push_back("/P");
        const auto run = testkit::run_tamsel(args, dir.path());
        ASSERT_EQ(run.exit_status, 0) << run.output;
        const std::string eps = testkit::read_file(dir.file(c.output));
        EXPECT_EQ(c.preview ? postscript_section(eps) : eps, golden);
    }
}

// ---------------------------------------------------------------------------
// Grey levels: (30 R + 59 G + 11 B) div 100, exactly.

TEST(EpsGreyLevels, ColourEntriesGiveTheirTruncatedWeightedSum) {
    struct Entry {
        Rgb colour;
        uint8_t level;
    };
    const std::vector<Entry> table = {
        {{0, 0, 0}, 0},         {{255, 255, 255}, 255}, {{128, 128, 128}, 128},
        {{64, 64, 64}, 64},     {{10, 10, 10}, 10},     {{1, 209, 49}, 129},
        {{255, 0, 0}, 76},      {{0, 255, 0}, 150},     {{0, 0, 255}, 28},
        {{255, 255, 0}, 226},   {{0, 0, 9}, 0},         {{7, 0, 0}, 2},
        {{200, 100, 50}, 124},  {{255, 255, 254}, 254}, {{0, 1, 0}, 0},
        {{3, 3, 4}, 3},
    };
    std::vector<Rgb> palette;
    std::vector<uint8_t> pixels, levels;
    for (size_t i = 0; i < table.size(); ++i) {
        palette.push_back(table[i].colour);
        pixels.push_back(static_cast<uint8_t>(i));
        levels.push_back(table[i].level);
    }
    const auto width = static_cast<uint16_t>(pixels.size());
    testkit::TempDir dir;
    write_gif(dir.file("grey.GIF"), make_gif(palette, {make_frame(width, 1, pixels)}));
    ASSERT_EQ(testkit::run_tamsel({"/P", "grey"}, dir.path()).exit_status, 0);
    expect_same_text(after_prolog(testkit::read_file(dir.file("GREY.EPS"))),
                     rows_and_trailer({testkit::hex_digits(levels.data(), levels.size())}));
}

TEST(EpsGreyLevels, EveryNeutralGreyKeepsItsValue) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < 256; ++i) pixels.push_back(static_cast<uint8_t>(i));
    testkit::TempDir dir;
    write_gif(dir.file("ramp.GIF"), make_gif(identity_greys(), {make_frame(256, 1, pixels)}));
    ASSERT_EQ(testkit::run_tamsel({"/P", "ramp"}, dir.path()).exit_status, 0);
    expect_same_text(after_prolog(testkit::read_file(dir.file("RAMP.EPS"))),
                     rows_and_trailer(identity_rows(pixels, 256)));
}

// ---------------------------------------------------------------------------
// Levels carry over: a table sets only its own entries, and nothing clears
// them. Once a file has read a table, the indices beyond the largest it has
// read are black, as in a fresh process; a file without any table draws
// with the levels the files before it left.

struct CarryCase {
    const char* label;
    std::vector<Gif> files;    // converted in order as f0, f1, ...
    uint16_t width;            // of the last file's last image, one row high
    std::string expected_row;  // its data line
};

TEST(EpsGreyLevels, LevelsCarryOverBetweenImagesAndFiles) {
    const std::vector<uint8_t> four = {0, 1, 2, 3};
    const std::vector<uint8_t> eight = {0, 1, 2, 3, 4, 5, 6, 7};
    const std::vector<CarryCase> cases = {
        {"a later image's smaller local table keeps the earlier upper levels",
         {make_gif({}, {make_frame(4, 1, four, greys({0x10, 0x20, 0x30, 0x40})),
                        make_frame(4, 1, four, greys({0xE0, 0xF0}))})},
         4, "E0F03040"},
        {"a second file's smaller global table: the indices beyond it are black, as in a run of its own",
         {make_gif(greys({0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}), {make_frame(1, 1, {0})}),
          make_gif(greys({0xA0, 0xB0}), {make_frame(8, 1, eight)})},
         8, "A0B0000000000000"},
        {"within a file, the indices beyond its largest table are black",
         {make_gif(greys({0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}), {make_frame(1, 1, {0})}),
          make_gif({}, {make_frame(1, 1, {0}, greys({0x10, 0x20, 0x30, 0x40})),
                        make_frame(8, 1, eight, greys({0xE0, 0xF0}))})},
         8, "E0F0304000000000"},
        {"a file without any table takes the previous file's levels",
         {make_gif(greys({0x10, 0x20, 0x30, 0x40}), {make_frame(1, 1, {0})}),
          make_gif({}, {make_frame(4, 1, four)})},
         4, "10203040"},
        {"a first file without any table is all black",
         {make_gif({}, {make_frame(8, 1, eight)})}, 8, "0000000000000000"},
    };
    for (const CarryCase& c : cases) {
        SCOPED_TRACE(c.label);
        testkit::TempDir dir;
        std::vector<std::string> args = {"/P"};
        // 'f' + ..., not "f" + ...: GCC 12 at -O2 warns falsely (-Wrestrict).
        for (size_t i = 0; i < c.files.size(); ++i) {
            args.push_back('f' + std::to_string(i));
            write_gif(dir.file(args.back() + ".GIF"), c.files[i]);
        }
        ASSERT_EQ(testkit::run_tamsel(args, dir.path()).exit_status, 0);
        const std::string last = 'F' + std::to_string(c.files.size() - 1) + ".EPS";
        expect_same_text(after_prolog(testkit::read_file(dir.file(last))),
                     rows_and_trailer({c.expected_row}));
    }
}

// ---------------------------------------------------------------------------
// The image store.

TEST(EpsImageStore, StoreLargerThan64KibPutsEveryRowInPlace) {
    const uint16_t width = 400, height = 200;  // 80,000 bytes
    const auto pixels = testkit::random_pixels(width, height, 256, 4242);
    for (bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "sequential");
        testkit::TempDir dir;
        write_gif(dir.file("big.GIF"),
                  make_gif(identity_greys(), {make_frame(width, height, pixels, {}, interlaced)}));
        ASSERT_EQ(testkit::run_tamsel({"/P", "big"}, dir.path()).exit_status, 0);
        expect_same_text(after_prolog(testkit::read_file(dir.file("BIG.EPS"))),
                     rows_and_trailer(identity_rows(pixels, width)));
    }
}

// Rows that the data never delivers come out as index 0's level, whatever
// the heap held before.
TEST(EpsImageStore, RowsNeverDeliveredAreIndexZero) {
    const uint16_t side = 16;
    const auto palette = greys({0x20, 0x40, 0x60, 0xFF});
    // Five and a half rows of data: the half row is never completed.
    const auto partial = testkit::random_pixels(side, 5, 3, 77);
    std::vector<uint8_t> short_data = partial;
    short_data.insert(short_data.end(), side / 2, 2);
    const Frame full_white = make_frame(side, side, std::vector<uint8_t>(side * side, 3));
    const Frame truncated = make_frame(side, side, short_data);

    std::vector<std::string> rows;
    const uint8_t levels[4] = {0x20, 0x40, 0x60, 0xFF};
    for (uint32_t r = 0; r < side; ++r) {
        std::vector<uint8_t> row_levels(side, levels[0]);
        if (r < 5)
            for (uint32_t x = 0; x < side; ++x) row_levels[x] = levels[partial[r * side + x]];
        rows.push_back(testkit::hex_digits(row_levels.data(), side));
    }
    struct Case {
        const char* label;
        std::vector<Frame> frames;
    };
    const Case cases[] = {
        {"the only image", {truncated}},
        {"after an image that filled a store of the same size", {full_white, truncated}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        testkit::TempDir dir;
        write_gif(dir.file("cut.GIF"), make_gif(palette, c.frames));
        ASSERT_EQ(testkit::run_tamsel({"/P", "cut"}, dir.path()).exit_status, 0);
        expect_same_text(after_prolog(testkit::read_file(dir.file("CUT.EPS"))),
                     rows_and_trailer(rows));
    }
}

// Data for more rows than the image has comes round to the top again, and
// each such line replaces what its row held.
TEST(EpsImageStore, LinesBeyondTheLastRowReplaceRowsFromTheTop) {
    const uint16_t width = 6, height = 4;
    const auto pixels = testkit::random_pixels(width, height + 2, 256, 31);
    std::vector<uint8_t> expected(pixels.begin() + width * height, pixels.end());  // rows 0, 1 anew
    expected.insert(expected.end(), pixels.begin() + 2 * width, pixels.begin() + width * height);
    testkit::TempDir dir;
    write_gif(dir.file("long.GIF"), make_gif(identity_greys(), {make_frame(width, height, pixels)}));
    ASSERT_EQ(testkit::run_tamsel({"/P", "long"}, dir.path()).exit_status, 0);
    expect_same_text(after_prolog(testkit::read_file(dir.file("LONG.EPS"))),
                     rows_and_trailer(identity_rows(expected, width)));
}

// ---------------------------------------------------------------------------
// Images per file.

TEST(EpsDocument, TwoImagesLeaveTheSecondImagesDocument) {
    const auto first = testkit::random_pixels(5, 3, 4, 1);
    const auto second = testkit::random_pixels(4, 2, 4, 2);
    testkit::TempDir dir;
    write_gif(dir.file("two.GIF"),
              make_gif(greys({9, 99, 199, 255}),
                       {make_frame(5, 3, first), make_frame(4, 2, second, greys({0, 1, 2, 3}))}));
    const auto run = testkit::run_tamsel({"two"}, dir.path());
    EXPECT_EQ(run.exit_status, 0);
    EXPECT_NE(run.output.find("Writing TWO.EPS with preview - basic image size: 5 x 3\n"
                              "Writing TWO.EPS with preview - basic image size: 4 x 2\n"),
              std::string::npos)
        << run.output;

    const std::string eps = testkit::read_file(dir.file("TWO.EPS"));
    expect_same_text(after_prolog(postscript_section(eps)),
                     rows_and_trailer(identity_rows(second, 4)));
    // The preview describes the second image too: ImageWidth and ImageLength.
    const auto sections = testkit::split_sections(eps, true);
    ASSERT_TRUE(sections);
    const auto directory = testkit::read_tiff_directory(sections->tiff);
    ASSERT_TRUE(directory);
    ASSERT_GE(directory->entries.size(), 3u);
    EXPECT_EQ(directory->entries[1].tag, 256u);
    EXPECT_EQ(directory->entries[1].value, 4u);
    EXPECT_EQ(directory->entries[2].tag, 257u);
    EXPECT_EQ(directory->entries[2].value, 2u);
}

// Nothing converted is not a success: "Error code 3", and a reason.
TEST(EpsDocument, GifWithoutImagesLeavesNoFileAndFails) {
    testkit::TempDir dir;
    Gif gif = make_gif(greys({0, 255}), {});
    gif.screen_width = 10;
    gif.screen_height = 10;
    write_gif(dir.file("empty.GIF"), gif);
    const auto run = testkit::run_tamsel({"empty"}, dir.path());
    EXPECT_EQ(run.exit_status, 3);
    EXPECT_EQ(run.output.find("Writing"), std::string::npos) << run.output;
    EXPECT_NE(run.output.find("Error code 3"), std::string::npos) << run.output;
    EXPECT_EQ(run.errors, "tamsel: empty.GIF: the GIF holds no image\n");
    EXPECT_FALSE(testkit::file_exists(dir.file("EMPTY.EPS")));
}

}  // namespace

// ---------------------------------------------------------------------------
// Reset.

namespace {

void ignore_stop(int) {}

}  // namespace

// A run left in every way a run can leave the writer: levels, options,
// names, a failure, a stop handler, and an EPS built aside for standard
// output but never sent. After eps_reset none of it is left: nothing goes
// to standard output, and the next conversion gives the program's bytes.
TEST(EpsReset, NothingOfAnEarlierRunSurvivesIt) {
    testkit::TempDir dir;
    Gif photo = make_gif(testkit::random_palette(256, 7), {testkit::random_frame(9, 5, 256, 8)});
    write_gif(dir.file("photo.gif"), photo);
    write_gif(dir.file("in.gif"), make_gif({}, {testkit::random_frame(7, 3, 256, 9)}));
    gif_set_palette_handler(eps_palette_handler);
    gif_set_start_handler(eps_start_handler);
    gif_set_line_handler(eps_line_handler);
    gif_set_end_handler(eps_end_handler);

    testkit::StdoutCapture console(testkit::console_capture_path());
    eps_options.preview = false;
    eps_options.compressor = EPS_COMPRESSOR_LZW;
    eps_options.text = EPS_TEXT_ASCII85;
    eps_options.colour = true;
    output_name = EPS_STANDARD_OUTPUT;
    output_title = "left over";
    eps_failure = {"left over", true};
    eps_set_stop_handler(ignore_stop);
    ASSERT_EQ(gif_decode(dir.file("photo.gif").c_str()), GIF_OK);
    eps_reset();
    eps_send_standard_output();
    EXPECT_EQ(console.finish().find("%!PS-Adobe"), std::string::npos) << "the EPS built aside was sent";

    for (const uint8_t level : grey_map) ASSERT_EQ(level, 0);
    EXPECT_TRUE(eps_options.preview);
    EXPECT_EQ(eps_options.compressor, EPS_COMPRESSOR_NONE);
    EXPECT_EQ(eps_options.text, EPS_TEXT_HEX);
    EXPECT_FALSE(eps_options.colour);
    EXPECT_EQ(output_title, "");
    EXPECT_EQ(eps_failure.reason, "");
    EXPECT_FALSE(eps_failure.about_input);

    // The GIF without a table takes the levels in force: all 0 again.
    testkit::StdoutCapture quiet(testkit::console_capture_path());
    output_name = dir.file("IN.EPS");
    output_title = "IN.EPS";
    ASSERT_EQ(gif_decode(dir.file("in.gif").c_str()), GIF_OK);
    quiet.finish();
    const std::string in_process = testkit::read_file(dir.file("IN.EPS"));
    gif_reset();
    eps_reset();
    ASSERT_EQ(testkit::run_tamsel({"in"}, dir.path()).exit_status, 0);
    EXPECT_TRUE(in_process == testkit::read_file(dir.file("IN.EPS"))) << "not the program's bytes";
}
