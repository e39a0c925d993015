// SPDX-License-Identifier: MIT
// /R and /T against readers nobody here wrote. Ghostscript draws each /R
// file, one device pixel a sample, exactly as netpbm's giftopnm decodes the
// GIF. A /T file drawn over two page colours changes with the page exactly
// where giftopnm's alpha (-alphaout) has the GIF transparent, and shows the
// GIF's colour or grey everywhere else. ps2pdf keeps the mask, as MuPDF's
// alpha shows, and the preview is white there. The files hold the last
// image of a GIF, as the program writes one file a GIF.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "testkit/corpus_manifest.h"
#include "testkit/eps_layout.h"
#include "testkit/ghostscript.h"
#include "testkit/gif_encoder.h"
#include "testkit/pnm.h"
#include "testkit/test_env.h"
#include "testkit/tiff_preview.h"
#include "testkit/work_files.h"

namespace {

using testkit::Frame;
using testkit::Gif;
using testkit::Rgb;
using testkit::RgbImage;

using Switches = std::vector<std::string>;

// The last image of the GIF as giftopnm decodes it, and where its alpha
// image is black: transparent.
struct Decoded {
    bool ok = false;
    std::string why;
    RgbImage picture;
    std::vector<bool> transparent;
    size_t transparent_count = 0;
};

Decoded giftopnm_last_image(const testkit::TempDir& dir, const std::string& gif) {
    Decoded out;
    const auto run = testkit::run_process("giftopnm", {"-image=all", "-alphaout=alpha.pbm", gif}, dir.path());
    if (run.exit_status != 0) {
        out.why = "giftopnm: " + run.errors;
        return out;
    }
    std::vector<RgbImage> pictures, alphas;
    if (!testkit::parse_pnm_stream(run.output, pictures) ||
        !testkit::parse_pnm_stream(testkit::read_file(dir.file("alpha.pbm")), alphas) || pictures.empty() ||
        pictures.size() != alphas.size()) {
        out.why = "unreadable giftopnm output";
        return out;
    }
    out.picture = pictures.back();
    for (const Rgb& a : alphas.back().pixels) {
        out.transparent.push_back(a == Rgb{0, 0, 0});
        out.transparent_count += a == Rgb{0, 0, 0};
    }
    out.ok = true;
    return out;
}

// Converts PIC.GIF in dir with the switches; PIC.EPS results.
void convert(const testkit::TempDir& dir, const Switches& switches) {
    Switches args = switches;
    args.push_back("PIC");
    const auto run = testkit::run_tamsel(args, dir.path());
    ASSERT_EQ(run.exit_status, 0) << run.output;
}

// PIC.EPS of a /P run, drawn at 72 dpi on its bounding box: one device
// pixel a sample. page_rgb, if not empty, paints the page first.
RgbImage draw_plain(const testkit::TempDir& dir, const std::string& page_rgb = "") {
    std::vector<std::string> options = {"-r72", "-dEPSCrop"};
    if (!page_rgb.empty())
        for (const std::string& option : testkit::page_colour_options(page_rgb)) options.push_back(option);
    const auto gs = testkit::draw_with_ghostscript(dir.path(), "PIC.EPS", "png16m", options);
    EXPECT_EQ(gs.run.exit_status, 0) << gs.run.output << gs.run.errors;
    EXPECT_TRUE(gs.drawn) << "no drawing from Ghostscript";
    return gs.image;
}

// "" when the drawing is the picture pixel for pixel, else the first few
// pixels that are not.
std::string picture_difference(const RgbImage& drawn, const RgbImage& expected) {
    if (drawn.width != expected.width || drawn.height != expected.height)
        return "drawn " + std::to_string(drawn.width) + "x" + std::to_string(drawn.height) + ", GIF " +
               std::to_string(expected.width) + "x" + std::to_string(expected.height);
    size_t wrong = 0;
    std::string why;
    for (size_t i = 0; i < expected.pixels.size(); ++i) {
        if (drawn.pixels[i] == expected.pixels[i]) continue;
        if (++wrong <= 3) {
            const Rgb& d = drawn.pixels[i];
            const Rgb& e = expected.pixels[i];
            why += "pixel " + std::to_string(i % expected.width) + "," + std::to_string(i / expected.width) +
                   " drawn " + std::to_string(d[0]) + " " + std::to_string(d[1]) + " " + std::to_string(d[2]) +
                   ", GIF " + std::to_string(e[0]) + " " + std::to_string(e[1]) + " " + std::to_string(e[2]) + "; ";
        }
    }
    return wrong == 0 ? "" : std::to_string(wrong) + " pixels differ: " + why;
}

RgbImage as_grey(const RgbImage& picture) {
    RgbImage grey = picture;
    for (Rgb& c : grey.pixels) {
        const uint8_t level = testkit::grey_of(c);
        c = {level, level, level};
    }
    return grey;
}

// GIFs made here, each for something /R must draw right.
struct Made {
    const char* name;
    Gif gif;
};

std::vector<Made> made_gifs() {
    std::vector<Made> out;
    out.push_back({"two_colours", testkit::make_gif({{200, 30, 30}, {20, 90, 250}}, {testkit::random_frame(61, 17, 2, 1)})});
    out.push_back({"colours_256", testkit::make_gif(testkit::random_palette(256, 2), {testkit::random_frame(97, 41, 256, 3)})});
    Frame interlaced = testkit::random_frame(37, 29, 16, 4);
    interlaced.interlaced = true;
    out.push_back({"interlaced", testkit::make_gif(testkit::random_palette(16, 5), {interlaced})});
    Frame first = testkit::random_frame(23, 11, 8, 6);
    first.local_palette = testkit::random_palette(8, 7);
    Frame second = testkit::random_frame(19, 13, 32, 8);
    second.local_palette = testkit::random_palette(32, 9);
    out.push_back({"local_tables", testkit::make_gif(testkit::random_palette(8, 10), {first, second})});
    out.push_back({"global_table_after_a_local_one",
                   testkit::make_gif(testkit::random_palette(8, 10), {first, testkit::random_frame(21, 9, 8, 11)})});
    for (Made& made : out)  // room for every image on the screen, as giftopnm wants
        for (const Frame& frame : made.gif.frames) {
            made.gif.screen_width = std::max(made.gif.screen_width, frame.width);
            made.gif.screen_height = std::max(made.gif.screen_height, frame.height);
        }
    return out;
}

// Every /R file, with the hex body and the compact ones, drawn as giftopnm
// decodes the GIF.
void expect_colour_drawing(const std::string& gif_path, const std::string& label) {
    SCOPED_TRACE(label);
    for (const Switches& switches : {Switches{"/R", "/P"}, Switches{"/R", "/P", "/C"}, Switches{"/R", "/P", "/F"}}) {
        SCOPED_TRACE(switches.back());
        testkit::TempDir dir;
        std::filesystem::copy_file(gif_path, dir.file("PIC.GIF"));
        const Decoded expected = giftopnm_last_image(dir, "PIC.GIF");
        ASSERT_TRUE(expected.ok) << expected.why;
        convert(dir, switches);
        EXPECT_EQ(picture_difference(draw_plain(dir), expected.picture), "");
    }
}

TEST(Colour, MadeGifsDrawAsGiftopnmDecodesThem) {
    REQUIRE_TOOL("gs");
    REQUIRE_TOOL("giftopnm");
    REQUIRE_TOOL("pngtopnm");
    testkit::TempDir dir;
    for (const Made& made : made_gifs()) {
        const std::string path = dir.file(std::string(made.name) + ".gif");
        testkit::write_gif(path, made.gif);
        expect_colour_drawing(path, made.name);
    }
}

TEST(Colour, TheSampleDrawsAsGiftopnmDecodesIt) {
    REQUIRE_TOOL("gs");
    REQUIRE_TOOL("giftopnm");
    REQUIRE_TOOL("pngtopnm");
    expect_colour_drawing(testkit::source_dir() + "/examples/sample.gif", "sample");
}

// Every corpus file that giftopnm and the program both take whole.
TEST(Colour, CorpusFilesDrawAsGiftopnmDecodesThem) {
    REQUIRE_CORPUS();
    REQUIRE_TOOL("gs");
    REQUIRE_TOOL("giftopnm");
    REQUIRE_TOOL("pngtopnm");
    size_t compared = 0;
    for (const auto& entry : testkit::corpus_entries()) {
        SCOPED_TRACE(entry.path);
        testkit::TempDir dir;
        std::filesystem::copy_file(testkit::corpus_dir() + "/" + entry.path, dir.file("PIC.GIF"));
        const Decoded expected = giftopnm_last_image(dir, "PIC.GIF");
        if (!expected.ok) continue;
        const auto run = testkit::run_tamsel({"/R", "/P", "PIC"}, dir.path());
        if (run.exit_status != 0 || expected.picture.pixels.empty()) continue;
        ++compared;
        EXPECT_EQ(picture_difference(draw_plain(dir), expected.picture), "");
    }
    EXPECT_GT(compared, 100u);
}

// GIFs with transparent pixels. A case may name the GIF that giftopnm
// decodes in its place, where giftopnm refuses the file or reads it
// otherwise by a choice of its own: the same picture with the extension
// made a comment, or the colour table padded with the black that the
// decoder holds beyond it.
struct TransparentCase {
    std::string name;
    std::vector<uint8_t> gif;
    std::vector<uint8_t> oracle;  // empty: the GIF itself
};

std::vector<uint8_t> relabelled_as_comment(std::vector<uint8_t> gif, size_t label_at) {
    gif.at(label_at) = 0xFE;
    return gif;
}

std::vector<TransparentCase> transparent_cases() {
    std::vector<TransparentCase> out;
    const auto sample = testkit::read_file(testkit::source_dir() + "/examples/sample.gif");
    out.push_back({"sample_index_50",
                   testkit::insert_before_first_image({sample.begin(), sample.end()},
                                                      testkit::graphic_control_extension(0, 50)),
                   {}});

    Frame interlaced = testkit::random_frame(37, 29, 16, 21);
    interlaced.interlaced = true;
    interlaced.extensions_before = {testkit::graphic_control_extension(0, 3)};
    out.push_back({"interlaced", testkit::encode_gif(testkit::make_gif(testkit::random_palette(16, 22), {interlaced})), {}});

    Frame many = testkit::random_frame(64, 20, 256, 23);
    many.extensions_before = {testkit::graphic_control_extension(0, 255)};
    out.push_back({"colours_256_index_255", testkit::encode_gif(testkit::make_gif(testkit::random_palette(256, 24), {many})), {}});

    // A 4-entry table and pixels up to index 7: the transparent index 6 lies
    // beyond the table. giftopnm refuses that; it decodes the same with the
    // table padded to 8 entries of black.
    Frame beyond = testkit::random_frame(30, 12, 8, 25);
    beyond.lzw.min_code_size = 3;
    beyond.extensions_before = {testkit::graphic_control_extension(0, 6)};
    Gif beyond_gif = testkit::make_gif(testkit::random_palette(4, 26), {beyond});
    beyond_gif.global_bits = 2;
    const auto beyond_bytes = testkit::encode_gif(beyond_gif);
    beyond_gif.global_palette.resize(8, Rgb{0, 0, 0});
    beyond_gif.global_bits = 3;
    out.push_back({"index_beyond_the_table", beyond_bytes, testkit::encode_gif(beyond_gif)});

    // Three images, each with its own extension and index; each is the
    // last image of the file that ends after it.
    Gif several = testkit::make_gif(testkit::random_palette(8, 27), {});
    several.screen_width = 40;
    several.screen_height = 20;
    for (int k = 0; k < 3; ++k) {
        Frame frame = testkit::random_frame(static_cast<uint16_t>(20 + 7 * k), static_cast<uint16_t>(9 + k), 8,
                                            static_cast<uint32_t>(28 + k));
        frame.extensions_before = {testkit::comment_extension("frame"), testkit::graphic_control_extension(0, 1 + 2 * k)};
        several.frames.push_back(frame);
        out.push_back({"several_images_first_" + std::to_string(k + 1), testkit::encode_gif(several), {}});
    }

    // An extension of 5 bytes, flag set: passed over, so nothing is
    // transparent; giftopnm, which reads it, gets the file with it made a
    // comment.
    Frame wrong = testkit::random_frame(25, 10, 4, 31);
    wrong.extensions_before = {testkit::graphic_control_extension(0, 1, 5)};
    const auto wrong_gif = testkit::encode_gif(testkit::make_gif(testkit::random_palette(4, 32), {wrong}));
    out.push_back({"extension_of_5_bytes", wrong_gif, relabelled_as_comment(wrong_gif, 13 + 3 * 4 + 1)});
    return out;
}

const Switches transparency_switches[] = {
    {"/T", "/P"}, {"/R", "/T", "/P"}, {"/T", "/P", "/C"}, {"/R", "/T", "/P", "/C"}};

bool has(const Switches& switches, const std::string& word) {
    return std::find(switches.begin(), switches.end(), word) != switches.end();
}

// Writes the case's GIF as PIC.GIF and what giftopnm makes of it.
Decoded prepare(const testkit::TempDir& dir, const TransparentCase& c) {
    testkit::write_file(dir.file("PIC.GIF"), c.gif);
    if (c.oracle.empty()) return giftopnm_last_image(dir, "PIC.GIF");
    testkit::write_file(dir.file("oracle.gif"), c.oracle);
    return giftopnm_last_image(dir, "oracle.gif");
}

TEST(Transparency, PixelsChangeWithThePageExactlyWhereTheGifIsTransparent) {
    REQUIRE_TOOL("gs");
    REQUIRE_TOOL("giftopnm");
    REQUIRE_TOOL("pngtopnm");
    size_t transparent_seen = 0;
    for (const TransparentCase& c : transparent_cases()) {
        SCOPED_TRACE(c.name);
        testkit::TempDir dir;
        const Decoded expected = prepare(dir, c);
        ASSERT_TRUE(expected.ok) << expected.why;
        transparent_seen += expected.transparent_count;
        for (const Switches& switches : transparency_switches) {
            SCOPED_TRACE(testing::PrintToString(switches));
            convert(dir, switches);
            const RgbImage red = draw_plain(dir, "1 0 0");
            const RgbImage blue = draw_plain(dir, "0 0 1");
            ASSERT_EQ(red.pixels.size(), expected.picture.pixels.size());
            ASSERT_EQ(blue.pixels.size(), expected.picture.pixels.size());
            const RgbImage picture = has(switches, "/R") ? expected.picture : as_grey(expected.picture);
            size_t wrong = 0;
            for (size_t i = 0; i < picture.pixels.size(); ++i) {
                const bool changed = red.pixels[i] != blue.pixels[i];
                const bool right = expected.transparent[i]
                                       ? changed && red.pixels[i] == Rgb{255, 0, 0} && blue.pixels[i] == Rgb{0, 0, 255}
                                       : !changed && red.pixels[i] == picture.pixels[i];
                if (!right && ++wrong <= 3)
                    ADD_FAILURE() << "pixel " << i % picture.width << "," << i / picture.width
                                  << (expected.transparent[i] ? " transparent" : " opaque") << ": over red "
                                  << testing::PrintToString(red.pixels[i]) << ", over blue "
                                  << testing::PrintToString(blue.pixels[i]);
            }
            EXPECT_EQ(wrong, 0u);
        }
    }
    EXPECT_GT(transparent_seen, 0u);
}

// ps2pdf with lossless images keeps the mask: MuPDF's alpha is 0 exactly at
// the transparent pixels, with and without the preview.
TEST(Transparency, Ps2pdfKeepsTheMask) {
    REQUIRE_TOOL("ps2pdf");
    REQUIRE_TOOL("mutool");
    REQUIRE_TOOL("giftopnm");
    for (const TransparentCase& c : transparent_cases()) {
        if (c.name != "sample_index_50" && c.name != "several_images_first_3") continue;
        SCOPED_TRACE(c.name);
        testkit::TempDir dir;
        const Decoded expected = prepare(dir, c);
        ASSERT_TRUE(expected.ok) << expected.why;
        for (const Switches& switches :
             {Switches{"/R", "/T", "/P"}, Switches{"/T", "/P"}, Switches{"/R", "/T", "/C"}, Switches{"/T"}}) {
            SCOPED_TRACE(testing::PrintToString(switches));
            convert(dir, switches);
            const auto pdf = testkit::run_process("ps2pdf", {"-dEPSCrop", "-dAutoFilterColorImages=false",
                                                             "-dColorImageFilter=/FlateEncode", "PIC.EPS", "PIC.pdf"},
                                                  dir.path());
            ASSERT_EQ(pdf.exit_status, 0) << pdf.output << pdf.errors;
            // With the preview a pixel is 1.25 points: 57.6 dpi draws it as
            // one device pixel where 1.25 times the size is whole.
            const bool preview = !has(switches, "/P");
            if (preview && (expected.picture.width % 4 != 0 || expected.picture.height % 4 != 0)) continue;
            const auto drawing = testkit::draw_with_mupdf(dir.path(), "PIC.pdf", preview ? "57.6" : "72");
            ASSERT_TRUE(drawing.drawn) << drawing.run.output << drawing.run.errors;
            ASSERT_EQ(drawing.image.width, expected.picture.width);
            ASSERT_EQ(drawing.image.height, expected.picture.height);
            size_t wrong = 0;
            for (size_t i = 0; i < expected.transparent.size(); ++i) {
                const uint8_t alpha = drawing.image.alpha[i];
                if (alpha != (expected.transparent[i] ? 0 : 255) && ++wrong <= 3)
                    ADD_FAILURE() << "pixel " << i % drawing.image.width << "," << i / drawing.image.width
                                  << " alpha " << int{alpha};
            }
            EXPECT_EQ(wrong, 0u);
        }
    }
}

// The preview stays the threshold of the grey levels, with the transparent
// pixels white, the paper's colour.
TEST(Transparency, ThePreviewIsWhiteWhereTheGifIsTransparent) {
    REQUIRE_LIBTIFF();
    REQUIRE_TOOL("giftopnm");
    for (const TransparentCase& c : transparent_cases()) {
        SCOPED_TRACE(c.name);
        testkit::TempDir dir;
        const Decoded expected = prepare(dir, c);
        ASSERT_TRUE(expected.ok) << expected.why;
        for (const Switches& switches : {Switches{"/T"}, Switches{"/R", "/T", "/C"}}) {
            SCOPED_TRACE(testing::PrintToString(switches));
            convert(dir, switches);
            const std::string file = testkit::read_file(dir.file("PIC.EPS"));
            const auto sections = testkit::split_sections(file, true);
            ASSERT_TRUE(sections.has_value());
            const testkit::Preview preview = testkit::read_preview(sections->tiff, dir.file("preview.tif"));
            ASSERT_TRUE(preview.opened);
            ASSERT_EQ(preview.width, expected.picture.width);
            ASSERT_EQ(preview.height, expected.picture.height);
            size_t wrong = 0;
            for (uint32_t y = 0; y < preview.height; ++y)
                for (uint32_t x = 0; x < preview.width; ++x) {
                    const size_t i = size_t{y} * preview.width + x;
                    const bool white = expected.transparent[i] || testkit::grey_of(expected.picture.pixels[i]) > 128;
                    if (preview.bit(x, y) != white && ++wrong <= 3) ADD_FAILURE() << "preview pixel " << x << "," << y;
                }
            EXPECT_EQ(wrong, 0u);
        }
    }
}

// Two GIF files converted in one run, A then B, and what must hold of B.
struct UnchangedCase {
    const char* note;
    std::vector<uint8_t> a, b;
    Switches added;  // switches that must leave B.EPS and the console as they are
    Switches both = {};  // given with and without them
};

std::vector<UnchangedCase> unchanged_cases() {
    const auto sample = testkit::read_file(testkit::source_dir() + "/examples/sample.gif");
    const std::vector<uint8_t> colour(sample.begin(), sample.end());
    // No colour table at all: the grey levels are those the sample left.
    Gif no_table;
    no_table.global_bits = 8;
    no_table.frames = {testkit::random_frame(40, 20, 256, 41)};
    const auto grey_only = testkit::encode_gif(no_table);
    no_table.frames[0].extensions_before = {testkit::graphic_control_extension(0, 7)};
    const auto grey_only_transparent = testkit::encode_gif(no_table);

    Frame opaque = testkit::random_frame(30, 10, 16, 42);
    const auto plain = testkit::encode_gif(testkit::make_gif(testkit::random_palette(16, 43), {opaque}));
    Frame wrong = opaque;
    wrong.extensions_before = {testkit::graphic_control_extension(0, 2, 3), testkit::graphic_control_extension(0, 2, 6)};
    Frame earlier = opaque;
    earlier.extensions_before = {testkit::graphic_control_extension(0, 2)};
    Gif pending = testkit::make_gif(testkit::random_palette(16, 43), {opaque});
    pending.extensions_after = {testkit::graphic_control_extension(0, 2)};
    return {
        {"no colour table at all, after a file that has one", colour, grey_only, {"/R", "/t"}},
        {"no colour table, a transparent index: /R draws as /T alone", colour, grey_only_transparent, {"/r"}, {"/T"}},
        {"no transparent index", colour, plain, {"/T"}},
        {"extensions of 3 and 6 bytes", colour,
         testkit::encode_gif(testkit::make_gif(testkit::random_palette(16, 43), {wrong})), {"/T"}},
        {"the image before had a transparent index", colour,
         testkit::encode_gif(testkit::make_gif(testkit::random_palette(16, 43), {earlier, opaque})), {"/T"}},
        {"the file before ended with an extension", testkit::encode_gif(pending), plain, {"/T"}},
    };
}

TEST(ColourAndTransparency, FilesTheyDoNotApplyToStayAsTheyAre) {
    for (const UnchangedCase& c : unchanged_cases()) {
        SCOPED_TRACE(c.note);
        for (const Switches& base : {Switches{}, Switches{"/P"}, Switches{"/C"}, Switches{"/P", "/C"}}) {
            SCOPED_TRACE(testing::PrintToString(base));
            std::string files[2], console[2];
            for (int with = 0; with < 2; ++with) {
                testkit::TempDir dir;
                testkit::write_file(dir.file("A.GIF"), c.a);
                testkit::write_file(dir.file("B.GIF"), c.b);
                Switches args = base;
                args.insert(args.end(), c.both.begin(), c.both.end());
                if (with == 1) args.insert(args.end(), c.added.begin(), c.added.end());
                args.push_back("A");
                args.push_back("B");
                const auto run = testkit::run_tamsel(args, dir.path());
                ASSERT_EQ(run.exit_status, 0) << run.output;
                console[with] = run.output;
                files[with] = testkit::read_file(dir.file("B.EPS"));
            }
            EXPECT_FALSE(files[0].empty());
            EXPECT_TRUE(files[0] == files[1]) << "B.EPS differs";
            EXPECT_EQ(console[0], console[1]);
        }
    }
}

// What the prolog says: the language level, the colour space and the
// image's form, for each combination.
TEST(ColourAndTransparency, PrologNamesTheLevelAndColourSpace) {
    struct Case {
        Switches switches;
        bool transparent_gif;
        const char* level;  // the one %%LanguageLevel line, or "" for none
        std::vector<std::string> present;
    };
    const std::string rgb = "[/Indexed /DeviceRGB 255 768 string dup 0 <\r\n";
    const std::string grey = "[/Indexed /DeviceGray 255 256 string dup 0 <\r\n";
    const std::string masked = "<<\r\n/ImageType 4\r\n/MaskColor [5]\r\n";
    const std::string plain = "<<\r\n/ImageType 1\r\n";
    const Case cases[] = {
        {{"/R"}, false, "2", {rgb, plain, "{currentfile picstr readhexstring pop}"}},
        {{"/R", "/C"}, false, "2", {rgb, plain, "/DataSource picdata\r\n>>\r\nimage\r\npictext flushfile\r\n"}},
        {{"/R"}, true, "2", {rgb, plain}},
        {{"/T"}, true, "3", {grey, masked}},
        {{"/T", "/C", "/P"}, true, "3", {grey, masked, "/DataSource picdata"}},
        {{"/R", "/T"}, true, "3", {rgb, masked}},
        {{"/r", "/t", "/c"}, true, "3", {rgb, masked}},
        {{"/T"}, false, "", {"width height 8\r\n[width 0 0 height neg 0 height]\r\n"}},
        {{"/F"}, false, "3", {"width height 8\r\n[width 0 0 height neg 0 height]\r\npicdata\r\n"}},
        {{"/R", "/F"}, false, "3", {rgb, plain, "/picdata pictext /FlateDecode filter def\r\n"}},
        {{"/T", "/F", "/C"}, true, "3", {grey, masked, "/DataSource picdata"}},
    };
    Frame frame = testkit::random_frame(20, 8, 16, 44);
    const auto opaque = testkit::encode_gif(testkit::make_gif(testkit::random_palette(16, 45), {frame}));
    frame.extensions_before = {testkit::graphic_control_extension(0, 5)};
    const auto transparent = testkit::encode_gif(testkit::make_gif(testkit::random_palette(16, 45), {frame}));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.switches) + (c.transparent_gif ? " transparent" : ""));
        testkit::TempDir dir;
        testkit::write_file(dir.file("PIC.GIF"), c.transparent_gif ? transparent : opaque);
        convert(dir, c.switches);
        const std::string file = testkit::read_file(dir.file("PIC.EPS"));
        const auto dopic = file.find("dopic\r\n");
        ASSERT_NE(dopic, std::string::npos);
        const std::string prolog = file.substr(0, dopic);
        const auto level = prolog.find("%%LanguageLevel: ");
        if (std::string(c.level).empty()) {
            EXPECT_EQ(level, std::string::npos);
        } else {
            ASSERT_NE(level, std::string::npos);
            EXPECT_EQ(prolog.substr(level, 20), std::string("%%LanguageLevel: ") + c.level + "\r\n");
            EXPECT_EQ(prolog.find("%%LanguageLevel", level + 1), std::string::npos) << "a second level line";
        }
        for (const std::string& text : c.present) EXPECT_NE(prolog.find(text), std::string::npos) << text;
    }
}

// The bench images: drawn as giftopnm decodes them, the /C /R /P file at
// most 1.35 times the GIF, and the /F /R /P file smaller than that and, on
// the photographs, at most 1.10 times the GIF.
TEST(Colour, BenchImagesDrawAsGiftopnmDecodesThemAndStaySmall) {
    const std::string folder = testkit::shared_dir() + "/bench-images";
    std::vector<std::string> names;
    if (std::filesystem::is_directory(folder))
        for (const auto& file : std::filesystem::directory_iterator(folder))
            if (file.path().extension() == ".gif") names.push_back(file.path().filename().string());
    if (names.empty()) {
        if (testkit::running_in_ci()) FAIL() << "no bench images at " << folder;
        GTEST_SKIP() << "skipped: no bench images at " << folder;
    }
    REQUIRE_TOOL("gs");
    REQUIRE_TOOL("giftopnm");
    REQUIRE_TOOL("pngtopnm");
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        testkit::TempDir dir;
        std::filesystem::copy_file(folder + "/" + name, dir.file("PIC.GIF"));
        const Decoded expected = giftopnm_last_image(dir, "PIC.GIF");
        ASSERT_TRUE(expected.ok) << expected.why;
        const auto gif_size = double(std::filesystem::file_size(dir.file("PIC.GIF")));
        convert(dir, {"/C", "/R", "/P"});
        EXPECT_EQ(picture_difference(draw_plain(dir), expected.picture), "");
        const auto lzw_size = double(std::filesystem::file_size(dir.file("PIC.EPS")));
        EXPECT_LE(lzw_size / gif_size, 1.35);
        convert(dir, {"/F", "/R", "/P"});
        EXPECT_EQ(picture_difference(draw_plain(dir), expected.picture), "");
        const auto flate_size = double(std::filesystem::file_size(dir.file("PIC.EPS")));
        EXPECT_LT(flate_size, lzw_size);
        if (name.starts_with("photo-")) {
            EXPECT_LE(flate_size / gif_size, 1.10);
        }
    }
}

}  // namespace
