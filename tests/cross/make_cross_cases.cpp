// SPDX-License-Identifier: MIT
// Writes the GIFs that the cross-build comparison converts on every target,
// and cases.txt, one run per line: MODE LABEL ARGUMENT...
//
//   keep    the EPS files are compared byte for byte
//   digest  the EPS files are large: each is replaced by its digest and size
//
// Each ARGUMENT that is not a switch names DIRECTORY/ARGUMENT.gif, copied
// beside the program for the run (missing ones are meant to be missing).
// The cases go where byte order and word size could matter: the LZW bit
// fetch across buffer and sub-block ends, the four-pixel hex stores and
// their tails, the eight-pixel preview bytes and their tails, 16-bit fields
// above 32767, the binary header and TIFF fields, offsets past 2 GiB, the
// compact body's LZW bit packing and ASCII85 groups, with their tails, and
// the colour (/R) and transparency (/T) pictures: the lookup strings, the
// mask's index and the preview's white at it.
#include <cstdio>
#include <string>
#include <vector>

#include "testkit/gif_encoder.h"
#include "testkit/work_files.h"

namespace {

using testkit::Frame;
using testkit::Gif;

struct Case {
    std::string mode;
    std::string label;
    std::vector<std::string> args;
};

struct Output {
    std::string dir;
    std::vector<Case> cases;

    void gif(const std::string& name, const Gif& g) const {
        testkit::write_gif(dir + "/" + name + ".gif", g);
    }
    void bytes(const std::string& name, const std::vector<uint8_t>& b) const {
        testkit::write_file(dir + "/" + name + ".gif", b);
    }
    void run(const std::string& label, std::vector<std::string> args, const std::string& mode = "keep") {
        cases.push_back({mode, label, std::move(args)});
    }
    // The common case: one file, with the preview and without.
    void both(const std::string& name, const Gif& g) {
        gif(name, g);
        run(name, {name});
        run(name + "-p", {"/P", name});
    }
    // The compact body (/C) of a file written before, with the preview and
    // without.
    void compact(const std::string& name) {
        run(name + "-c", {"/C", name});
        run(name + "-cp", {"/C", "/P", name});
    }
};

Gif one_frame(int colours, Frame f, uint32_t palette_seed = 3) {
    Gif g;
    g.global_palette = testkit::random_palette(colours, palette_seed);
    g.frames = {std::move(f)};
    return g;
}

Frame smooth_frame(uint16_t width, uint16_t height, int colours, uint32_t seed) {
    Frame f = testkit::make_frame(width, height, testkit::random_pixels(width, height, colours, seed, true));
    return f;
}

// A declared size with a few pixels of data and an early end code: the
// store is allocated in full and written out as index 0.
Gif sparse_gif(uint16_t width, uint16_t height) {
    Frame f;
    f.width = width;
    f.height = height;
    f.pixels = std::vector<uint8_t>(20, 1);
    f.lzw.min_code_size = 2;
    return one_frame(4, f);
}

void add_cases(Output& out) {
    // Widths 1 to 17: every tail of the four-pixel hex stores and of the
    // eight-pixel preview bytes, with heights that make short interlace passes.
    for (uint16_t width = 1; width <= 17; ++width) {
        Frame f = testkit::random_frame(width, static_cast<uint16_t>(1 + width % 9), 256, width);
        f.interlaced = width % 2 == 0;
        out.both("width-" + std::to_string(width), one_frame(256, f, width));
    }

    // Each code size from 2 to 8 bits, on noise (short codes, many table
    // resets) and on flat areas (long runs: PackBits repeats).
    for (int bits = 1; bits <= 8; ++bits) {
        const int colours = 1 << bits;
        out.both("noise-" + std::to_string(colours),
                 one_frame(colours, testkit::random_frame(203, 61, colours, static_cast<uint32_t>(bits))));
        out.both("flat-" + std::to_string(colours),
                 one_frame(colours, smooth_frame(517, 83, colours, static_cast<uint32_t>(100 + bits))));
    }

    // Sub-block sizes around the eight bytes the bit fetch takes at once.
    for (int size : {1, 2, 7, 8, 9, 63, 254}) {
        Frame f = testkit::random_frame(97, 41, 32, static_cast<uint32_t>(size));
        f.lzw.sub_block_size = size;
        out.both("sub-blocks-" + std::to_string(size), one_frame(32, f));
    }

    // A full code table kept without a clear, and clears every few codes.
    Frame deferred = testkit::random_frame(300, 200, 256, 21);
    deferred.lzw.deferred_clear = true;
    out.both("deferred-clear", one_frame(256, deferred));
    Frame clears = smooth_frame(120, 90, 16, 22);
    clears.lzw.clear_every = 37;
    clears.lzw.initial_clear = false;
    out.both("frequent-clears", one_frame(16, clears));

    // Sizes above 32767 in the 16-bit GIF fields, the TIFF SHORT fields and
    // the PostScript numbers.
    out.both("wide-40000", one_frame(64, testkit::random_frame(40000, 3, 64, 31)));
    out.both("tall-40000", one_frame(4, smooth_frame(2, 40000, 4, 32)));
    out.both("widest-row", one_frame(256, testkit::random_frame(65535, 2, 256, 33)));
    Gif offset = one_frame(8, testkit::random_frame(9, 9, 8, 34));
    offset.screen_width = 65535;
    offset.screen_height = 50000;
    offset.frames[0].left = 65000;
    offset.frames[0].top = 40000;
    out.both("far-position", offset);

    // A photograph-sized picture: many buffer refills, large strip.
    out.both("picture", one_frame(256, smooth_frame(1024, 768, 256, 41)));

    // Several images, local tables, the global table restored, extensions.
    Frame local = testkit::random_frame(33, 17, 8, 51);
    local.local_palette = testkit::random_palette(8, 52);
    local.extensions_before = {testkit::graphic_control_extension(7, 2), testkit::comment_extension("x", 1)};
    Gif several = testkit::make_gif(testkit::random_palette(16, 53),
                                     {testkit::random_frame(40, 30, 16, 54), local,
                                      testkit::random_frame(25, 19, 16, 55)});
    several.extensions_after = {testkit::netscape_loop_extension(3)};
    out.both("several-images", several);

    // Grey levels carry from file to file: the second file has no table.
    Gif no_table;
    no_table.frames = {testkit::random_frame(21, 13, 16, 61)};
    no_table.global_bits = 4;
    out.gif("first", one_frame(16, testkit::random_frame(11, 7, 16, 62), 63));
    out.gif("second", no_table);
    out.run("carry-over", {"first", "second"});

    // Endings: a file that is not GIF, a malformed one, broken image data,
    // a missing file, and the files named after an error.
    out.bytes("not-gif", {'P', 'N', 'G'});
    std::vector<uint8_t> bad_block = testkit::encode_gif(one_frame(4, testkit::random_frame(3, 3, 4, 71)));
    bad_block[bad_block.size() - 1] = 0x99;  // an unknown block where the trailer was
    out.bytes("unknown-block", bad_block);
    Frame cut = testkit::random_frame(50, 50, 16, 72);
    cut.lzw.end_code = false;
    cut.lzw.terminator = false;
    std::vector<uint8_t> truncated = testkit::encode_gif(one_frame(16, cut));
    truncated.resize(truncated.size() / 2);
    out.bytes("truncated", truncated);
    out.run("not-gif", {"not-gif", "first"});
    out.run("unknown-block", {"first", "unknown-block", "second"});
    out.run("truncated", {"truncated", "first"});
    out.run("missing", {"first", "missing", "second"});
    out.run("switches", {"/x", "first", "/p", "/PP", "second"});

    // The options beside the switches, and a GIF that holds no image.
    out.run("help", {"--help"});
    out.run("version", {"-V"});
    out.run("no-name", {"/P"});
    out.run("output-option", {"-o", "OUT.EPS", "/C", "first"});
    out.run("output-two-names", {"-o", "OUT.EPS", "first", "second"});
    out.run("double-dash", {"--", "first", "-x"});
    out.bytes("no-image", {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B});
    out.run("no-image", {"no-image", "first"});
    // Bytes that text mode would change on Windows (CR, LF, Ctrl-Z) in the
    // palette: the GIF and the EPS of - and -o - must pass unchanged.
    Gif binary = one_frame(4, testkit::random_frame(13, 5, 4, 81));
    binary.global_palette = {{0x0D, 0x0A, 0x1A}, {0x1A, 0x0D, 0x0A}, {0x0A, 0x1A, 0x0D}, {0x0D, 0x0D, 0x0A}};
    out.both("binary-bytes", binary);

    // The compact body: every tail of the ASCII85 groups and the LZW bytes,
    // tables cleared on noise, long strings on flat areas, rows above 32767.
    for (uint16_t width = 1; width <= 17; ++width) out.compact("width-" + std::to_string(width));
    for (const char* name : {"noise-2", "noise-256", "flat-16", "flat-256", "wide-40000", "tall-40000",
                             "widest-row", "picture", "several-images"})
        out.compact(name);
    out.run("carry-over-c", {"first", "/c", "second"});

    // Colour and transparency: a transparent index per image, one beyond
    // the table, a malformed extension passed over, no colour table, and
    // the tails of the preview's bytes at the white of the transparent index.
    Gif clear = testkit::make_gif(testkit::random_palette(16, 81), {});
    for (uint16_t k = 0; k < 3; ++k) {
        Frame frame = testkit::random_frame(static_cast<uint16_t>(13 + 6 * k), 9, 16, 82u + k);
        frame.extensions_before = {testkit::graphic_control_extension(0, 2 + 5 * k)};
        clear.frames.push_back(frame);
    }
    clear.screen_width = 25;
    clear.screen_height = 9;
    out.gif("transparent", clear);
    Frame beyond = testkit::random_frame(17, 5, 8, 85);
    beyond.lzw.min_code_size = 3;
    beyond.extensions_before = {testkit::graphic_control_extension(0, 6)};
    Gif beyond_gif = one_frame(4, beyond, 86);
    beyond_gif.global_bits = 2;
    out.gif("transparent-beyond", beyond_gif);
    Frame wrong = testkit::random_frame(19, 6, 4, 87);
    wrong.extensions_before = {testkit::graphic_control_extension(0, 1, 5)};
    out.gif("wrong-extension", one_frame(4, wrong, 88));
    for (const std::vector<std::string>& switches :
         {std::vector<std::string>{"/R"}, {"/T"}, {"/R", "/T"}, {"/R", "/P"}, {"/T", "/P"}, {"/R", "/T", "/C"},
          {"/R", "/T", "/C", "/P"}}) {
        std::string label = "rt";
        // Piece by piece: GCC 12 warns falsely (-Wrestrict) on "-" + a string.
        for (const std::string& word : switches) {
            label += '-';
            label += static_cast<char>(word[1] - 'A' + 'a');
        }
        for (const char* name : {"transparent", "transparent-beyond", "wrong-extension", "picture"}) {
            std::vector<std::string> args = switches;
            args.push_back(name);
            out.run(label + "-" + name, args);
        }
        std::vector<std::string> carry = switches;
        carry.insert(carry.end(), {"first", "second"});
        out.run(label + "-carry-over", carry);
    }

    // The largest store a GIF can declare: 65535 x 65535, 4 GiB less a
    // little. The PostScript would pass what the binary header describes.
    out.gif("largest", sparse_gif(65535, 65535));
    out.run("largest", {"largest"});

    // 65535 x 16400 with the preview: the TIFF section begins past 2 GiB.
    out.gif("past-2gib", sparse_gif(65535, 16400));
    out.run("past-2gib", {"past-2gib"}, "digest");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    Output out{argv[1], {}};
    add_cases(out);
    std::FILE* list = std::fopen((out.dir + "/cases.txt").c_str(), "w");
    if (list == nullptr) {
        std::perror("cases.txt");
        return 1;
    }
    for (const Case& c : out.cases) {
        std::fprintf(list, "%s %s", c.mode.c_str(), c.label.c_str());
        for (const std::string& a : c.args) std::fprintf(list, " %s", a.c_str());
        std::fputc('\n', list);
    }
    return std::fclose(list) == 0 ? 0 : 1;
}
