// SPDX-License-Identifier: MIT
// The programs people place EPS files with, run on files tamsel writes:
// epstool's conformance check, Ghostscript cropping the page to the
// bounding box, LaTeX reserving a box for \includegraphics (with dvips, with
// pdflatex through the README's graphics rule, and with pdflatex on a PDF
// that epstopdf made first), Ghostscript's ps2pdf and eps2eps, and epstool
// taking out the preview. Each file is checked with and without the
// preview, with the hex body and the compact one (/C), in grey, in colour
// (/R), with its transparent pixels unpainted (/T) and both; the expected
// picture and where it is transparent come from netpbm's giftopnm, so
// nothing here decodes the GIF itself.
// Last, the guide's recipe for converting many files at once with xargs -P.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "testkit/ghostscript.h"
#include "testkit/gif_encoder.h"
#include "testkit/pnm.h"
#include "testkit/test_env.h"
#include "testkit/work_files.h"

namespace {

using testkit::Gif;
using testkit::RgbImage;
using testkit::Rgb;
using testkit::grey_of;

struct Sample {
    const char* name;
    const char* corpus_path;      // a real GIF in the shared corpus, or null
    std::function<Gif()> make;    // otherwise a GIF built here
    int transparent;              // the index /T runs give it, in an extension before its image
};

const Sample samples[] = {
    {"photo", "pillow/Tests/images/hopper.gif", nullptr, 90},  // 128 x 128, 256 colours
    {"interlaced", "giflib/pic/treescap-interlaced.gif", nullptr, 2},  // 40 x 40
    {"one_pixel", nullptr,
     [] { return testkit::make_gif({{200, 120, 40}, {0, 0, 0}}, {testkit::make_frame(1, 1, {0})}); }, 1},
    {"two_colours", nullptr,
     [] {
         // One colour on each side of the preview's threshold.
         return testkit::make_gif({{20, 40, 160}, {250, 240, 120}},
                                   {testkit::random_frame(64, 32, 2, 31)});
     }, 1},
    {"strip_1500x100", nullptr,
     [] {
         return testkit::make_gif(testkit::grey_ramp_palette(256),
                                   {testkit::random_frame(1500, 100, 256, 32)});
     }, 200},
};

// One converted file and what it must look like.
struct Placed {
    const testkit::TempDir& dir;
    uint32_t width, height;        // the picture in GIF pixels
    uint32_t pixwidth, pixheight;  // its drawn size in points
    std::vector<Rgb> picture;      // the GIF's colours, or their grey levels, rows top first
    std::vector<bool> transparent; // where the page shows through (all false without /T)
    bool masked;                   // drawn as a masked image (/T, and the GIF has a transparent index)
    std::vector<std::string> switches;  // those PIC.EPS was written with
};

// Where the page shows through the picture, that colour; elsewhere the picture's.
Rgb expected_at(const Placed& p, size_t i, const Rgb& page) { return p.transparent[i] ? page : p.picture[i]; }

constexpr Rgb WHITE = {255, 255, 255};

std::string number(double v) {
    std::ostringstream s;
    s.precision(10);
    s << v;
    return s.str();
}

// The resolution at which one GIF pixel is one device pixel: 72 dpi with
// /P, 57.6 with the preview for sizes that 1.25 points a pixel divides.
std::string one_to_one_resolution(const Placed& p) {
    return number(72.0 * p.width / p.pixwidth) + "x" + number(72.0 * p.height / p.pixheight);
}

// Draws a PostScript, EPS or PDF file with Ghostscript as RGB.
bool render(const Placed& p, const std::string& file, const std::string& resolution, bool crop,
            RgbImage& image) {
    std::vector<std::string> options = {"-dGraphicsAlphaBits=1", "-r" + resolution};
    if (crop) options.push_back("-dEPSCrop");
    auto drawing = testkit::draw_with_ghostscript(p.dir.path(), file, "ppmraw", options);
    EXPECT_EQ(drawing.run.exit_status, 0) << "gs " << file << ": " << drawing.run.output << drawing.run.errors;
    if (drawing.run.exit_status != 0) return false;
    EXPECT_TRUE(drawing.drawn) << "Ghostscript's render of " << file << " is not a PPM file";
    image = std::move(drawing.image);
    return drawing.drawn;
}

// A render at one device pixel per GIF pixel must be the picture on a
// white page, every level within one of the GIF's. A JPEG-compressed
// render is held only to a small difference on average, which a misplaced
// or cropped picture still far exceeds.
void expect_picture(const Placed& p, const RgbImage& drawn, bool lossy = false) {
    ASSERT_EQ(drawn.width, p.width) << "page width in device pixels";
    ASSERT_EQ(drawn.height, p.height) << "page height in device pixels";
    size_t wrong = 0;
    uint64_t total_difference = 0;
    for (size_t i = 0; i < p.picture.size(); ++i) {
        const Rgb& c = drawn.pixels[i];
        const Rgb e = expected_at(p, i, WHITE);
        int difference = 0;
        for (size_t k = 0; k < 3; ++k) difference = std::max(difference, std::abs(int{c[k]} - int{e[k]}));
        total_difference += static_cast<uint64_t>(difference);
        if (lossy) continue;
        if (difference > 1 && ++wrong <= 5)
            ADD_FAILURE() << "pixel " << i % p.width << "," << i / p.width << " drawn (" << int{c[0]} << ","
                          << int{c[1]} << "," << int{c[2]} << "), GIF (" << int{e[0]} << "," << int{e[1]} << ","
                          << int{e[2]} << ")";
    }
    EXPECT_EQ(wrong, 0u) << "pixels not the GIF's";
    // JPEG moves a photo's levels by about 5 on average; a misplaced picture by 100 or more.
    if (lossy) {
        EXPECT_LE(double(total_difference) / double(p.picture.size()), 10.0) << "mean difference in level";
    }
}

void check_epstool_conformance(const Placed& p) {
    const auto run = testkit::run_process("epstool", {"--test-eps", "PIC.EPS"}, p.dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.output << run.errors;
    EXPECT_NE(run.output.find("PASS"), std::string::npos) << run.output;
}

void check_ghostscript_crop(const Placed& p) {
    RgbImage drawn;
    if (render(p, "PIC.EPS", one_to_one_resolution(p), true, drawn)) expect_picture(p, drawn);
}

// Ghostscript's options that store grey and colour images losslessly
// instead of as JPEG.
const std::vector<std::string> lossless_grey_options = {"-dAutoFilterGrayImages=false", "-dGrayImageFilter=/FlateEncode",
                                                        "-dAutoFilterColorImages=false", "-dColorImageFilter=/FlateEncode"};

std::vector<std::string> with_lossless_grey(std::vector<std::string> before, const std::vector<std::string>& after) {
    before.insert(before.end(), lossless_grey_options.begin(), lossless_grey_options.end());
    before.insert(before.end(), after.begin(), after.end());
    return before;
}

// The guide's recipes: ps2pdf -dEPSCrop for a PDF of the picture alone,
// eps2eps for a clean EPS. Both must still draw the picture, cropped.
// ps2pdf stores a photo as JPEG by default; with the guide's options for
// exact levels every level must hold.
void check_ghostscript_recipes(const Placed& p) {
    struct Recipe {
        const char* what;
        std::vector<std::string> command;
        const char* output;
        bool exact_levels;
    };
    const Recipe recipes[] = {
        {"ps2pdf -dEPSCrop", {"ps2pdf", "-dEPSCrop", "PIC.EPS", "PIC.pdf"}, "PIC.pdf", false},
        {"ps2pdf -dEPSCrop with lossless grey images",
         with_lossless_grey({"ps2pdf", "-dEPSCrop"}, {"PIC.EPS", "EXACT.pdf"}),
         "EXACT.pdf", true},
        {"eps2eps", {"eps2eps", "PIC.EPS", "CLEAN.EPS"}, "CLEAN.EPS", true},
    };
    for (const Recipe& recipe : recipes) {
        // ps2write leaves a masked image out of the bounding box it
        // computes (Ghostscript 10.0: %%BoundingBox: 25 40 25 40 for the
        // whole picture), so the guide gives no eps2eps for /T.
        if (p.masked && std::string(recipe.what) == "eps2eps") continue;
        SCOPED_TRACE(recipe.what);
        const std::vector<std::string> args(recipe.command.begin() + 1, recipe.command.end());
        const auto run = testkit::run_process(recipe.command[0], args, p.dir.path());
        ASSERT_EQ(run.exit_status, 0) << run.output << run.errors;
        RgbImage drawn;
        const bool eps = std::string(recipe.output).ends_with(".EPS");
        if (!render(p, recipe.output, one_to_one_resolution(p), eps, drawn)) continue;
        expect_picture(p, drawn, !recipe.exact_levels);
    }
}

// The ways the guide gives into LaTeX. pdflatex's own graphics rules know
// only the lower-case ".eps": either a rule for ".EPS" in the preamble, run
// by repstopdf without -shell-escape, or epstopdf run first. Both go through
// Ghostscript with the options that keep every grey level.
struct LatexRoute {
    bool pdf;
    std::string preamble;
    std::string include;
    std::vector<std::string> first;  // a command run before LaTeX, or empty
    std::string converted;           // the PDF made from PIC.EPS, or empty
    bool lossy = false;              // converted with pdflatex's own rule, which stores JPEG
};

// Ghostscript's options as epstopdf and repstopdf pass them on.
std::vector<std::string> lossless_gsopts() {
    std::vector<std::string> options;
    for (const std::string& option : lossless_grey_options) options.push_back("--gsopt=" + option);
    return options;
}

LatexRoute dvips_route() { return {false, "", "PIC.EPS", {}, ""}; }

LatexRoute pdflatex_rule_route() {
    std::string command = "repstopdf";
    for (const std::string& option : lossless_gsopts()) command += " " + option;
    return {true,
            "\\usepackage{epstopdf}\n"
            "\\epstopdfDeclareGraphicsRule{.EPS}{pdf}{.pdf}{" + command + " #1 --outfile=\\OutputFile}\n",
            "PIC.EPS", {}, "PIC-EPS-converted-to.pdf"};
}

// The simplest route: the file written under a lower-case name with -o,
// which pdflatex's own rule for ".eps" converts. Not pic.eps: TeX finds
// files in any case when the exact one is missing, and would take the
// earlier route's PIC-EPS-converted-to.pdf for pic.eps's.
LatexRoute pdflatex_lower_case_route(const Placed& p) {
    std::vector<std::string> command = {testkit::binary_path(), "-o", "photo.eps"};
    command.insert(command.end(), p.switches.begin(), p.switches.end());
    command.push_back("PIC");
    return {true, "", "photo.eps", command, "photo-eps-converted-to.pdf", true};
}

LatexRoute epstopdf_first_route() {
    std::vector<std::string> command = {"epstopdf"};
    for (const std::string& option : lossless_gsopts()) command.push_back(option);
    command.push_back("PIC.EPS");  // writes PIC.pdf
    return {true, "", "PIC.pdf", command, "PIC.pdf"};
}

struct Rect {
    int left = 0, top = 0, right = -1, bottom = -1;  // inclusive device pixels
    bool empty() const { return right < left; }
    void add(int x, int y) {
        if (empty()) {
            left = right = x;
            top = bottom = y;
        } else {
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
};

std::ostream& operator<<(std::ostream& out, const Rect& r) {
    return out << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
}

// \includegraphics inside a red frame with no gap, on a green page: the
// picture's opaque pixels must fill the frame's inside to within a point
// (the box behind it is blue), and the frame's inside must be the
// picture's drawn size. Small pictures are drawn
// at several device pixels per point, so that LaTeX's fractional positions
// cannot make them vanish between pixel centres.
void check_latex_box(const Placed& p, const LatexRoute& route) {
    if (!route.first.empty()) {
        const std::vector<std::string> args(route.first.begin() + 1, route.first.end());
        const auto run = testkit::run_process(route.first[0], args, p.dir.path());
        ASSERT_EQ(run.exit_status, 0) << run.output << run.errors;
    }
    constexpr int RULE = 2;     // frame width, bp
    constexpr int MARGIN = 20;  // page around the frame, bp
    const std::string paper_w = std::to_string(p.pixwidth + 2 * (RULE + MARGIN)) + "bp";
    const std::string paper_h = std::to_string(p.pixheight + 2 * (RULE + MARGIN)) + "bp";
    std::string tex = "\\documentclass{article}\n\\usepackage{graphicx,color}\n";
    tex += route.preamble;
    tex += "\\setlength{\\paperwidth}{" + paper_w + "}\\setlength{\\paperheight}{" + paper_h + "}\n"
           "\\setlength{\\textwidth}{\\paperwidth}\\setlength{\\textheight}{\\paperheight}\n"
           "\\setlength{\\oddsidemargin}{-1in}\\setlength{\\topmargin}{-1in}\n"
           "\\setlength{\\headheight}{0pt}\\setlength{\\headsep}{0pt}\\setlength{\\parindent}{0pt}\n"
           "\\ifdefined\\pdfpagewidth\\pdfpagewidth=\\paperwidth\\pdfpageheight=\\paperheight\\fi\n"
           "\\special{papersize=" + paper_w + "," + paper_h + "}\n"
           "\\pagestyle{empty}\n"
           "\\begin{document}\n"
           "\\pagecolor{green}\\setlength{\\fboxsep}{0pt}\\setlength{\\fboxrule}{" + std::to_string(RULE) + "bp}\n"
           "\\vspace*{" + std::to_string(MARGIN) + "bp}\\hspace*{" + std::to_string(MARGIN) + "bp}"
           "\\fcolorbox{red}{blue}{\\includegraphics{" + route.include + "}}\n"
           "\\end{document}\n";
    testkit::write_file(p.dir.file("page.tex"), tex);

    const std::string engine = route.pdf ? "pdflatex" : "latex";
    const auto tex_run = testkit::run_process(engine, {"-interaction=nonstopmode", "-halt-on-error", "page.tex"},
                                               p.dir.path());
    ASSERT_EQ(tex_run.exit_status, 0) << engine << ": " << tex_run.output;
    std::string page = "page.pdf";
    if (!route.pdf) {
        const auto dvips = testkit::run_process("dvips", {"-q", "-o", "page.ps", "page.dvi"}, p.dir.path());
        ASSERT_EQ(dvips.exit_status, 0) << dvips.output << dvips.errors;
        page = "page.ps";
    }
    const int scale = std::min(p.pixwidth, p.pixheight) < 32 ? 8 : 1;  // device pixels per point
    RgbImage drawn;
    if (!render(p, page, std::to_string(72 * scale), false, drawn)) return;

    Rect frame, picture;
    for (uint32_t y = 0; y < drawn.height; ++y) {
        for (uint32_t x = 0; x < drawn.width; ++x) {
            const Rgb& c = drawn.pixels[size_t{y} * drawn.width + x];
            if (c[0] >= 200 && c[1] <= 60 && c[2] <= 60) frame.add(int(x), int(y));
            else if (c != Rgb{0, 255, 0} && c != Rgb{0, 0, 255}) picture.add(int(x), int(y));
        }
    }
    // The opaque pixels' extent, in GIF pixels.
    Rect opaque;
    for (size_t i = 0; i < p.transparent.size(); ++i)
        if (!p.transparent[i]) opaque.add(int(i % p.width), int(i / p.width));
    if (opaque.empty()) return;
    ASSERT_FALSE(frame.empty()) << "no frame on the page";
    ASSERT_FALSE(picture.empty()) << "no picture on the page";
    const int frame_width = RULE * scale;
    const Rect inside{frame.left + frame_width, frame.top + frame_width, frame.right - frame_width,
                      frame.bottom - frame_width};
    const auto near = [scale](int a, int b) { return std::abs(a - b) <= scale + 1; };
    // Where the opaque pixels lie inside the frame, in device pixels.
    const auto at_x = [&](int x) { return inside.left + x * int(p.pixwidth) * scale / int(p.width); };
    const auto at_y = [&](int y) { return inside.top + y * int(p.pixheight) * scale / int(p.height); };
    const Rect expected{at_x(opaque.left), at_y(opaque.top), at_x(opaque.right + 1) - 1, at_y(opaque.bottom + 1) - 1};
    EXPECT_TRUE(near(picture.left, expected.left) && near(picture.top, expected.top) &&
                near(picture.right, expected.right) && near(picture.bottom, expected.bottom))
        << "picture " << picture << ", expected " << expected << " inside the frame " << inside;
    EXPECT_TRUE(near(inside.right - inside.left + 1, int(p.pixwidth) * scale) &&
                near(inside.bottom - inside.top + 1, int(p.pixheight) * scale))
        << "inside of the frame " << inside << " at " << scale << " device pixels per point, for a picture of "
        << p.pixwidth << " x " << p.pixheight << " points";

    if (!route.converted.empty()) {
        SCOPED_TRACE(route.converted);
        RgbImage converted;
        if (render(p, route.converted, one_to_one_resolution(p), false, converted))
            expect_picture(p, converted, route.lossy);
    }
}

// epstool's extraction gives a TIFF file that must be the picture at the
// preview's threshold: grey above 128 is white.
void check_extracted_preview(const Placed& p) {
    const auto run = testkit::run_process("epstool", {"--extract-preview", "PIC.EPS", "PREVIEW.TIF"},
                                           p.dir.path());
    ASSERT_EQ(run.exit_status, 0) << run.output << run.errors;
    const auto pnm = testkit::run_shell("tifftopnm -quiet PREVIEW.TIF >preview.pbm", p.dir.path());
    ASSERT_EQ(pnm.exit_status, 0) << pnm.errors;
    RgbImage preview;
    ASSERT_TRUE(testkit::read_pnm_file(p.dir.file("preview.pbm"), preview));
    ASSERT_EQ(preview.width, p.width);
    ASSERT_EQ(preview.height, p.height);
    size_t wrong = 0;
    for (size_t i = 0; i < p.picture.size(); ++i) {
        const bool white = preview.pixels[i][0] == 255;
        const uint8_t grey = testkit::grey_of(p.picture[i]);
        if (white != (p.transparent[i] || grey > 128) && ++wrong <= 5)
            ADD_FAILURE() << "preview pixel " << i % p.width << "," << i / p.width << " is "
                          << (white ? "white" : "black") << " for grey " << int{grey}
                          << (p.transparent[i] ? ", transparent" : "");
    }
    EXPECT_EQ(wrong, 0u) << "wrong preview pixels";
}

struct Check {
    const char* what;
    bool needs_preview;
    std::function<void(const Placed&)> run;
};

const Check checks[] = {
    {"epstool --test-eps", false, check_epstool_conformance},
    {"gs -dEPSCrop, one device pixel per GIF pixel", false, check_ghostscript_crop},
    {"ps2pdf -dEPSCrop and eps2eps", false, check_ghostscript_recipes},
    {"latex and dvips", false, [](const Placed& p) { check_latex_box(p, dvips_route()); }},
    {"pdflatex with the graphics rule for .EPS", false, [](const Placed& p) { check_latex_box(p, pdflatex_rule_route()); }},
    {"epstopdf, then pdflatex on its PDF", false, [](const Placed& p) { check_latex_box(p, epstopdf_first_route()); }},
    {"tamsel -o photo.eps, then pdflatex", false, [](const Placed& p) { check_latex_box(p, pdflatex_lower_case_route(p)); }},
    {"epstool --extract-preview", true, check_extracted_preview},
};

// How a file draws its picture: the switches and their name in the test's.
struct Drawing {
    const char* name;
    bool colour, transparency;
};
const Drawing drawings[] = {{"", false, false}, {"_colour", true, false}, {"_transparent", false, true},
                            {"_colour_transparent", true, true}};

// Each sample with and without the preview, with the hex body and the
// compact one (/C), and in each drawing.
class Placing : public testing::TestWithParam<std::tuple<size_t, bool, bool, size_t>> {};

TEST_P(Placing, LandsWhereTheProgramPutsIt) {
    for (const char* tool :
         {"gs", "epstool", "latex", "dvips", "pdflatex", "repstopdf", "epstopdf", "ps2pdf", "eps2eps", "giftopnm", "tifftopnm"})
        REQUIRE_TOOL(tool);
    const Sample& sample = samples[std::get<0>(GetParam())];
    const bool preview = std::get<1>(GetParam());
    const bool compact = std::get<2>(GetParam());
    const Drawing& drawing = drawings[std::get<3>(GetParam())];

    testkit::TempDir dir;
    std::vector<uint8_t> gif;
    if (sample.corpus_path != nullptr) {
        REQUIRE_CORPUS();
        const std::string bytes = testkit::read_file(testkit::corpus_dir() + "/" + sample.corpus_path);
        gif.assign(bytes.begin(), bytes.end());
    } else {
        gif = testkit::encode_gif(sample.make());
    }
    if (drawing.transparency)
        gif = testkit::insert_before_first_image(gif, testkit::graphic_control_extension(0, sample.transparent));
    testkit::write_file(dir.file("PIC.GIF"), gif);
    std::vector<std::string> args = {"PIC"};
    if (!preview) args.push_back("/P");
    if (compact) args.push_back("/C");
    if (drawing.colour) args.push_back("/R");
    if (drawing.transparency) args.push_back("/T");
    const auto tamsel = testkit::run_tamsel(args, dir.path());
    ASSERT_EQ(tamsel.exit_status, 0) << tamsel.output;

    const auto decoded = testkit::run_shell("giftopnm -alphaout=alpha.pbm PIC.GIF >expected.ppm", dir.path());
    ASSERT_EQ(decoded.exit_status, 0) << decoded.errors;
    RgbImage expected, alpha;
    ASSERT_TRUE(testkit::read_pnm_file(dir.file("expected.ppm"), expected));
    ASSERT_TRUE(testkit::read_pnm_file(dir.file("alpha.pbm"), alpha));
    const auto drawn_size = [preview](uint32_t n) { return preview ? n + n / 4 : n; };
    Placed placed{dir, expected.width, expected.height, drawn_size(expected.width),
                  drawn_size(expected.height), {}, {}, drawing.transparency, {args.begin() + 1, args.end()}};
    for (size_t i = 0; i < expected.pixels.size(); ++i) {
        const Rgb& c = expected.pixels[i];
        const uint8_t grey = grey_of(c);
        placed.picture.push_back(drawing.colour ? c : Rgb{grey, grey, grey});
        placed.transparent.push_back(drawing.transparency && alpha.pixels[i] == Rgb{0, 0, 0});
    }

    for (const Check& check : checks) {
        if (check.needs_preview && !preview) continue;
        SCOPED_TRACE(check.what);
        check.run(placed);
    }
}

INSTANTIATE_TEST_SUITE_P(Consumers, Placing,
                         testing::Combine(testing::Range<size_t>(0, std::size(samples)), testing::Bool(),
                                          testing::Bool(), testing::Range<size_t>(0, std::size(drawings))),
                         [](const testing::TestParamInfo<std::tuple<size_t, bool, bool, size_t>>& param_info) {
                             return std::string(samples[std::get<0>(param_info.param)].name) +
                                    (std::get<1>(param_info.param) ? "_preview" : "_plain") +
                                    (std::get<2>(param_info.param) ? "_compact" : "") +
                                    drawings[std::get<3>(param_info.param)].name;
                         });

// The guide's recipe for many files: xargs -P runs several tamsel
// processes, and the stop at the first failure holds within each process
// only. With two names a process, a file that is not a GIF stops the one
// after it in its own group and no other.
TEST(Guide, XargsStopsOnlyTheProcessThatFailed) {
    REQUIRE_TOOL("xargs");
    testkit::TempDir dir;
    for (const char* name : {"b", "c", "d"})
        testkit::write_file(dir.file(std::string(name) + ".gif"),
                             testkit::encode_gif(testkit::make_gif(testkit::grey_ramp_palette(4),
                                                                     {testkit::random_frame(8, 8, 4, 40)})));
    testkit::write_file(dir.file("a.gif"), "not a GIF file\n");
    const auto run = testkit::run_shell(
        "printf '%s\\0' *.gif | xargs -0 -P 4 -n 2 '" + testkit::binary_path() + "'", dir.path());
    EXPECT_EQ(run.exit_status, 123) << "xargs reports that a process failed";
    EXPECT_EQ(run.output.find("Writing B.EPS"), std::string::npos) << run.output;
    EXPECT_FALSE(testkit::file_exists(dir.file("A.EPS")));
    EXPECT_FALSE(testkit::file_exists(dir.file("B.EPS"))) << "after a's failure in the same process";
    EXPECT_TRUE(testkit::file_exists(dir.file("C.EPS")));
    EXPECT_TRUE(testkit::file_exists(dir.file("D.EPS")));
}

// JPEG holds at most 65500 pixels in each direction. ps2pdf's default
// settings store a grey picture as JPEG, so a wider or taller one stops
// them, with either body; the guide's lossless options draw it.
struct PastJpeg {
    const char* name;
    uint16_t width, height;
    bool compact;
};

const PastJpeg past_jpeg[] = {
    {"wide", 65501, 2, false},
    {"wide_compact", 65501, 2, true},
    {"tall", 2, 65501, false},
    {"tall_compact", 2, 65501, true},
};

class PastJpegLimit : public testing::TestWithParam<PastJpeg> {};

TEST_P(PastJpegLimit, Ps2pdfDrawsItOnlyWithTheLosslessOptions) {
    for (const char* tool : {"gs", "ps2pdf", "giftopnm"}) REQUIRE_TOOL(tool);
    const PastJpeg& c = GetParam();
    testkit::TempDir dir;
    testkit::write_gif(dir.file("PIC.GIF"), testkit::make_gif(testkit::grey_ramp_palette(256),
                                                              {testkit::random_frame(c.width, c.height, 256, 34)}));
    std::vector<std::string> args = {"PIC", "/P"};
    if (c.compact) args.push_back("/C");
    const auto tamsel = testkit::run_tamsel(args, dir.path());
    ASSERT_EQ(tamsel.exit_status, 0) << tamsel.output;

    const auto jpeg = testkit::run_process("ps2pdf", {"-dEPSCrop", "PIC.EPS", "PIC.pdf"}, dir.path());
    EXPECT_NE(jpeg.exit_status, 0) << "ps2pdf's defaults on a picture past 65500 pixels";
    EXPECT_NE((jpeg.output + jpeg.errors).find("/ioerror in --image--"), std::string::npos)
        << jpeg.output << jpeg.errors;

    const auto exact = testkit::run_process("ps2pdf", with_lossless_grey({"-dEPSCrop"}, {"PIC.EPS", "EXACT.pdf"}),
                                            dir.path());
    ASSERT_EQ(exact.exit_status, 0) << exact.output << exact.errors;
    const auto decoded = testkit::run_shell("giftopnm PIC.GIF >expected.ppm", dir.path());
    ASSERT_EQ(decoded.exit_status, 0) << decoded.errors;
    RgbImage expected;
    ASSERT_TRUE(testkit::read_pnm_file(dir.file("expected.ppm"), expected));
    Placed placed{dir, expected.width, expected.height, expected.width, expected.height, {}, {}, false, {args.begin() + 1, args.end()}};
    for (const Rgb& colour : expected.pixels) {
        const uint8_t grey = grey_of(colour);
        placed.picture.push_back({grey, grey, grey});
        placed.transparent.push_back(false);
    }
    RgbImage drawn;
    if (render(placed, "EXACT.pdf", "72", false, drawn)) expect_picture(placed, drawn);
}

INSTANTIATE_TEST_SUITE_P(Ps2pdf, PastJpegLimit, testing::ValuesIn(past_jpeg),
                         [](const testing::TestParamInfo<PastJpeg>& param_info) {
                             return std::string(param_info.param.name);
                         });

}  // namespace
