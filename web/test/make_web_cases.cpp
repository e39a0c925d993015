// SPDX-License-Identifier: MIT
// Writes the GIFs that the browser test converts in the page and with the
// native program: one of each kind a user may drop on the page, the
// endings that fail included, and in large/ one big picture.
//
//   make_web_cases DIRECTORY
#include <cstdio>
#include <string>
#include <vector>

#include "testkit/gif_encoder.h"
#include "testkit/work_files.h"

namespace {

using testkit::Frame;
using testkit::Gif;

Gif one_frame(int colours, Frame f, uint32_t palette_seed) {
    return testkit::make_gif(testkit::random_palette(colours, palette_seed), {std::move(f)});
}

void write_cases(const std::string& dir) {
    auto gif = [&](const std::string& name, const Gif& g) { testkit::write_gif(dir + "/" + name, g); };
    auto bytes = [&](const std::string& name, const std::vector<uint8_t>& b) {
        testkit::write_file(dir + "/" + name, b);
    };

    Frame interlaced = testkit::random_frame(97, 61, 256, 1);
    interlaced.interlaced = true;
    gif("interlaced.gif", one_frame(256, interlaced, 2));

    // Black and white, in flat runs: the smallest code size, PackBits repeats.
    Gif two = testkit::make_gif({{0, 0, 0}, {255, 255, 255}},
                                 {testkit::make_frame(150, 40, testkit::random_pixels(150, 40, 2, 3, true))});
    gif("two-colour.gif", two);

    // The file keeps the last image; the second brings its own table.
    Frame local = testkit::random_frame(33, 17, 8, 4);
    local.local_palette = testkit::random_palette(8, 5);
    gif("several-images.gif", testkit::make_gif(testkit::random_palette(16, 6),
                                                 {testkit::random_frame(40, 30, 16, 7), local,
                                                  testkit::random_frame(25, 19, 16, 8)}));

    // An animation of small images at offsets on a 60 x 40 screen, the
    // first with a transparent index and disposal 2, the third with its
    // own table: --frame=1 leaves most of the screen clear, and --frame=4
    // holds more colours than one table.
    Frame corner = testkit::random_frame(30, 20, 16, 23);
    corner.left = 5;
    corner.top = 5;
    corner.extensions_before = {testkit::graphic_control_extension(0, 3, 4, 2)};
    Frame middle = testkit::random_frame(20, 20, 16, 24);
    middle.left = 30;
    middle.top = 10;
    Frame own = testkit::random_frame(24, 16, 64, 25);
    own.left = 12;
    own.top = 22;
    own.local_palette = testkit::random_palette(64, 26);
    Frame last_small = testkit::random_frame(10, 10, 16, 27);
    last_small.left = 50;
    last_small.top = 30;
    Gif offsets = testkit::make_gif(testkit::random_palette(16, 28), {corner, middle, own, last_small});
    offsets.screen_width = 60;
    offsets.screen_height = 40;
    gif("offset-animation.gif", offsets);

    // No colour table: every level is 0 in a fresh run, whatever the file
    // before it left in the grey levels.
    Gif no_table;
    no_table.frames = {testkit::random_frame(21, 13, 16, 17)};
    no_table.global_bits = 4;
    gif("no-colour-table.gif", no_table);

    // Transparent pixels: each image with its own index, the last one's
    // in the file; and a file with no colour table whose image has one.
    Frame clear_first = testkit::random_frame(30, 20, 16, 20);
    clear_first.extensions_before = {testkit::graphic_control_extension(0, 3)};
    Frame clear_last = testkit::random_frame(36, 24, 16, 21);
    clear_last.extensions_before = {testkit::graphic_control_extension(0, 9)};
    gif("transparent.gif", testkit::make_gif(testkit::random_palette(16, 22), {clear_first, clear_last}));
    Gif clear_grey = no_table;
    clear_grey.frames[0].extensions_before = {testkit::graphic_control_extension(0, 5)};
    gif("transparent-no-table.gif", clear_grey);

    gif("my.photo.gif", one_frame(64, testkit::random_frame(48, 32, 64, 9), 10));
    // Not ASCII, with spaces: the name reaches the program as UTF-8.
    gif("grüße aus köln.gif", one_frame(16, testkit::random_frame(20, 12, 16, 11), 12));

    // Endings: not a GIF at all, or no byte at all ("Error code 2"); an
    // unknown block after a complete image ("Error code 3", that image's
    // file left); image data cut short (a fatal error, the file left as far
    // as it got).
    bytes("broken.gif", {'P', 'N', 'G', '\r', '\n'});
    bytes("empty.gif", {});
    std::vector<uint8_t> unknown = testkit::encode_gif(one_frame(4, testkit::random_frame(30, 20, 4, 13), 14));
    unknown.back() = 0x99;  // where the trailer was
    bytes("unknown-block.gif", unknown);
    Frame cut = testkit::random_frame(120, 80, 16, 15);
    cut.lzw.end_code = false;
    cut.lzw.terminator = false;
    std::vector<uint8_t> truncated = testkit::encode_gif(one_frame(16, cut, 16));
    truncated.resize(truncated.size() / 2);
    bytes("truncated.gif", truncated);

    // Apart from the table: a picture that takes long enough to convert
    // for the page to show its progress.
    gif("large/noise.gif", one_frame(256, testkit::random_frame(4096, 4096, 256, 18), 19));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    write_cases(argv[1]);
    return 0;
}
