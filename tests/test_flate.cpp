// SPDX-License-Identifier: MIT
// /F, the Flate body, against readers nobody here wrote. Ghostscript draws
// each /F file pixel for pixel as it draws the hex file of the same
// switches: grey, /R and /R /T, with the preview and without; and MuPDF
// draws the PDF that ps2pdf makes of each as it draws the hex file's. /F
// wins over /C wherever each stands, and the prolog reads the body through
// ASCII85Decode then FlateDecode, at PostScript Level 3.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testkit/eps_checks.h"
#include "testkit/eps_layout.h"
#include "testkit/ghostscript.h"
#include "testkit/gif_encoder.h"
#include "testkit/modes.h"
#include "testkit/test_env.h"
#include "testkit/work_files.h"

namespace {

using Switches = std::vector<std::string>;

struct Made {
    const char* name;
    std::string gif;
};

std::string as_text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// A flat run the matches cover, noise over every index they do not, an
// interlaced image, and a transparent index, so that /T has pixels to mask.
std::vector<Made> made_gifs() {
    std::vector<Made> out;
    out.push_back({"noise_256", as_text(testkit::encode_gif(testkit::make_gif(testkit::random_palette(256, 71),
                                                                      {testkit::random_frame(97, 41, 256, 72)})))});
    testkit::Frame flat = testkit::make_frame(300, 20, std::vector<uint8_t>(300 * 20, 3));
    for (uint32_t x = 0; x < 300; x += 7) flat.pixels[10 * 300 + x] = 1;
    out.push_back({"flat_with_dots", as_text(testkit::encode_gif(testkit::make_gif(testkit::random_palette(4, 73), {flat})))});
    testkit::Frame masked = testkit::random_frame(37, 29, 16, 74);
    masked.interlaced = true;
    masked.extensions_before = {testkit::graphic_control_extension(0, 5)};
    out.push_back({"interlaced_transparent",
                   as_text(testkit::encode_gif(testkit::make_gif(testkit::random_palette(16, 75), {masked})))});
    return out;
}

// The pictures, each with and without the preview.
std::vector<Switches> picture_switches() {
    std::vector<Switches> out;
    for (const Switches& picture : {Switches{}, Switches{"/R"}, Switches{"/R", "/T"}})
        for (const bool plain : {false, true}) {
            Switches s = picture;
            if (plain) s.push_back("/P");
            out.push_back(s);
        }
    return out;
}

// Converts PIC.GIF in dir with the switches and returns PIC.EPS.
std::string convert(const testkit::TempDir& dir, const Switches& switches) {
    Switches args = switches;
    args.push_back("PIC");
    const auto run = testkit::run_tamsel(args, dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.output;
    return testkit::read_file(dir.file("PIC.EPS"));
}

testkit::RgbImage draw(const testkit::TempDir& dir) {
    const auto gs = testkit::draw_with_ghostscript(dir.path(), "PIC.EPS", "png16m", {"-r72", "-dEPSCrop"});
    EXPECT_TRUE(gs.drawn) << gs.run.output << gs.run.errors;
    EXPECT_EQ(gs.run.errors, "");
    return gs.image;
}

// The PDF that ps2pdf makes, kept lossless, drawn by MuPDF with its alpha.
testkit::RgbImage draw_through_pdf(const testkit::TempDir& dir) {
    const auto pdf = testkit::run_process("ps2pdf", {"-dEPSCrop", "-dAutoFilterColorImages=false",
                                                     "-dColorImageFilter=/FlateEncode", "-dAutoFilterGrayImages=false",
                                                     "-dGrayImageFilter=/FlateEncode", "PIC.EPS", "PIC.pdf"},
                                          dir.path());
    EXPECT_EQ(pdf.exit_status, 0) << pdf.errors;
    const auto mupdf = testkit::draw_with_mupdf(dir.path(), "PIC.pdf", "72");
    EXPECT_TRUE(mupdf.drawn) << mupdf.run.errors;
    return mupdf.image;
}

bool same_image(const testkit::RgbImage& a, const testkit::RgbImage& b) {
    return a.width == b.width && a.height == b.height && a.pixels == b.pixels && a.alpha == b.alpha;
}

class FlateDrawing : public testing::TestWithParam<Switches> {};

TEST_P(FlateDrawing, GhostscriptDrawsItAsTheHexBody) {
    REQUIRE_TOOL("gs");
    REQUIRE_TOOL("pngtopnm");
    std::vector<Made> gifs = made_gifs();
    gifs.push_back({"sample", testkit::read_file(testkit::source_dir() + "/examples/sample.gif")});
    for (const Made& made : gifs) {
        SCOPED_TRACE(made.name);
        testkit::TempDir dir;
        testkit::write_file(dir.file("PIC.GIF"), made.gif);
        convert(dir, GetParam());
        const testkit::RgbImage hex = draw(dir);
        Switches flate = GetParam();
        flate.push_back("/F");
        convert(dir, flate);
        const testkit::RgbImage drawn = draw(dir);
        ASSERT_GT(hex.pixels.size(), 0u);
        EXPECT_TRUE(same_image(drawn, hex)) << "the /F file draws otherwise than the hex file";
    }
}

TEST_P(FlateDrawing, MupdfDrawsItsPdfAsTheHexBodysPdf) {
    REQUIRE_TOOL("ps2pdf");
    REQUIRE_TOOL("mutool");
    for (const Made& made : made_gifs()) {
        SCOPED_TRACE(made.name);
        testkit::TempDir dir;
        testkit::write_file(dir.file("PIC.GIF"), made.gif);
        convert(dir, GetParam());
        const testkit::RgbImage hex = draw_through_pdf(dir);
        Switches flate = GetParam();
        flate.push_back("/F");
        convert(dir, flate);
        const testkit::RgbImage drawn = draw_through_pdf(dir);
        ASSERT_GT(hex.pixels.size(), 0u);
        EXPECT_TRUE(same_image(drawn, hex)) << "the /F file's PDF draws otherwise than the hex file's";
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPicture, FlateDrawing, testing::ValuesIn(picture_switches()),
                         [](const testing::TestParamInfo<Switches>& param) {
                             std::string name = param.param.empty() || param.param[0] != "/R" ? "grey" : "";
                             for (const std::string& s : param.param) {
                                 if (!name.empty()) name += '_';
                                 name.append(s, 1);
                             }
                             return name;
                         });

// /C and /F together give the /F file, in either order and either case;
// the file's body is one zlib stream of the picture's samples.
TEST(FlateSwitch, WinsOverCompactWhereverEachStands) {
    testkit::TempDir dir;
    testkit::write_file(dir.file("PIC.GIF"), made_gifs().front().gif);
    const std::string flate = convert(dir, {"/F", "/R"});
    EXPECT_EQ(testkit::check_finished_file(flate, testkit::mode_named("preview_flate_colour_transparency").options,
                                           97, 41),
              "");
    for (const Switches& switches : {Switches{"/C", "/F", "/R"}, Switches{"/F", "/C", "/R"},
                                     Switches{"/c", "/R", "/f"}, Switches{"/R", "/f", "/C", "/C"}}) {
        SCOPED_TRACE(testing::PrintToString(switches));
        EXPECT_TRUE(convert(dir, switches) == flate) << "not the /F file";
    }
}

// The prolog: Level 3, and the text's filter first, then Flate's.
TEST(FlateSwitch, PrologReadsAscii85ThenFlateAtLevelThree) {
    testkit::TempDir dir;
    testkit::write_file(dir.file("PIC.GIF"), made_gifs().back().gif);
    for (const Switches& switches : {Switches{"/F", "/P"}, Switches{"/F", "/R"}, Switches{"/F", "/R", "/T", "/P"}}) {
        SCOPED_TRACE(testing::PrintToString(switches));
        const std::string file = convert(dir, switches);
        const std::string prolog = file.substr(0, file.find("dopic\r\n"));
        EXPECT_NE(prolog.find("\r\n%%LanguageLevel: 3\r\n"), std::string::npos);
        EXPECT_NE(prolog.find("/pictext currentfile /ASCII85Decode filter def\r\n"
                              "/picdata pictext /FlateDecode filter def\r\n"),
                  std::string::npos);
        EXPECT_NE(prolog.find("image\r\npictext flushfile\r\n"), std::string::npos);
        EXPECT_EQ(prolog.find("LZWDecode"), std::string::npos);
    }
}

}  // namespace
