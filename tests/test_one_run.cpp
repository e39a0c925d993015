// SPDX-License-Identifier: MIT
// Several GIFs named on one command line, converted by the real program in
// one run, in every mode of the writer: each file must come out byte for
// byte as it does in a run of its own, so nothing an image leaves (the
// store, the preview's rows, the encoders' state, the options) reaches the
// next file. The one exception is documented: the grey map is never
// cleared, so a GIF without any colour table is written with the levels
// the files before it left. Such a file must come out exactly as the same
// GIF does alone with those levels in a table of its own, the levels being
// worked out here from the tables of the files before it; alone, with no
// levels left, it comes out as with a table of black.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <vector>

#include "testkit/colour.h"
#include "testkit/conversion_check.h"
#include "testkit/gif_encoder.h"
#include "testkit/modes.h"
#include "testkit/test_env.h"
#include "testkit/work_files.h"

namespace {

using testkit::Gif;
using testkit::Rgb;
using testkit::random_frame;
using Levels = std::array<uint8_t, 256>;

struct RunFile {
    const char* name;  // the GIF is NAME.gif, its file NAME.EPS (NAME.PDF in a PDF mode)
    Gif gif;
};

// In the order of the run. Every table has a power-of-two size, so that
// the decoder announces it as given.
std::vector<RunFile> run_files() {
    std::vector<RunFile> files;

    Gif ramp;  // two images, the second interlaced with its own table
    ramp.global_palette = testkit::grey_ramp_palette(16);
    ramp.frames = {random_frame(9, 7, 16, 41), random_frame(6, 11, 8, 42)};
    ramp.frames[1].local_palette = testkit::random_palette(8, 43);
    ramp.frames[1].interlaced = true;
    files.push_back({"ramp", ramp});

    Gif photo;
    photo.global_palette = testkit::random_palette(256, 44);
    photo.frames = {random_frame(23, 17, 256, 45)};
    files.push_back({"photo", photo});

    Gif tableless;  // every index: all 256 levels the photo left are seen
    tableless.frames = {random_frame(19, 13, 256, 46)};
    files.push_back({"tableless", tableless});

    Gif small;  // four entries: the levels above stay the photo's
    small.global_palette = testkit::random_palette(4, 47);
    small.frames = {random_frame(11, 7, 4, 48)};
    files.push_back({"small", small});

    Gif tableless_again;
    tableless_again.frames = {random_frame(17, 9, 256, 49)};
    files.push_back({"tableless_again", tableless_again});

    Gif greys;  // all 256 entries grey and light: levels a smaller table does not overwrite
    for (int i = 0; i < 256; ++i) {
        const auto level = static_cast<uint8_t>(129 + i / 2);  // white in the preview
        greys.global_palette.push_back({level, level, level});
    }
    greys.frames = {random_frame(13, 9, 256, 50)};
    files.push_back({"greys", greys});

    // 16 entries, a transparent index, and pixels of every index: those
    // beyond its table are black, in the grey samples, the masked grey
    // lookup table and the preview, whatever the file before it left.
    Gif masked;
    masked.global_palette = testkit::random_palette(16, 51);
    masked.frames = {random_frame(15, 11, 256, 52)};
    masked.frames[0].extensions_before = {testkit::graphic_control_extension(0, 5)};
    files.push_back({"masked", masked});

    return files;
}

bool has_table(const Gif& gif) {
    if (!gif.global_palette.empty()) return true;
    for (const auto& frame : gif.frames)
        if (!frame.local_palette.empty()) return true;
    return false;
}

// The documented map after a file: each of its tables, in file order, sets
// the entries it has and leaves the others.
void take_levels(const Gif& gif, Levels& levels) {
    const auto take = [&levels](const std::vector<Rgb>& table) {
        for (size_t i = 0; i < table.size(); ++i) levels[i] = testkit::grey_of(table[i]);
    };
    take(gif.global_palette);
    for (const auto& frame : gif.frames) take(frame.local_palette);
}

// The GIF with a global table of greys that have those levels.
Gif with_levels(Gif gif, const Levels& levels) {
    gif.global_palette.clear();
    for (const uint8_t level : levels) gif.global_palette.push_back({level, level, level});
    return gif;
}

// Converts the GIFs in one run in a fresh folder, and returns their files
// in order.
std::vector<std::string> convert_in_one_run(const std::vector<std::pair<std::string, Gif>>& gifs,
                                            const testkit::Mode& mode) {
    testkit::TempDir dir;
    std::vector<std::string> args = mode.switches;
    for (const auto& [name, gif] : gifs) {
        testkit::write_gif(dir.file(name + ".gif"), gif);
        args.push_back(name);
    }
    const auto run = testkit::run_tamsel(args, dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.output;
    EXPECT_EQ(run.errors, "");
    std::vector<std::string> files;
    for (const auto& [name, gif] : gifs) {
        std::string upper = name;
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        files.push_back(testkit::read_file(dir.file(upper + "." + eps_file_extension(mode.options))));
        EXPECT_FALSE(files.back().empty()) << name << ": no file written";
    }
    return files;
}

std::string convert_alone(const std::string& name, const Gif& gif, const testkit::Mode& mode) {
    return convert_in_one_run({{name, gif}}, mode)[0];
}

class OneRun : public ::testing::TestWithParam<testkit::Mode> {};

TEST_P(OneRun, EachFileAsAloneButTheDocumentedCarryOverOfLevels) {
    const testkit::Mode& mode = GetParam();
    const std::vector<RunFile> files = run_files();
    std::vector<std::pair<std::string, Gif>> gifs;
    for (const RunFile& file : files) gifs.emplace_back(file.name, file.gif);
    const std::vector<std::string> together = convert_in_one_run(gifs, mode);
    ASSERT_EQ(together.size(), files.size());

    // With /R a file without any colour table is drawn in grey, with the
    // levels in force: as in the same run without /R (or /T, where the run
    // holds no transparent index).
    std::vector<std::string> together_in_grey;
    const testkit::Mode* grey = nullptr;
    if (mode.options.colour) {
        std::string name = mode.name;
        name.replace(name.find("_colour_transparency"), 20, "_grey");
        grey = &testkit::mode_named(name);
        together_in_grey = convert_in_one_run(gifs, *grey);
    }

    Levels levels{};  // all 0 as the program starts
    size_t carried = 0;
    for (size_t i = 0; i < files.size(); ++i) {
        const RunFile& file = files[i];
        SCOPED_TRACE(file.name);
        const std::string alone = convert_alone(file.name, file.gif, mode);
        if (has_table(file.gif)) {
            EXPECT_TRUE(together[i] == alone) << "differs from a run of its own";
        } else if (grey != nullptr) {
            ++carried;
            EXPECT_TRUE(together[i] == together_in_grey[i]) << "not as in the run without /R /T";
            EXPECT_TRUE(alone == convert_alone(file.name, file.gif, *grey)) << "alone, not as without /R /T";
            EXPECT_FALSE(together[i] == alone) << "the levels left before it made no difference";
        } else {
            ++carried;
            EXPECT_TRUE(together[i] == convert_alone(file.name, with_levels(file.gif, levels), mode))
                << "not written with the levels the files before it left";
            EXPECT_TRUE(alone == convert_alone(file.name, with_levels(file.gif, Levels{}), mode))
                << "alone, not written with every level 0";
            EXPECT_FALSE(together[i] == alone) << "the levels left before it made no difference";
        }
        take_levels(file.gif, levels);
    }
    EXPECT_GT(carried, 0u) << "no file without a colour table in the run";
}

// The mode's options in this process give the bytes its switches give the
// program: the table of modes and the driver's switches agree.
TEST_P(OneRun, InProcessConversionGivesTheProgramsBytes) {
    const testkit::Mode& mode = GetParam();
    for (const RunFile& file : run_files()) {
        SCOPED_TRACE(file.name);
        testkit::TempDir dir;
        testkit::write_gif(dir.file("in.gif"), file.gif);
        // A path for the name, so that the title line is the same in both.
        std::vector<std::string> args = mode.switches;
        args.push_back(dir.file("in"));
        const auto run = testkit::run_tamsel(args, dir.path());
        ASSERT_EQ(run.exit_status, 0) << run.output;
        const std::string written = dir.file(std::string("IN.") + eps_file_extension(mode.options));
        const std::string by_program = testkit::read_file(written);
        ASSERT_FALSE(by_program.empty()) << written << " not written";
        const auto outcome = testkit::check_conversion(dir.file("in.gif"), written, mode);
        EXPECT_EQ(outcome.problem, "");
        EXPECT_EQ(outcome.result, GIF_OK);
        EXPECT_TRUE(testkit::read_file(written) == by_program) << "the bytes differ";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMode, OneRun, ::testing::ValuesIn(testkit::every_mode()),
                         [](const ::testing::TestParamInfo<testkit::Mode>& param) { return param.param.name; });

// A file with a small table after one whose table is larger, in all 16
// combinations of the switches, /T without /R (the masked grey picture,
// whose lookup table lists the levels) among them: nothing of the larger
// table reaches it, neither the lookup table's entries nor the levels of
// its indices beyond its own table.
class SmallTableAfterLarge : public ::testing::TestWithParam<int> {};

TEST_P(SmallTableAfterLarge, GivesTheFileConvertedAlone) {
    std::vector<std::string> switches;
    for (int bit = 0; bit < 4; ++bit)
        if ((GetParam() & (1 << bit)) != 0) switches.push_back(std::string("/") + "PCRT"[bit]);
    std::vector<std::pair<std::string, Gif>> gifs;
    for (const RunFile& file : run_files())
        if (std::string(file.name) == "greys" || std::string(file.name) == "masked") gifs.emplace_back(file.name, file.gif);
    ASSERT_EQ(gifs.size(), 2u);
    testkit::Mode mode;
    mode.switches = switches;
    const std::vector<std::string> together = convert_in_one_run(gifs, mode);
    EXPECT_TRUE(together[1] == convert_alone(gifs[1].first, gifs[1].second, mode)) << "the larger table reached it";
}

INSTANTIATE_TEST_SUITE_P(EverySwitchCombination, SmallTableAfterLarge, ::testing::Range(0, 16),
                         [](const ::testing::TestParamInfo<int>& param) {
                             std::string name;
                             for (int bit = 0; bit < 4; ++bit)
                                 if ((param.param & (1 << bit)) != 0) name += "PCRT"[bit];
                             return name.empty() ? std::string("none") : name;
                         });

// Each compressor is in some mode, so that every test that runs each mode
// runs each of them.
TEST(Modes, EveryCompressorIsInAMode) {
    for (uint32_t compressor = 0; compressor < EPS_COMPRESSOR_COUNT; ++compressor) {
        bool found = false;
        for (const testkit::Mode& mode : testkit::every_mode()) found = found || mode.options.compressor == compressor;
        EXPECT_TRUE(found) << "no mode with compressor " << compressor;
    }
}

// Each container is in some mode, with and without colour and
// transparency, so that every test that runs each mode writes each file
// and each of its pictures.
TEST(Modes, EveryContainerIsInAModeOfEachPicture) {
    for (uint32_t container = 0; container < EPS_CONTAINER_COUNT; ++container)
        for (const bool colour : {false, true}) {
            bool found = false;
            for (const testkit::Mode& mode : testkit::every_mode())
                found = found || (mode.options.container == container && mode.options.colour == colour &&
                                  mode.options.transparency == colour);
            EXPECT_TRUE(found) << "no mode with container " << container << (colour ? ", /R and /T" : ", grey");
        }
}

// A PDF has no preview and one compression of its own, so its modes keep
// to the picture's axis: they run each picture once, after the EPS's modes,
// whose order and names the fuzz seeds and the sweeps' shares rest on.
TEST(Modes, PdfModesFollowTheEpsModesAndVaryOnlyThePicture) {
    const std::vector<testkit::Mode>& modes = testkit::every_mode();
    size_t first_pdf = modes.size();
    for (size_t i = 0; i < modes.size(); ++i)
        if (modes[i].options.container == EPS_CONTAINER_PDF && first_pdf == modes.size()) first_pdf = i;
    ASSERT_LT(first_pdf, modes.size());
    for (size_t i = first_pdf; i < modes.size(); ++i) {
        const testkit::Mode& mode = modes[i];
        SCOPED_TRACE(mode.name);
        EXPECT_EQ(mode.options.container, EPS_CONTAINER_PDF) << "an EPS mode after a PDF one";
        EXPECT_EQ(mode.switches.at(0), "--pdf");
        EXPECT_EQ(std::count(mode.switches.begin(), mode.switches.end(), "/P"), 0);
        EXPECT_EQ(std::count(mode.switches.begin(), mode.switches.end(), "/C"), 0);
        EXPECT_FALSE(testkit::mode_writes_preview(mode));
    }
    EXPECT_EQ(testkit::mode_named("pdf_grey").switches, std::vector<std::string>{"--pdf"});
    EXPECT_EQ(testkit::mode_named("pdf_colour_transparency").switches, (std::vector<std::string>{"--pdf", "/R", "/T"}));
    EXPECT_EQ(modes.front().name, "preview_hex_grey");
    EXPECT_EQ(modes[first_pdf - 1].name, "no_preview_flate_colour_transparency");
    EXPECT_TRUE(testkit::mode_writes_preview(modes.front()));
}

}  // namespace
