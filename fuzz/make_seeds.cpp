// Writes a small seed corpus for the fuzzers: one GIF per feature the
// decoder and the writer handle, made with the test suite's encoder.
#include <cstdio>
#include <string>
#include <vector>

#include "testkit/gif_encoder.h"

namespace {

using gif_test::Frame;
using gif_test::Gif;

Frame frame(uint16_t width, uint16_t height, int colours, uint32_t seed, bool smooth = false) {
    Frame f;
    f.width = width;
    f.height = height;
    f.pixels = gif_test::random_pixels(width, height, colours, seed, smooth);
    return f;
}

Gif with_global(int colours, std::vector<Frame> frames) {
    Gif g;
    g.global_palette = gif_test::random_palette(colours, 7);
    g.frames = std::move(frames);
    return g;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    std::vector<std::pair<std::string, Gif>> seeds;

    seeds.emplace_back("plain", with_global(16, {frame(8, 6, 16, 1)}));

    Frame interlaced = frame(7, 11, 4, 2);
    interlaced.interlaced = true;
    seeds.emplace_back("interlaced", with_global(4, {interlaced}));

    Frame second = frame(5, 3, 8, 3);
    second.local_palette = gif_test::random_palette(8, 11);
    seeds.emplace_back("two_images_local", with_global(16, {frame(6, 4, 16, 4), second, frame(3, 3, 16, 5)}));

    Frame local_only = frame(9, 5, 32, 6);
    local_only.local_palette = gif_test::random_palette(32, 12);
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
    no_clear.extensions_before = {gif_test::graphic_control_extension(5, 1), gif_test::comment_extension("seed", 3)};
    Gif quirks = with_global(4, {no_clear});
    quirks.extensions_after = {gif_test::netscape_loop_extension()};
    seeds.emplace_back("quirks", quirks);

    seeds.emplace_back("one_column", with_global(4, {frame(1, 40, 4, 11)}));
    seeds.emplace_back("one_row", with_global(64, {frame(300, 1, 64, 12, true)}));

    Frame wide_code = frame(6, 6, 2, 13);
    wide_code.lzw.min_code_size = 8;
    seeds.emplace_back("wide_code_size", with_global(2, {wide_code}));

    int written = 0;
    for (const auto& [name, gif] : seeds) {
        gif_test::write_gif(dir + "/" + name + ".gif", gif);
        ++written;
    }
    std::printf("wrote %d seeds to %s\n", written, dir.c_str());
    return 0;
}
