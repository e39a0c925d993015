// SPDX-License-Identifier: MIT
// The encoding chain, each compressor with each text: the samples that the
// table handed to the chain gives each palette index come back through the
// test kit's decoders, in the line layout the text row chose for the
// picture, and never in more bytes than the chain's worst case, on which
// the 4 GiB rule of the binary header is decided.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "eps/ascii85.h"
#include "eps/eps_chain.h"
#include "gif/gif.h"
#include "testkit/colour.h"
#include "testkit/deflate_blocks.h"
#include "testkit/ghostscript.h"
#include "testkit/gif_encoder.h"
#include "testkit/hex.h"
#include "testkit/ps_filters.h"
#include "testkit/stdout_capture.h"
#include "testkit/test_env.h"
#include "testkit/work_files.h"

namespace {

struct Picture {
    const char* what;
    uint32_t width, height;
    int colours;  // random indices below this; 1 gives a flat picture of index 200
};

// Tiny pictures, where a compressor's fixed costs pass the hex text's
// size; noise over every index, which fills the LZW table and takes Clears;
// flat ones; the widest row.
const Picture pictures[] = {
    {"1 x 1", 1, 1, 256},
    {"1 x 5", 1, 5, 256},
    {"7 x 3", 7, 3, 256},
    {"300 x 200 noise", 300, 200, 256},
    {"1000 x 3 flat", 1000, 3, 1},
    {"64 x 64, four indices", 64, 64, 4},
    {"65535 x 2 noise", 65535, 2, 256},
};

// Neither the identity nor the grey map a fresh process holds (all 0), so a
// chain that writes the index itself, or the grey map, is caught.
std::vector<uint8_t> scrambled_table(uint8_t (&table)[256]) {
    std::vector<uint8_t> copy;
    for (int i = 0; i < 256; ++i) {
        table[i] = static_cast<uint8_t>(i * 77 + 13);
        copy.push_back(table[i]);
    }
    return copy;
}

std::string written_by(const EpsChain& chain, const std::vector<uint8_t>& store, const EpsGeometry& g,
                       const uint8_t (&table)[256]) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) return {};
    eps_chain_write(chain, file, store.data(), g, table);
    std::string text(static_cast<size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    const size_t got = std::fread(text.data(), 1, text.size(), file);
    std::fclose(file);
    text.resize(got);
    return text;
}

// Each text read back to the compressor's bytes, its layout checked, with
// the reason when it does not hold.
std::vector<uint8_t> hex_read_back(const std::string& text, const EpsTextLayout& layout, std::string& error) {
    std::string digits = text;
    if (layout.filtered) {
        if (digits.size() < 3 || digits.compare(digits.size() - 3, 3, ">\r\n") != 0) error = "no > on a line of its own";
        digits.resize(digits.size() >= 3 ? digits.size() - 3 : 0);
    }
    const std::vector<uint8_t> bytes = testkit::hex_samples(digits);
    std::string again;
    for (size_t at = 0; at < bytes.size(); at += layout.line_bytes)
        again += testkit::hex_digits(bytes.data() + at, std::min<size_t>(layout.line_bytes, bytes.size() - at)) + "\r\n";
    if (again != digits) error = "not lines of 2 x " + std::to_string(layout.line_bytes) + " upper-case hex digits and CR LF";
    return bytes;
}

std::vector<uint8_t> ascii85_read_back(const std::string& text, const EpsTextLayout& layout, std::string& error) {
    const testkit::Decoded base85 = testkit::ascii85_decode(text, 5 * size_t{layout.line_bytes / 4});
    if (!base85.error.empty()) error = "ASCII85: " + base85.error;
    return base85.bytes;
}

std::vector<uint8_t> binary_read_back(const std::string& text, const EpsTextLayout&, std::string&) {
    return {text.begin(), text.end()};
}

using TextReadBack = std::vector<uint8_t> (*)(const std::string&, const EpsTextLayout&, std::string&);
const TextReadBack text_read_back[EPS_TEXT_COUNT] = {hex_read_back, ascii85_read_back, binary_read_back};

std::vector<uint8_t> compressor_read_back(EpsCompressor compressor, const std::vector<uint8_t>& bytes,
                                          std::string& error) {
    if (compressor == EPS_COMPRESSOR_NONE) return bytes;
    if (compressor == EPS_COMPRESSOR_FLATE) {
        const testkit::Decoded flate = testkit::flate_decode(bytes);
        if (!flate.error.empty()) error = "Flate: " + flate.error;
        if (flate.used != bytes.size()) error = "bytes after the zlib stream";
        return flate.bytes;
    }
    const testkit::Decoded lzw = testkit::lzw_decode(bytes);
    if (!lzw.error.empty()) error = "LZW: " + lzw.error;
    return lzw.bytes;
}

struct ChainCase {
    EpsCompressor compressor;
    EpsText text;
};

std::string name_of(const ChainCase& c) {
    static const char* const compressors[EPS_COMPRESSOR_COUNT] = {"none", "lzw", "flate"};
    static const char* const texts[EPS_TEXT_COUNT] = {"hex", "ascii85", "binary"};
    return std::string(compressors[c.compressor]) + "_" + texts[c.text];
}

void PrintTo(const ChainCase& c, std::ostream* os) { *os << name_of(c); }

std::vector<ChainCase> every_chain() {
    std::vector<ChainCase> chains;
    for (uint32_t compressor = 0; compressor < EPS_COMPRESSOR_COUNT; ++compressor)
        for (uint32_t text = 0; text < EPS_TEXT_COUNT; ++text)
            chains.push_back({static_cast<EpsCompressor>(compressor), static_cast<EpsText>(text)});
    return chains;
}

class Chain : public testing::TestWithParam<ChainCase> {};

TEST_P(Chain, WritesTheTablesSamplesWithinItsWorstCase) {
    const ChainCase& c = GetParam();
    EpsOptions options;
    options.compressor = c.compressor;
    options.text = c.text;
    ASSERT_EQ(eps_compressor_row(c.compressor).compressor, c.compressor);
    ASSERT_EQ(eps_text_row(c.text).text, c.text);
    uint8_t table[256];
    const std::vector<uint8_t> levels = scrambled_table(table);
    for (const Picture& p : pictures) {
        SCOPED_TRACE(p.what);
        const EpsGeometry g{p.width, p.height, p.width, p.height, 0, 0};
        const std::vector<uint8_t> store =
            p.colours == 1 ? std::vector<uint8_t>(static_cast<size_t>(p.width) * p.height, 200)
                           : testkit::random_pixels(p.width, p.height, p.colours, p.width ^ p.height);
        std::vector<uint8_t> expected;
        for (const uint8_t index : store) expected.push_back(levels[index]);

        for (const EpsPicture picture : {EPS_PICTURE_GREY, EPS_PICTURE_COLOUR}) {
            SCOPED_TRACE(picture == EPS_PICTURE_GREY ? "grey picture" : "colour picture");
            const EpsChain chain = eps_chain_of(options, eps_picture_row(picture), g);
            const std::string text = written_by(chain, store, g, table);
            std::string error;
            const std::vector<uint8_t> bytes = text_read_back[c.text](text, chain.layout, error);
            const std::vector<uint8_t> samples = compressor_read_back(c.compressor, bytes, error);
            EXPECT_EQ(error, "");
            EXPECT_TRUE(samples == expected) << "the samples are not the table's";
            EXPECT_LE(text.size(), eps_chain_most_size(chain, g));
            // Whatever the chain, a picture is refused at the same size.
            EXPECT_GE(eps_chain_most_size(chain, g), 2 * uint64_t{p.width} * p.height + 2 * uint64_t{p.height});
        }
    }
}

// The file as a PostScript interpreter reads it: Ghostscript draws the
// plain file of every chain, grey and in colour, with each pixel in its
// place and colour. The chains the switches do not choose are written in
// this process with the chain in the options.
TEST_P(Chain, GhostscriptDrawsTheFileItsProloguePrepares) {
    REQUIRE_TOOL("gs");
    const ChainCase& c = GetParam();
    const auto palette = testkit::random_palette(16, 21);
    const uint32_t w = 37, h = 11, left = 25, bottom = 40, margin = 5;
    const std::vector<uint8_t> pixels = testkit::random_pixels(w, h, 16, 22);
    testkit::TempDir dir;
    testkit::write_gif(dir.file("in.gif"), testkit::make_gif(palette, {testkit::make_frame(w, h, pixels)}));
    gif_set_palette_handler(eps_palette_handler);
    gif_set_start_handler(eps_start_handler);
    gif_set_line_handler(eps_line_handler);
    gif_set_end_handler(eps_end_handler);
    for (const bool colour : {false, true}) {
        SCOPED_TRACE(colour ? "colour" : "grey");
        eps_reset();
        eps_options.preview = false;
        eps_options.compressor = c.compressor;
        eps_options.text = c.text;
        eps_options.colour = colour;
        output_name = dir.file("IN.EPS");
        testkit::StdoutCapture console(testkit::console_capture_path());
        const GifResult result = gif_decode(dir.file("in.gif").c_str());
        console.finish();
        ASSERT_EQ(result, GIF_OK);
        const uint32_t page_w = left + w + margin, page_h = bottom + h + margin;
        const auto gs = testkit::draw_with_ghostscript(
            dir.path(), "IN.EPS", "ppmraw", {"-r72", "-g" + std::to_string(page_w) + "x" + std::to_string(page_h)});
        ASSERT_TRUE(gs.drawn) << gs.run.output << gs.run.errors;
        EXPECT_EQ(gs.run.errors, "");
        int wrong = 0;
        for (uint32_t y = 0; y < h && wrong < 5; ++y)
            for (uint32_t x = 0; x < w && wrong < 5; ++x) {
                const testkit::Rgb& want = palette[pixels[y * w + x]];
                const uint8_t grey = testkit::grey_of(want);
                const testkit::Rgb expected = colour ? want : testkit::Rgb{grey, grey, grey};
                const testkit::Rgb got = gs.image.pixels[(page_h - bottom - h + y) * page_w + left + x];
                if (got != expected) {
                    ++wrong;
                    ADD_FAILURE() << "pixel " << x << "," << y << " drawn " << int{got[0]} << " " << int{got[1]} << " "
                                  << int{got[2]};
                }
            }
    }
    eps_reset();
    gif_reset();
}

INSTANTIATE_TEST_SUITE_P(EveryCompressorAndText, Chain, testing::ValuesIn(every_chain()),
                         [](const testing::TestParamInfo<ChainCase>& param) { return name_of(param.param); });

// The hex text of uncompressed samples is a line per pixel row, and the
// worst case is its size exactly: the 4 GiB rule refuses no hex file that
// would fit.
TEST(ChainLayout, UncompressedHexIsARowALineAndItsSizeExactly) {
    const EpsOptions options;
    for (const uint32_t width : {1u, 9u, 2048u, 65535u}) {
        const EpsGeometry g{width, 3, width, 3, 0, 0};
        const EpsChain chain = eps_chain_of(options, eps_picture_row(EPS_PICTURE_GREY), g);
        EXPECT_EQ(chain.layout.line_bytes, width);
        EXPECT_FALSE(chain.layout.filtered);
        EXPECT_FALSE(eps_chain_filtered(chain));
        uint8_t table[256] = {};
        const std::string text = written_by(chain, std::vector<uint8_t>(size_t{width} * 3, 0), g, table);
        EXPECT_EQ(text.size(), eps_chain_most_size(chain, g)) << width;
    }
}

// ASCII85 keeps the grey picture's lines of 75 characters and gives the
// indexed pictures lines of 250, whatever the compressor.
TEST(ChainLayout, Ascii85LineLengthFollowsThePicture) {
    const EpsGeometry g{40, 30, 40, 30, 0, 0};
    const struct {
        EpsPicture picture;
        uint32_t groups;
    } cases[] = {
        {EPS_PICTURE_GREY, ASCII85_LINE_GROUPS},
        {EPS_PICTURE_COLOUR, ASCII85_LONG_LINE_GROUPS},
        {EPS_PICTURE_MASKED_COLOUR, ASCII85_LONG_LINE_GROUPS},
        {EPS_PICTURE_MASKED_GREY, ASCII85_LONG_LINE_GROUPS},
    };
    for (const EpsCompressor compressor : {EPS_COMPRESSOR_NONE, EPS_COMPRESSOR_LZW, EPS_COMPRESSOR_FLATE}) {
        EpsOptions options;
        options.compressor = compressor;
        options.text = EPS_TEXT_ASCII85;
        for (const auto& c : cases) {
            const EpsChain chain = eps_chain_of(options, eps_picture_row(c.picture), g);
            EXPECT_EQ(chain.layout.line_bytes, 4 * c.groups) << c.picture;
            EXPECT_TRUE(eps_chain_filtered(chain));
        }
    }
}

// Each row names the filter that reads its form back, and the level that
// filter needs; a row without a filter is read as it is, any level.
TEST(ChainTables, EachRowNamesItsDecodeFilterAndLevel) {
    EXPECT_EQ(eps_compressor_row(EPS_COMPRESSOR_NONE).decode_filter, nullptr);
    EXPECT_EQ(eps_compressor_row(EPS_COMPRESSOR_NONE).language_level, 1);
    EXPECT_STREQ(eps_compressor_row(EPS_COMPRESSOR_LZW).decode_filter, "LZWDecode");
    EXPECT_EQ(eps_compressor_row(EPS_COMPRESSOR_LZW).language_level, 2);
    EXPECT_STREQ(eps_compressor_row(EPS_COMPRESSOR_FLATE).decode_filter, "FlateDecode");
    EXPECT_EQ(eps_compressor_row(EPS_COMPRESSOR_FLATE).language_level, 3);
    EXPECT_STREQ(eps_text_row(EPS_TEXT_HEX).string_reader, "readhexstring");
    EXPECT_EQ(eps_text_row(EPS_TEXT_HEX).language_level, 1);
    EXPECT_STREQ(eps_text_row(EPS_TEXT_ASCII85).decode_filter, "ASCII85Decode");
    EXPECT_EQ(eps_text_row(EPS_TEXT_ASCII85).string_reader, nullptr);
    EXPECT_EQ(eps_text_row(EPS_TEXT_ASCII85).language_level, 2);
    EXPECT_EQ(eps_text_row(EPS_TEXT_BINARY).decode_filter, nullptr);
}

}  // namespace
