// SPDX-License-Identifier: MIT
// Writes a small seed corpus for the fuzzers: one GIF per feature the
// decoder and the writer handle, made with the test suite's encoder, and
// a few KB each of long strings that take the decoder's window through
// its slides; for the conversion harness each in every mode of the writer.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "lzw/lzw_limits.h"
#include "testkit/code_stream.h"
#include "testkit/gif_encoder.h"
#include "testkit/modes.h"
#include "testkit/work_files.h"

namespace {

using testkit::Frame;
using testkit::Gif;

Frame frame(uint16_t width, uint16_t height, int colours, uint32_t seed, bool smooth = false) {
    Frame f;
    f.width = width;
    f.height = height;
    f.pixels = testkit::random_pixels(width, height, colours, seed, smooth);
    return f;
}

Gif with_global(int colours, std::vector<Frame> frames) {
    Gif g;
    g.global_palette = testkit::random_palette(colours, 7);
    g.frames = std::move(frames);
    return g;
}

// When a stream of runs starts its table over.
enum class Clears { none, every_700_codes, when_full };

// Image data of count pixels in runs of up to max_run pixels of a few
// colours, each run as the longest strings the table has: long strings,
// few codes. Minimum code size 2.
std::vector<uint8_t> runs_data(uint64_t count, int colours, uint32_t max_run, Clears clears, uint32_t seed,
                               bool end_code = true) {
    testkit::CodeStream stream(2);
    uint32_t state = seed;
    size_t codes_at_clear = 0;
    while (stream.pixel_count() < count) {
        if ((clears == Clears::every_700_codes && stream.codes().size() - codes_at_clear >= 700) ||
            (clears == Clears::when_full && stream.next_code() == LZW_TABLE_SIZE)) {
            stream.clear();
            codes_at_clear = stream.codes().size();
        }
        state = state * 1664525u + 1013904223u;
        const auto colour = static_cast<uint8_t>((state >> 24) % static_cast<uint32_t>(colours));
        const uint64_t run = std::min<uint64_t>(1 + (state >> 8) % max_run, count - stream.pixel_count());
        testkit::emit_one_colour(stream, colour, run);
    }
    if (end_code) stream.end();
    return testkit::pack_codes(stream.codes(), testkit::LzwOptions{});
}

// A file of images given as descriptor and data (minimum code size 2), with
// a global table of four greys.
std::vector<uint8_t> runs_file(std::initializer_list<std::pair<std::vector<uint8_t>, std::vector<uint8_t>>> images) {
    std::vector<uint8_t> file = {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0x81, 0, 0,
                                 0, 0, 0, 85, 85, 85, 170, 170, 170, 255, 255, 255};
    for (const auto& [descriptor, data] : images) file = testkit::concat({file, descriptor, {2}, data});
    file.push_back(0x3B);
    return file;
}

// Each seed as DIR/decode/NAME.gif for fuzz_decode, and for fuzz_convert
// as DIR/convert/NAME-MODE, the GIF behind the byte that picks the mode:
// once per mode, or with only_mode >= 0 in that mode alone.
int write_seed(const std::string& dir, const std::string& name, const std::vector<uint8_t>& gif,
               int only_mode = -1) {
    testkit::write_file(dir + "/decode/" + name + ".gif", gif);
    const std::vector<testkit::Mode>& modes = testkit::every_mode();
    for (size_t m = 0; m < modes.size(); ++m) {
        if (only_mode >= 0 && m != static_cast<size_t>(only_mode)) continue;
        std::vector<uint8_t> input(gif.size() + 1, static_cast<uint8_t>(m));
        std::copy(gif.begin(), gif.end(), input.begin() + 1);
        testkit::write_file(dir + "/convert/" + name + "-" + modes[m].name, input);
    }
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY [GIF...]\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    std::filesystem::create_directories(dir + "/decode");
    std::filesystem::create_directories(dir + "/convert");
    std::vector<std::pair<std::string, Gif>> seeds;

    seeds.emplace_back("plain", with_global(16, {frame(8, 6, 16, 1)}));

    Frame interlaced = frame(7, 11, 4, 2);
    interlaced.interlaced = true;
    seeds.emplace_back("interlaced", with_global(4, {interlaced}));

    Frame second = frame(5, 3, 8, 3);
    second.local_palette = testkit::random_palette(8, 11);
    seeds.emplace_back("two_images_local", with_global(16, {frame(6, 4, 16, 4), second, frame(3, 3, 16, 5)}));

    Frame local_only = frame(9, 5, 32, 6);
    local_only.local_palette = testkit::random_palette(32, 12);
    Gif no_global;
    no_global.frames = {local_only};
    seeds.emplace_back("local_only", no_global);

    Frame deferred = frame(96, 64, 256, 7);
    deferred.lzw.deferred_clear = true;
    seeds.emplace_back("deferred_clear", with_global(256, {deferred}));

    seeds.emplace_back("two_colours", with_global(2, {frame(13, 5, 2, 8)}));

    Frame tiny_blocks = frame(10, 10, 8, 9, true);
    tiny_blocks.lzw.sub_block_size = 1;
    tiny_blocks.lzw.clear_every = 5;
    seeds.emplace_back("tiny_blocks", with_global(8, {tiny_blocks}));

    Frame no_clear = frame(12, 4, 4, 10);
    no_clear.lzw.initial_clear = false;
    no_clear.lzw.end_code = false;
    no_clear.extensions_before = {testkit::graphic_control_extension(5, 1), testkit::comment_extension("seed", 3)};
    Gif quirks = with_global(4, {no_clear});
    quirks.extensions_after = {testkit::netscape_loop_extension()};
    seeds.emplace_back("quirks", quirks);

    seeds.emplace_back("one_column", with_global(4, {frame(1, 40, 4, 11)}));
    seeds.emplace_back("one_row", with_global(64, {frame(300, 1, 64, 12, true)}));

    Frame wide_code = frame(6, 6, 2, 13);
    wide_code.lzw.min_code_size = 8;
    seeds.emplace_back("wide_code_size", with_global(2, {wide_code}));

    // The window slides after 256 Ki pixels: lines of the widest size, one
    // colour and a few, with no clear code after the first, clear codes every
    // 700 codes, or one whenever the table is full; data cut before the end
    // code; an interlaced image; an image of width 0 before a plain one.
    using testkit::image_descriptor;
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> slides = {
        {"slide_one_colour_65535x4", runs_file({{image_descriptor(65535, 4), runs_data(65535u * 4, 1, 65535, Clears::none, 1)}})},
        {"slide_one_colour_65535x10_cut",
         runs_file({{image_descriptor(65535, 10), runs_data(65535u * 10 - 700, 1, 65535, Clears::none, 2, false)}})},
        {"slide_one_colour_65535x20_clears",
         runs_file({{image_descriptor(65535, 20), runs_data(65535u * 20, 1, 65535, Clears::every_700_codes, 3)}})},
        {"slide_few_colours_65535x8",
         runs_file({{image_descriptor(65535, 8), runs_data(65535u * 8, 4, 3000, Clears::none, 4)}})},
        {"slide_few_colours_65535x6_full",
         runs_file({{image_descriptor(65535, 6), runs_data(65535u * 6, 3, 600, Clears::when_full, 5)}})},
        {"slide_long_strings_1024x1024",
         runs_file({{image_descriptor(1024, 1024), runs_data(1024u * 1024, 3, 20000, Clears::when_full, 6)}})},
        {"slide_interlaced_800x500",
         runs_file({{image_descriptor(800, 500, 0x40), runs_data(800u * 500, 2, 2000, Clears::when_full, 7)}})},
        {"slide_width_zero",
         runs_file({{image_descriptor(0, 7), runs_data(700000, 4, 4000, Clears::none, 8)},
                    {image_descriptor(9, 3), runs_data(27, 4, 5, Clears::none, 9)}})},
    };

    int written = 0;
    for (const auto& [name, gif] : seeds) written += write_seed(dir, name, testkit::encode_gif(gif));
    // The GIFs of several images once more with --frame=N, N from 1 to one
    // beyond them, each in a mode of its own: the mode byte plus N times
    // the number of modes.
    const size_t modes = testkit::every_mode().size();
    for (const auto& [name, gif] : seeds) {
        if (gif.frames.size() < 2) continue;
        const std::vector<uint8_t> bytes = testkit::encode_gif(gif);
        for (size_t n = 1; n <= gif.frames.size() + 1 && n * modes + n % modes < 256; ++n) {
            std::vector<uint8_t> input(bytes.size() + 1, static_cast<uint8_t>(n * modes + n % modes));
            std::copy(bytes.begin(), bytes.end(), input.begin() + 1);
            testkit::write_file(dir + "/convert/" + name + "-frame" + std::to_string(n), input);
        }
    }
    for (const auto& [name, bytes] : slides) written += write_seed(dir, name, bytes);
    // Further GIFs named on the command line, such as the corpus's, each in
    // one mode in turn: a corpus of hundreds would otherwise be read
    // hundreds of times over before fuzzing starts.
    const auto mode_count = static_cast<int>(testkit::every_mode().size());
    for (int i = 2; i < argc; ++i) {
        const std::string bytes = testkit::read_file(argv[i]);
        written += write_seed(dir, "given-" + std::to_string(i - 1), std::vector<uint8_t>(bytes.begin(), bytes.end()),
                              (i - 2) % mode_count);
    }
    std::printf("wrote %d seeds to %s/decode, and to %s/convert each generated one in every mode\n", written,
                dir.c_str(), dir.c_str());
    return 0;
}
