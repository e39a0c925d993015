// SPDX-License-Identifier: MIT
// --pdf: the file as tools nobody here wrote read it. qpdf checks it;
// MuPDF, poppler (pdftocairo -antialias none) and Ghostscript draw it at
// 72 dpi pixel for pixel as netpbm's giftopnm decodes the GIF (grey with
// the EPS's levels by default, the palette with /R, the paper at the
// transparent pixels with /T, where MuPDF's alpha is 0); pdfimages and
// pdfinfo report its image and its information; the test kit's strict
// inflater reads the image's samples back; pdflatex places it at its size;
// img2pdf is a peer for size.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "eps/eps.h"
#include "testkit/colour.h"
#include "testkit/deflate_blocks.h"
#include "testkit/eps_checks.h"
#include "testkit/gif_encoder.h"
#include "testkit/pdf_checks.h"
#include "testkit/pnm.h"
#include "testkit/test_env.h"
#include "testkit/work_files.h"

namespace {

using testkit::PdfDrawer;
using testkit::Rgb;
using testkit::RgbImage;
using Words = std::vector<std::string>;

constexpr uint16_t WIDTH = 31, HEIGHT = 17;
constexpr int TRANSPARENT_INDEX = 3;

// A picture of 16 colours with a transparent index.
testkit::Gif fixture_gif() {
    testkit::Frame frame = testkit::random_frame(WIDTH, HEIGHT, 16, 41);
    frame.extensions_before.push_back(testkit::graphic_control_extension(0, TRANSPARENT_INDEX));
    return testkit::make_gif(testkit::random_palette(16, 42), {frame});
}

// Converts PIC.GIF in dir with the words before the NAME.
testkit::RunResult convert(const testkit::TempDir& dir, const Words& words) {
    Words args = words;
    args.push_back("PIC");
    return testkit::run_tamsel(args, dir.path());
}

// "" when the drawing is the expected picture pixel for pixel.
std::string difference(const RgbImage& drawn, const RgbImage& expected) {
    if (drawn.width != expected.width || drawn.height != expected.height)
        return "drawn " + std::to_string(drawn.width) + "x" + std::to_string(drawn.height) + ", expected " +
               std::to_string(expected.width) + "x" + std::to_string(expected.height);
    size_t wrong = 0;
    for (size_t i = 0; i < expected.pixels.size(); ++i) wrong += drawn.pixels[i] != expected.pixels[i];
    return wrong == 0 ? "" : std::to_string(wrong) + " pixels differ";
}

struct PictureCase {
    const char* name;
    Words switches;
    bool colour, masked;
    const char* version;
    const char* list_colour;  // pdfimages -list's colour column
};

void PrintTo(const PictureCase& c, std::ostream* os) { *os << c.name; }

const PictureCase picture_cases[] = {
    {"grey", {}, false, false, "1.2", "gray"},
    {"colour", {"/R"}, true, false, "1.2", "index"},
    {"masked_grey", {"/T"}, false, true, "1.3", "index"},
    {"masked_colour", {"/R", "/T"}, true, true, "1.3", "index"},
};

class PdfPicture : public testing::TestWithParam<PictureCase> {
protected:
    void SetUp() override {
        REQUIRE_TOOL("giftopnm");
        testkit::write_gif(dir.file("PIC.GIF"), fixture_gif());
        Words words = {"--pdf"};
        words.insert(words.end(), GetParam().switches.begin(), GetParam().switches.end());
        const auto run = convert(dir, words);
        ASSERT_EQ(run.exit_status, 0) << run.output << run.errors;
        bytes = testkit::read_file(dir.file("PIC.PDF"));
        const auto decoded = testkit::run_process("giftopnm", {"-alphaout=alpha.pbm", "PIC.GIF"}, dir.path());
        ASSERT_EQ(decoded.exit_status, 0);
        std::vector<RgbImage> pictures, alphas;
        ASSERT_TRUE(testkit::parse_pnm_stream(decoded.output, pictures) && pictures.size() == 1);
        ASSERT_TRUE(testkit::parse_pnm_stream(testkit::read_file(dir.file("alpha.pbm")), alphas) && alphas.size() == 1);
        gif = pictures[0];
        for (const Rgb& a : alphas[0].pixels) transparent.push_back(a == Rgb{0, 0, 0});
        ASSERT_GT(std::count(transparent.begin(), transparent.end(), true), 0);
        expected = gif;
        for (size_t i = 0; i < expected.pixels.size(); ++i) {
            Rgb& c = expected.pixels[i];
            if (!GetParam().colour) c.fill(testkit::grey_of(c));
            if (GetParam().masked && transparent[i]) c = {255, 255, 255};  // the paper
        }
    }
    testkit::TempDir dir;
    std::string bytes;
    RgbImage gif, expected;
    std::vector<bool> transparent;
};

TEST_P(PdfPicture, QpdfFindsItCleanAndItsTableIsExact) {
    REQUIRE_TOOL("qpdf");
    EXPECT_EQ(testkit::qpdf_problems(dir.file("PIC.PDF")), "");
    const testkit::PdfLayout layout = testkit::read_pdf_layout(bytes);
    ASSERT_EQ(layout.problem, "");
    EXPECT_EQ(layout.version, GetParam().version);
    EXPECT_NE(layout.page.find("/MediaBox [0 0 31 17]"), std::string::npos) << layout.page;
    EXPECT_EQ(layout.page.find("/UserUnit"), std::string::npos);
    EXPECT_NE(layout.image.find("/Filter /FlateDecode "), std::string::npos) << layout.image;
    EXPECT_EQ(bytes.find("ASCII85"), std::string::npos);
    EXPECT_EQ(layout.image.find("/Mask [3 3]") != std::string::npos, GetParam().masked) << layout.image;
    // The indexed table runs to the highest index: the 16 of the palette.
    const bool indexed = GetParam().colour || GetParam().masked;
    const char* space = !indexed ? "/DeviceGray" : GetParam().colour ? "[/Indexed /DeviceRGB 15 <" : "[/Indexed /DeviceGray 15 <";
    EXPECT_NE(layout.colour_space.find(space), std::string::npos) << layout.colour_space;
}

// The stream's samples, read back by the test kit's strict inflater: the
// levels, or the palette indices that the indexed space looks up.
TEST_P(PdfPicture, TheImageStreamHoldsEachPixelsSample) {
    const testkit::PdfLayout layout = testkit::read_pdf_layout(bytes);
    ASSERT_EQ(layout.problem, "");
    const testkit::ZlibStream stream = testkit::read_zlib_stream(layout.image_stream);
    ASSERT_EQ(stream.error, "");
    EXPECT_EQ(stream.used, layout.image_stream.size());
    const testkit::Frame frame = fixture_gif().frames[0];
    const auto palette = testkit::random_palette(16, 42);
    ASSERT_EQ(stream.bytes.size(), frame.pixels.size());
    const bool indexed = GetParam().colour || GetParam().masked;
    for (size_t i = 0; i < frame.pixels.size(); ++i)
        ASSERT_EQ(stream.bytes[i], indexed ? frame.pixels[i] : testkit::grey_of(palette[frame.pixels[i]])) << i;
}

TEST_P(PdfPicture, EachDrawerDrawsItPixelForPixel) {
    for (const PdfDrawer drawer : {PdfDrawer::mupdf, PdfDrawer::poppler, PdfDrawer::ghostscript}) {
        REQUIRE_TOOL(testkit::pdf_drawer_tool(drawer));
        if (drawer == PdfDrawer::poppler) REQUIRE_TOOL("pngtopnm");
        SCOPED_TRACE(testkit::pdf_drawer_tool(drawer));
        RgbImage drawn;
        std::string error;
        ASSERT_TRUE(testkit::draw_pdf(drawer, dir.path(), "PIC.PDF", drawn, error)) << error;
        EXPECT_EQ(difference(drawn, expected), "");
    }
}

// With /T nothing is painted at the transparent pixels: alpha 0 there
// exactly, 255 everywhere else; without it, 255 everywhere.
TEST_P(PdfPicture, MupdfsAlphaIsZeroExactlyAtTheTransparentPixels) {
    REQUIRE_TOOL("mutool");
    RgbImage drawn;
    std::string error;
    ASSERT_TRUE(testkit::draw_pdf_with_alpha(dir.path(), "PIC.PDF", drawn, error)) << error;
    ASSERT_EQ(drawn.alpha.size(), transparent.size());
    size_t wrong = 0;
    for (size_t i = 0; i < transparent.size(); ++i)
        wrong += drawn.alpha[i] != (GetParam().masked && transparent[i] ? 0 : 255);
    EXPECT_EQ(wrong, 0u);
}

TEST_P(PdfPicture, PdfimagesListsItsSizeAndColourSpace) {
    REQUIRE_TOOL("pdfimages");
    std::string error;
    const auto rows = testkit::pdf_image_list(dir.file("PIC.PDF"), error);
    ASSERT_EQ(error, "");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].width, WIDTH);
    EXPECT_EQ(rows[0].height, HEIGHT);
    EXPECT_EQ(rows[0].colour, GetParam().list_colour);
    EXPECT_EQ(rows[0].components, 1u);
    EXPECT_EQ(rows[0].bits, 8u);
    EXPECT_EQ(rows[0].encoding, "image");  // Flate
}

INSTANTIATE_TEST_SUITE_P(Pictures, PdfPicture, testing::ValuesIn(picture_cases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// The test kit's judge of a conversion's PDF, which the sweeps, the fuzz
// harness and the one-run tests lean on, given the fixture's file in
// colour with its mask, and faults planted in the file or in the picture
// it is judged against: each is caught, by name.
struct Judged {
    std::string file;
    std::vector<uint8_t> samples;
    testkit::PictureColours colours;
};

// bytes with the first from replaced by to.
void replace_once(std::string& bytes, const std::string& from, const std::string& to) {
    const size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    bytes.replace(at, from.size(), to);
}

struct PlantedFault {
    const char* name;
    void (*plant)(Judged& judged);
    const char* caught_as;  // in the judge's verdict; "" for none
};

void PrintTo(const PlantedFault& f, std::ostream* os) { *os << f.name; }

const PlantedFault planted_faults[] = {
    {"none", [](Judged&) {}, ""},
    {"xref_offset_one_off", [](Judged& j) { replace_once(j.file, "0000000015 00000 n", "0000000016 00000 n"); },
     "xref entry 1 does not point at its object"},
    {"object_left_out_of_the_xref",
     [](Judged& j) {
         replace_once(j.file, "xref\n0 9\n", "xref\n0 8\n");
         const size_t trailer = j.file.find("trailer\n");
         j.file.erase(trailer - 20, 20);
         replace_once(j.file, "/Size 9", "/Size 8");
     },
     "entries are not the"},
    // The information split in two objects of the same bytes, so that every
    // offset stays, the second in no entry.
    {"object_in_no_entry",
     [](Judged& j) {
         const std::string info = "<< /Title (PIC.PDF) /Producer (Tamsel/Orvanne Inc.) >>\nendobj\n";
         std::string split = "<< /Title (PIC.PDF) >>\nendobj\n9 0 obj\n()\nendobj\n";
         split.insert(split.find("()") + 1, info.size() - split.size(), 'x');
         replace_once(j.file, info, split);
     },
     "entries are not the 9 objects"},
    {"stream_length_one_short", [](Judged& j) { replace_once(j.file, "/Length 28 >>", "/Length 27 >>"); },
     "/Length does not end at endstream"},
    {"trailer_size", [](Judged& j) { replace_once(j.file, "/Size 9", "/Size 10"); }, "/Size"},
    {"bytes_after_eof", [](Judged& j) { j.file += "%%EOF\n"; }, "does not end with the trailer"},
    {"width_in_the_dictionary", [](Judged& j) { replace_once(j.file, "/Width 31 ", "/Width 30 "); }, "the image is 30x17"},
    {"version_higher_than_needed", [](Judged& j) { replace_once(j.file, "%PDF-1.3", "%PDF-1.4"); }, "version 1.4, not 1.3"},
    {"a_sample", [](Judged& j) { j.samples[40] ^= 1; }, "samples are not the picture's"},
    {"the_masked_index", [](Judged& j) { j.colours.masked = 4; }, "mask is \"[3 3]\", not \"[4 4]\""},
    {"no_mask", [](Judged& j) { j.colours.masked = -1; }, "mask is"},
    {"a_table_entry", [](Judged& j) { j.colours.lookup[3 * 5 + 1] ^= 0x10; }, "entries are not the picture's colours"},
    {"grey_table", [](Judged& j) { j.colours.bytes_per_entry = 1; }, "not of /DeviceGray"},
};

class PdfJudge : public testing::TestWithParam<PlantedFault> {};

TEST_P(PdfJudge, CatchesThePlantedFault) {
    testkit::TempDir dir;
    testkit::write_gif(dir.file("PIC.GIF"), fixture_gif());
    ASSERT_EQ(convert(dir, {"--pdf", "/R", "/T"}).exit_status, 0);
    Judged judged{testkit::read_file(dir.file("PIC.PDF")), fixture_gif().frames[0].pixels, {}};
    judged.colours.indexed = true;
    judged.colours.bytes_per_entry = 3;
    for (const Rgb& entry : testkit::random_palette(16, 42)) judged.colours.lookup.insert(judged.colours.lookup.end(), entry.begin(), entry.end());
    judged.colours.lookup.resize(256 * 3);
    judged.colours.masked = TRANSPARENT_INDEX;
    ASSERT_NE(judged.file.find("/Length 28 >>"), std::string::npos) << "the content stream's length changed";
    GetParam().plant(judged);
    const EpsOptions options{.container = EPS_CONTAINER_PDF, .colour = true, .transparency = true};
    const std::string verdict =
        testkit::check_finished_file(judged.file, options, WIDTH, HEIGHT, &judged.samples, &judged.colours);
    if (std::string(GetParam().caught_as).empty())
        EXPECT_EQ(verdict, "");
    else
        EXPECT_NE(verdict.find(GetParam().caught_as), std::string::npos) << verdict;
}

INSTANTIATE_TEST_SUITE_P(Faults, PdfJudge, testing::ValuesIn(planted_faults),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// What a stopped image leaves: the file up to the image's opened stream
// is the documented partial PDF; a whole file, or any other cut, is not.
TEST(PdfJudge, AnUnfinishedFileEndsWhereTheImagesStreamOpens) {
    testkit::TempDir dir;
    testkit::write_gif(dir.file("PIC.GIF"), fixture_gif());
    ASSERT_EQ(convert(dir, {"--pdf"}).exit_status, 0);
    const std::string whole = testkit::read_file(dir.file("PIC.PDF"));
    const EpsOptions pdf{.container = EPS_CONTAINER_PDF};
    const size_t opened = whole.find("/Subtype /Image");
    ASSERT_NE(opened, std::string::npos);
    const size_t samples = whole.find("\nstream\n", opened) + 8;
    EXPECT_EQ(testkit::check_unfinished_file(whole.substr(0, samples), pdf), "");
    EXPECT_NE(testkit::check_unfinished_file(whole, pdf), "") << "a whole file taken for a partial one";
    EXPECT_NE(testkit::check_unfinished_file(whole.substr(0, samples - 1), pdf), "");
    EXPECT_NE(testkit::check_unfinished_file(whole.substr(0, samples + 5), pdf), "") << "samples after the opening";
    EXPECT_NE(testkit::check_unfinished_file(whole.substr(0, opened), pdf), "") << "cut inside the image's dictionary";
    // And the partial file is no whole one.
    EXPECT_NE(testkit::read_pdf_layout(whole.substr(0, samples)).problem, "");
}

// The title and the producer, and no date, so that two runs give the
// same bytes.
TEST(Pdf, InformationHasTitleAndProducerAndNoDate) {
    REQUIRE_TOOL("pdfinfo");
    testkit::TempDir dir;
    testkit::write_gif(dir.file("PIC.GIF"), fixture_gif());
    ASSERT_EQ(convert(dir, {"--pdf"}).exit_status, 0);
    const std::string first = testkit::read_file(dir.file("PIC.PDF"));
    const testkit::PdfInfo info = testkit::pdf_info(dir.file("PIC.PDF"));
    ASSERT_EQ(info.error, "");
    EXPECT_EQ(info.field("Title"), "PIC.PDF");
    EXPECT_EQ(info.field("Producer"), "Tamsel/Orvanne Inc.");
    EXPECT_EQ(info.field("CreationDate"), "");
    EXPECT_EQ(info.field("ModDate"), "");
    EXPECT_EQ(info.field("Pages"), "1");
    EXPECT_EQ(info.field("Page size"), "31 x 17 pts");
    ASSERT_EQ(convert(dir, {"--pdf"}).exit_status, 0);
    EXPECT_EQ(testkit::read_file(dir.file("PIC.PDF")), first);
}

// Where the PDF goes: NAME.PDF with --pdf, the -o file when its name ends
// in .pdf in any case, standard output with -o - (the very bytes of the
// named file, its title the name it would have had).
TEST(Pdf, IsWrittenUnderTheNameItsWordsGive) {
    testkit::TempDir dir;
    testkit::write_gif(dir.file("PIC.GIF"), fixture_gif());
    ASSERT_EQ(convert(dir, {"--pdf"}).exit_status, 0);
    const std::string named = testkit::read_file(dir.file("PIC.PDF"));
    ASSERT_TRUE(named.starts_with("%PDF-1.2\n"));
    EXPECT_FALSE(testkit::file_exists(dir.file("PIC.EPS")));
    for (const char* output : {"out.pdf", "out.Pdf", "OUT.PDF"}) {
        SCOPED_TRACE(output);
        ASSERT_EQ(convert(dir, {"-o", output}).exit_status, 0);
        EXPECT_TRUE(testkit::read_file(dir.file(output)).starts_with("%PDF-1.2\n"));
    }
    ASSERT_EQ(convert(dir, {"-o", "out.pdf.eps"}).exit_status, 0);
    EXPECT_TRUE(testkit::read_file(dir.file("out.pdf.eps")).starts_with("\xC5\xD0\xD3\xC6"));  // the DOS EPS header
    const auto piped = convert(dir, {"--pdf", "-o", "-"});
    ASSERT_EQ(piped.exit_status, 0) << piped.errors;
    EXPECT_EQ(piped.output, named);
    EXPECT_NE(piped.errors.find("Writing - without preview"), std::string::npos) << piped.errors;
}

// --keep-case names the PDF as the NAME was typed, with .pdf, and its
// title follows.
TEST(Pdf, KeepCaseNamesItAsTyped) {
    REQUIRE_TOOL("pdfinfo");
    testkit::TempDir dir;
    testkit::write_gif(dir.file("Sun.gif"), fixture_gif());
    const auto run = testkit::run_tamsel({"--pdf", "--keep-case", "Sun.gif"}, dir.path());
    ASSERT_EQ(run.exit_status, 0) << run.errors;
    ASSERT_TRUE(testkit::file_exists(dir.file("Sun.pdf")));
    EXPECT_FALSE(testkit::file_exists(dir.file("SUN.PDF")));
    EXPECT_EQ(testkit::pdf_info(dir.file("Sun.pdf")).field("Title"), "Sun.pdf");
}

// At a stated resolution a pixel is 72 / dpi points: the page's size as
// in the units the viewers' limits need.
struct DpiCase {
    const char* dpi;
    const char* media_box;
    const char* page_size;  // pdfinfo's, in points
};
const DpiCase dpi_cases[] = {
    {"72", "[0 0 31 17]", "31 x 17 pts"},
    {"144", "[0 0 15.5 8.5]", "15.5 x 8.5 pts"},
    {"300", "[0 0 7.44 4.08]", "7.44 x 4.08 pts"},
    {"7", "[0 0 318.857143 174.857143]", "318.857 x 174.857 pts"},
    // 3.72 x 2.04 points, below 3 units of a point: a unit of half a point
    // (pdfinfo gives the units).
    {"600", "[0 0 7.44 4.08] /UserUnit 0.5", "7.44 x 4.08 pts"},
};

TEST(Pdf, StatedResolutionSizesThePage) {
    REQUIRE_TOOL("pdfinfo");
    testkit::TempDir dir;
    testkit::write_gif(dir.file("PIC.GIF"), fixture_gif());
    for (const DpiCase& c : dpi_cases) {
        SCOPED_TRACE(c.dpi);
        ASSERT_EQ(convert(dir, {"--pdf", std::string("--dpi=") + c.dpi}).exit_status, 0);
        const testkit::PdfLayout layout = testkit::read_pdf_layout(testkit::read_file(dir.file("PIC.PDF")));
        ASSERT_EQ(layout.problem, "");
        EXPECT_NE(layout.page.find(std::string("/MediaBox ") + c.media_box), std::string::npos) << layout.page;
        EXPECT_EQ(testkit::pdf_info(dir.file("PIC.PDF")).field("Page size"), c.page_size);
    }
}

// /P and /C have nothing to do in a PDF: one line each on standard error,
// and the file as without them.
TEST(Pdf, SwitchesThatDoNotApplyAreNamedAndPassedOver) {
    testkit::TempDir dir;
    testkit::write_gif(dir.file("PIC.GIF"), fixture_gif());
    const auto plain = convert(dir, {"--pdf"});
    ASSERT_EQ(plain.exit_status, 0);
    EXPECT_EQ(plain.errors, "");
    const std::string without = testkit::read_file(dir.file("PIC.PDF"));
    const auto run = convert(dir, {"/c", "/P", "--pdf", "/C"});
    ASSERT_EQ(run.exit_status, 0);
    EXPECT_EQ(run.errors, "tamsel: /C has nothing to do in a PDF file, and is passed over\n"
                          "tamsel: /P has nothing to do in a PDF file, and is passed over\n");
    EXPECT_EQ(run.output, plain.output);
    EXPECT_EQ(testkit::read_file(dir.file("PIC.PDF")), without);
}

// Pages outside viewers' 3 to 14,400 units are drawn in other units: the
// page holds as many points as the picture has pixels, which MuPDF and
// Ghostscript draw pixel for pixel. Poppler ignores UserUnit and shows the
// page in its units, the picture filling it.
struct PageCase {
    uint16_t width, height;
    const char* media_box;
    const char* user_unit;  // nullptr: none
    const char* version;
};
const PageCase page_cases[] = {
    {1, 1, "[0 0 4 4]", "/UserUnit 0.25", "1.6"},
    {2, 5, "[0 0 4 10]", "/UserUnit 0.5", "1.6"},
    {3, 14400, "[0 0 3 14400]", nullptr, "1.2"},
    {14401, 7, "[0 0 7200.5 3.5]", "/UserUnit 2", "1.6"},
    {40000, 20, "[0 0 10000 5]", "/UserUnit 4", "1.6"},
    {65535, 20, "[0 0 13107 4]", "/UserUnit 5", "1.6"},
};

TEST(Pdf, PagesOutsideTheViewersLimitsTakeAnotherUnit) {
    REQUIRE_TOOL("mutool");
    REQUIRE_TOOL("gs");
    for (const PageCase& c : page_cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        testkit::TempDir dir;
        const Rgb colour = {10, 200, 90};
        testkit::write_gif(dir.file("PIC.GIF"),
                           testkit::make_gif({colour, {0, 0, 0}},
                                             {testkit::make_frame(c.width, c.height,
                                                                  std::vector<uint8_t>(size_t{c.width} * c.height, 0))}));
        ASSERT_EQ(convert(dir, {"--pdf", "/R"}).exit_status, 0);
        const testkit::PdfLayout layout = testkit::read_pdf_layout(testkit::read_file(dir.file("PIC.PDF")));
        ASSERT_EQ(layout.problem, "");
        EXPECT_EQ(layout.version, c.version);
        EXPECT_NE(layout.page.find(std::string("/MediaBox ") + c.media_box), std::string::npos) << layout.page;
        EXPECT_EQ(layout.page.find("/UserUnit") != std::string::npos, c.user_unit != nullptr);
        if (c.user_unit != nullptr) {
            EXPECT_NE(layout.page.find(c.user_unit), std::string::npos) << layout.page;
        }
        RgbImage expected;
        expected.width = c.width;
        expected.height = c.height;
        expected.pixels.assign(size_t{c.width} * c.height, colour);
        for (const PdfDrawer drawer : {PdfDrawer::mupdf, PdfDrawer::ghostscript}) {
            SCOPED_TRACE(testkit::pdf_drawer_tool(drawer));
            RgbImage drawn;
            std::string error;
            ASSERT_TRUE(testkit::draw_pdf(drawer, dir.path(), "PIC.PDF", drawn, error)) << error;
            EXPECT_EQ(difference(drawn, expected), "");
        }
    }
}

// pdflatex reads the file itself, with no Ghostscript on the way, and
// places it at the page's size in big points.
TEST(Pdf, PdflatexPlacesItAtItsSize) {
    REQUIRE_TOOL("pdflatex");
    testkit::TempDir dir;
    testkit::write_gif(dir.file("PIC.GIF"), fixture_gif());
    ASSERT_EQ(convert(dir, {"--pdf", "/R", "-o", "photo.pdf"}).exit_status, 0);
    testkit::write_file(dir.file("place.tex"),
                        "\\documentclass{article}\\usepackage{graphicx}\\begin{document}\n"
                        "\\sbox0{\\includegraphics{photo.pdf}}\n"
                        "\\def\\near#1#2{\\ifdim\\dimexpr#1-#2\\relax<0.01pt\\ifdim\\dimexpr#2-#1\\relax<0.01pt}\n"
                        "\\near{\\wd0}{31bp}\\near{\\ht0}{17bp}\\typeout{PLACED-AT-ITS-SIZE}\\fi\\fi\\fi\\fi\n"
                        "\\typeout{box \\the\\wd0\\space x \\the\\ht0}\\usebox0\n\\end{document}\n");
    const auto run = testkit::run_process("pdflatex", {"-interaction=nonstopmode", "-halt-on-error", "place.tex"},
                                          dir.path());
    ASSERT_EQ(run.exit_status, 0) << run.output;
    EXPECT_NE(run.output.find("PLACED-AT-ITS-SIZE"), std::string::npos) << run.output;
}

// img2pdf, the usual lossless image-to-PDF tool, as a peer for size on
// each bench image it accepts: the file around the image, and the whole
// file, no larger than img2pdf's.
TEST(Pdf, BenchImagesAreNoLargerThanImg2pdfs) {
    const std::string folder = testkit::shared_dir() + "/bench-images";
    std::vector<std::string> names;
    if (std::filesystem::is_directory(folder))
        for (const auto& file : std::filesystem::directory_iterator(folder))
            if (file.path().extension() == ".gif") names.push_back(file.path().filename().string());
    if (names.empty()) {
        if (testkit::running_in_ci()) FAIL() << "no bench images at " << folder;
        GTEST_SKIP() << "skipped: no bench images at " << folder;
    }
    REQUIRE_TOOL("img2pdf");
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        testkit::TempDir dir;
        std::filesystem::copy_file(folder + "/" + name, dir.file("PIC.GIF"));
        const auto peer = testkit::run_process("img2pdf", {"PIC.GIF", "-o", "peer.pdf"}, dir.path());
        if (peer.exit_status != 0) continue;  // one it refuses
        ASSERT_EQ(convert(dir, {"--pdf", "/R"}).exit_status, 0);
        const std::string ours = testkit::read_file(dir.file("PIC.PDF"));
        const testkit::PdfLayout layout = testkit::read_pdf_layout(ours);
        ASSERT_EQ(layout.problem, "");
        const size_t peer_size = std::filesystem::file_size(dir.file("peer.pdf"));
        // img2pdf's image stream: the largest stream's /Length in its file.
        const std::string theirs = testkit::read_file(dir.file("peer.pdf"));
        size_t peer_stream = 0;
        for (size_t at = theirs.find("/Length "); at != std::string::npos; at = theirs.find("/Length ", at + 1))
            peer_stream = std::max<size_t>(peer_stream, std::stoull(theirs.substr(at + 8, 20)));
        EXPECT_LE(ours.size() - layout.image_stream.size(), peer_size - peer_stream);
        EXPECT_LE(ours.size(), peer_size);
    }
}

// The row's extension and MIME type, which the driver's names and the
// page's downloads take.
TEST(Pdf, ContainerRowNamesItsExtensionAndMimeType) {
    const EpsOptions pdf{.container = EPS_CONTAINER_PDF};
    EXPECT_STREQ(eps_file_extension(pdf), "PDF");
    EXPECT_STREQ(eps_mime_type(pdf), "application/pdf");
}

// A GIF whose image data breaks off: the fatal stop as for the EPS, and
// nothing on standard output, where a reader could not tell a part from a
// whole file.
TEST(Pdf, BrokenImageDataSendsNothingToStandardOutput) {
    testkit::TempDir dir;
    std::vector<uint8_t> bytes = testkit::encode_gif(fixture_gif());
    bytes.resize(bytes.size() - 40);
    testkit::write_file(dir.file("PIC.GIF"), bytes);
    const auto piped = convert(dir, {"--pdf", "-o", "-"});
    EXPECT_NE(piped.exit_status, 0);
    EXPECT_EQ(piped.output, "");
    const auto eps = convert(dir, {"-o", "-"});
    EXPECT_EQ(piped.exit_status, eps.exit_status);
}

}  // namespace
