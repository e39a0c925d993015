// SPDX-License-Identifier: MIT
// The LZW and ASCII85 encoders of the compact body: exact bytes where they
// can be worked out by hand, round trips through the test kit's decoders
// (written from the PostScript reference, not from the encoders), the same
// output however the input is cut into calls, the promised bounds on each
// call's output, the line layout of the text, and Ghostscript's LZWDecode
// and ASCII85Decode reading streams that end at every change of code width.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <utility>
#include <random>
#include <string>
#include <vector>

#include "eps/ascii85.h"
#include "eps/lzw_encoder.h"
#include "testkit/hex.h"
#include "testkit/ps_filters.h"
#include "testkit/test_env.h"
#include "testkit/work_files.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes noise(size_t n, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes out(n);
    for (uint8_t& b : out) b = static_cast<uint8_t>(random() & 0xFF);
    return out;
}

// The whole stream, the input handed over chunk bytes at a time. Each call
// writes into a buffer just as large as its promised bound, so a write
// past it is caught by the address sanitizer.
Bytes lzw_stream(const Bytes& in, size_t chunk) {
    Bytes out;
    Bytes buffer(LZW_BEGIN_MOST);
    buffer.resize(lzw_encode_begin(buffer.data()));
    out.insert(out.end(), buffer.begin(), buffer.end());
    for (size_t at = 0; at < in.size(); at += chunk) {
        const size_t n = std::min(chunk, in.size() - at);
        buffer.assign(lzw_encoded_most(n), 0);
        const size_t written = lzw_encode(in.data() + at, n, buffer.data());
        EXPECT_LE(written, lzw_encoded_most(n));
        out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(written));
    }
    buffer.assign(LZW_END_MOST, 0);
    buffer.resize(lzw_encode_end(buffer.data()));
    out.insert(out.end(), buffer.begin(), buffer.end());
    return out;
}

std::string ascii85_text(const Bytes& in, size_t chunk, uint32_t line_groups = ASCII85_LINE_GROUPS) {
    std::string out;
    ascii85_begin(line_groups);
    line_groups = std::clamp(line_groups, ASCII85_LINE_GROUPS, ASCII85_LONG_LINE_GROUPS);  // as the encoder holds it
    std::string buffer;
    for (size_t at = 0; at < in.size(); at += chunk) {
        const size_t n = std::min(chunk, in.size() - at);
        buffer.assign(ascii85_text_most(n, line_groups), '\0');
        const size_t written = ascii85_encode(in.data() + at, n, buffer.data());
        EXPECT_LE(written, ascii85_text_most(n, line_groups));
        EXPECT_LE(ascii85_text_most(n, line_groups), ascii85_text_most(n))
            << "the buffers' bound is the shorter lines'";
        out.append(buffer, 0, written);
    }
    buffer.assign(ASCII85_END_MOST, '\0');
    out.append(buffer, 0, ascii85_end(buffer.data()));
    return out;
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
        lines.push_back(text.substr(start, end - start));
    EXPECT_EQ(start, text.size()) << "text after the last CR LF";
    return lines;
}

TEST(LzwEncoder, ShortStreamsBitForBit) {
    // Clear, 'A', EOD: three 9-bit codes, 100000000 001000001 100000001,
    // padded with zeros.
    EXPECT_EQ(lzw_stream({0x41}, 1), (Bytes{0x80, 0x10, 0x60, 0x20}));
    // Nothing: Clear and EOD, 100000000 100000001.
    EXPECT_EQ(lzw_stream({}, 1), (Bytes{0x80, 0x40, 0x40}));
    // "AAA": Clear, 'A', 258 ("AA", made by the code before it), EOD.
    testkit::LzwStats stats;
    const auto decoded = testkit::lzw_decode(lzw_stream({0x41, 0x41, 0x41}, 1), stats);
    EXPECT_EQ(decoded.error, "");
    EXPECT_EQ(decoded.bytes, (Bytes{0x41, 0x41, 0x41}));
    EXPECT_EQ(stats.codes, 4u);
}

struct StreamCase {
    const char* what;
    Bytes input;
    size_t least_clears;  // the initial Clear included
};

std::vector<StreamCase> stream_cases() {
    Bytes ramp(256 * 40);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<uint8_t>(i);
    Bytes rows;  // a flat picture: rows of a few long runs, repeated
    for (int r = 0; r < 300; ++r)
        for (int x = 0; x < 700; ++x) rows.push_back(static_cast<uint8_t>((x / 90 + r / 50) * 37));
    return {
        {"one byte", {7}, 1},
        {"two equal bytes", {9, 9}, 1},
        {"one level over 65535 x 4: every code is the entry just made", Bytes(65535 * 4, 200), 1},
        {"noise of 256 levels: the table fills and is cleared several times", noise(100000, 1), 20},
        {"every level in turn", ramp, 1},
        {"a flat picture", rows, 1},
    };
}

TEST(LzwEncoder, RoundTripsInAnyCuttingOfTheInput) {
    for (const StreamCase& c : stream_cases()) {
        SCOPED_TRACE(c.what);
        const Bytes whole = lzw_stream(c.input, c.input.size());
        for (size_t chunk : {size_t{1}, size_t{3}, size_t{4096}})
            EXPECT_EQ(lzw_stream(c.input, chunk), whole) << "in chunks of " << chunk;
        testkit::LzwStats stats;
        const auto decoded = testkit::lzw_decode(whole, stats);
        ASSERT_EQ(decoded.error, "");
        EXPECT_TRUE(decoded.bytes == c.input);
        EXPECT_EQ(decoded.used, whole.size()) << "bytes after the EOD code";
        EXPECT_TRUE(stats.starts_with_clear);
        EXPECT_GE(stats.clears, c.least_clears);
        EXPECT_TRUE(stats.padding_zero);
    }
}

// How far the table had come when a stream ended: the Clears read and the
// entry that a data code in place of the EOD would have made.
using TableState = std::pair<size_t, uint32_t>;

// Where a decoder that widens its codes one entry early or late, or does
// not widen the EOD as it would a data code, goes wrong; and the ends just
// after the table filled and was cleared.
const std::vector<TableState> table_ends = {{1, 258},  {1, 259},  {1, 510},  {1, 511},  {1, 512},
                                            {1, 1022}, {1, 1023}, {1, 1024}, {1, 2046}, {1, 2047},
                                            {1, 2048}, {1, 4094}, {1, 4095}, {2, 258},  {2, 259}};

// The streams of noise of every length up to where the table has filled
// once and begun again; each state of table_ends is met by one of them.
// Returns, for each state, the first part that ends in it and the parts a
// few bytes shorter and longer, so that a rule the test kit's decoder
// shared with the encoder by mistake would still leave Ghostscript a
// stream that ends where the true rule changes.
std::vector<Bytes> parts_ending_at_table_ends(uint32_t seed, size_t around = 0) {
    const Bytes input = noise(5000, seed);
    std::vector<TableState> wanted = table_ends;
    std::vector<Bytes> parts;
    for (size_t n = 0; n <= input.size(); ++n) {
        const Bytes part(input.begin(), input.begin() + static_cast<ptrdiff_t>(n));
        testkit::LzwStats stats;
        const auto decoded = testkit::lzw_decode(lzw_stream(part, part.size() + 1), stats);
        EXPECT_EQ(decoded.error, "") << n << " bytes";
        EXPECT_TRUE(decoded.bytes == part) << n << " bytes";
        const auto it = std::find(wanted.begin(), wanted.end(), TableState{stats.clears, stats.last_next});
        if (it == wanted.end()) continue;
        wanted.erase(it);
        for (size_t m = n > around ? n - around : 0; m <= n + around && m <= input.size(); ++m)
            parts.emplace_back(input.begin(), input.begin() + static_cast<ptrdiff_t>(m));
    }
    for (const TableState& state : wanted)
        ADD_FAILURE() << "no stream ended after " << state.first << " Clears with entry " << state.second << " next";
    return parts;
}

TEST(LzwEncoder, EndsCleanlyAtEveryTableSize) { parts_ending_at_table_ends(2); }

TEST(Ascii85Encoder, GroupsAsTheReferenceGivesThem) {
    const struct {
        Bytes in;
        const char* text;
    } cases[] = {
        {{'M', 'a', 'n', ' '}, "9jqo^~>\r\n"},
        {{'s', 'u', 'r', 'e', '.'}, "F*2M7/c~>\r\n"},
        {{0, 0, 0, 0}, "!!!!!~>\r\n"},  // no 'z'
        {{0xFF, 0xFF, 0xFF, 0xFF}, "s8W-!~>\r\n"},
        {{0}, "!!~>\r\n"},
        {{}, "~>\r\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ascii85_text(c.in, 1), c.text);
        EXPECT_EQ(ascii85_text(c.in, 64), c.text);
    }
}

// The writer's two line lengths: the grey picture's and the indexed ones'.
constexpr uint32_t line_lengths[] = {ASCII85_LINE_GROUPS, ASCII85_LONG_LINE_GROUPS};

TEST(Ascii85Encoder, LinesOfTheirGroupsNoneOpeningWithPercent) {
    for (const uint32_t groups : line_lengths) {
        SCOPED_TRACE(std::to_string(groups) + " groups a line");
        // 0x0C7212C4 is 4 * 85^4: its digits are "%!!!!".
        Bytes in(4 * size_t{groups}, 0);
        for (int group = 0; group < 2; ++group)
            for (int b : {0x0C, 0x72, 0x12, 0xC4}) in.push_back(static_cast<uint8_t>(b));
        const auto lines = lines_of(ascii85_text(in, 7, groups));
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0], std::string(5 * size_t{groups}, '!'));
        EXPECT_EQ(lines[1], " %!!!!%!!!!~>") << "a space opens the line, the '%' within it stays";
        // A last group that begins a line.
        Bytes last(4 * size_t{groups}, 0);
        last.push_back(0x0C);
        last.push_back(0x73);
        EXPECT_EQ(lines_of(ascii85_text(last, 60, groups)).back(), " %!)~>");
        // A last group that fills the line but for its missing digit: "~>"
        // stays on it, the longest line the text has.
        Bytes full(4 * size_t{groups} - 1, 0);
        const auto full_lines = lines_of(ascii85_text(full, 60, groups));
        ASSERT_EQ(full_lines.size(), 1u);
        EXPECT_EQ(full_lines[0], std::string(5 * size_t{groups} - 1, '!') + "~>");
        EXPECT_LE(full_lines[0].size() + 1, 255u) << "with a space, longer than DSC allows";
    }
    // Lengths outside the two are held to the nearer.
    EXPECT_EQ(lines_of(ascii85_text(Bytes(400, 0), 400, 0))[0].size(), 75u);
    EXPECT_EQ(lines_of(ascii85_text(Bytes(400, 0), 400, 1000))[0].size(), 250u);
}

TEST(Ascii85Encoder, RoundTripsInShortLines) {
    for (size_t n : {size_t{1}, size_t{59}, size_t{60}, size_t{61}, size_t{199}, size_t{200}, size_t{201},
                     size_t{6001}, size_t{100003}}) {
        for (const uint32_t groups : line_lengths) {
            SCOPED_TRACE(std::to_string(n) + " bytes, " + std::to_string(groups) + " groups a line");
            const size_t digits = 5 * size_t{groups};
            const Bytes in = noise(n, static_cast<uint32_t>(n));
            const std::string text = ascii85_text(in, 1000, groups);
            EXPECT_EQ(ascii85_text(in, 1, groups), text);
            const auto decoded = testkit::ascii85_decode(text, digits);
            ASSERT_EQ(decoded.error, "");
            EXPECT_TRUE(decoded.bytes == in);
            EXPECT_EQ(decoded.used, text.size() - 2);
            const auto lines = lines_of(text);
            size_t percent_lines = 0;
            for (size_t i = 0; i < lines.size(); ++i) {
                EXPECT_LE(lines[i].size(), 255u) << "line " << i << " is longer than DSC allows";
                EXPECT_NE(lines[i].substr(0, 1), "%") << "line " << i;
                if (lines[i][0] == ' ') ++percent_lines;
                if (i + 1 < lines.size()) {
                    EXPECT_EQ(lines[i].size(), digits + (lines[i][0] == ' ')) << "line " << i;
                }
            }
            if (n == 100003) {
                EXPECT_GT(percent_lines, 0u) << "no line of this noise needed the space";
            }
            // Text of more than a line is not in the other length's lines.
            if (lines.size() > 1) {
                const size_t other = 5 * size_t{groups == ASCII85_LINE_GROUPS ? ASCII85_LONG_LINE_GROUPS
                                                                               : ASCII85_LINE_GROUPS};
                EXPECT_NE(testkit::ascii85_decode(text, other).error, "");
            }
        }
    }
}

// The kit's reader takes the writer's layout and nothing near it: lines a
// group longer or shorter, the "~>" on a line of its own after a short
// line, a space before a digit other than '%', a '%' at a line's start.
TEST(Ascii85Reader, RefusesEveryOtherLayout) {
    const std::string full(250, '!');
    const struct {
        const char* what;
        std::string text;
        bool good;
    } cases[] = {
        {"lines of 250", full + "\r\n" + full + "\r\n!!~>\r\n", true},
        {"a line of 255", full + "!!!!!\r\n!!~>\r\n", false},
        {"a line of 245", full.substr(5) + "\r\n!!~>\r\n", false},
        {"a last line of 250 and ~>", full + "~>\r\n", false},
        {"a space before a '%' line", full + "\r\n %!!!!~>\r\n", true},
        {"a space before '!'", full + "\r\n !!!!!~>\r\n", false},
        {"a line opening with '%'", full + "\r\n%!!!!~>\r\n", false},
        {"a space within a line", full.substr(1) + " \r\n!!!~>\r\n", false},
        {"LF alone", full + "\n!!~>\r\n", false},
        {"no CR LF after ~>", full + "\r\n!!~>", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string error = testkit::ascii85_decode(c.text, 250).error;
        EXPECT_EQ(error.empty(), c.good) << error;
        EXPECT_EQ(testkit::ascii85_decode(c.text).error, "") << "the bare reader takes any layout";
    }
}

// Ghostscript reads each stream through its own filters and writes back what
// it decoded, in hex, a line per stream; every stream ends at one of the
// table sizes where a decoder that widens its codes one entry early or late
// goes wrong.
TEST(CompactEncodersWithGhostscript, DecodesStreamsEndingAtEveryWidthChange) {
    REQUIRE_TOOL("gs");
    std::vector<Bytes> parts = parts_ending_at_table_ends(3, 4);
    parts.push_back(noise(300000, 4));  // many Clears

    std::string program =
        "%!PS\n"
        "/out (%stdout) (w) file def\n"
        "/buffer 4096 string def\n"
        "/decode {\n"
        "  /text currentfile /ASCII85Decode filter def\n"
        "  /data text /LZWDecode filter def\n"
        "  { data buffer readstring exch out exch writehexstring not { exit } if } loop\n"
        "  text flushfile out (\\n) writestring\n"
        "} def\n";
    std::string expected;
    for (const Bytes& part : parts) {
        program += "decode\n" + ascii85_text(lzw_stream(part, 5000), 5000);
        expected += testkit::hex_digits(part) + '\n';
    }
    program += "quit\n";
    testkit::TempDir dir;
    testkit::write_file(dir.file("streams.ps"), program);
    const auto run = testkit::run_process("gs", {"-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=nullpage",
                                                  "streams.ps"}, dir.path());
    EXPECT_EQ(run.exit_status, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    std::string decoded = run.output;  // writehexstring writes lower-case digits
    std::transform(decoded.begin(), decoded.end(), decoded.begin(),
                   [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    EXPECT_TRUE(decoded == expected) << "Ghostscript decoded other bytes: " << run.output.substr(0, 300);
}

}  // namespace
