// SPDX-License-Identifier: MIT
// The body table, row by row: each sample writer writes the samples that the
// table it is handed gives each palette index, in its own encoding read back
// by the test kit's decoders, and never more bytes than its row's worst case,
// on which the 4 GiB rule of the binary header is decided.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "eps/ascii85.h"
#include "eps/eps_body.h"
#include "testkit/gif_encoder.h"
#include "testkit/hex.h"
#include "testkit/ps_filters.h"

namespace {

struct Picture {
    const char* what;
    uint32_t width, height;
    int colours;  // random indices below this; 1 gives a flat picture of index 200
};

// Tiny pictures, where the compact body's fixed costs pass the hex body's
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
// writer that reads the index itself, or the grey map, is caught.
std::vector<uint8_t> scrambled_table(uint8_t (&table)[256]) {
    std::vector<uint8_t> copy;
    for (int i = 0; i < 256; ++i) {
        table[i] = static_cast<uint8_t>(i * 77 + 13);
        copy.push_back(table[i]);
    }
    return copy;
}

std::string written_by(const EpsBodyRow& row, const std::vector<uint8_t>& store, const EpsGeometry& g,
                       const uint8_t (&table)[256], uint32_t line_groups) {
    std::FILE* file = std::tmpfile();
    if (file == nullptr) return {};
    row.write_samples(file, store.data(), g, table, line_groups);
    std::string text(static_cast<size_t>(std::ftell(file)), '\0');
    std::rewind(file);
    const size_t got = std::fread(text.data(), 1, text.size(), file);
    std::fclose(file);
    text.resize(got);
    return text;
}

// What each body's text decodes to, with the reason when it does not.
std::vector<uint8_t> hex_read_back(const std::string& text, const EpsGeometry& g, uint32_t, std::string& error) {
    const std::vector<uint8_t> samples = testkit::hex_samples(text);
    std::string again;
    for (uint32_t r = 0; r < g.height; ++r)
        again += testkit::hex_digits(samples.data() + static_cast<size_t>(r) * g.width, g.width) + "\r\n";
    if (samples.size() != static_cast<size_t>(g.width) * g.height || again != text)
        error = "not rows of 2 x width upper-case hex digits and CR LF";
    return samples;
}

std::vector<uint8_t> compact_read_back(const std::string& text, const EpsGeometry&, uint32_t line_groups,
                                       std::string& error) {
    const testkit::Decoded base85 = testkit::ascii85_decode(text, 5 * size_t{line_groups});
    if (!base85.error.empty()) error = "ASCII85: " + base85.error;
    const testkit::Decoded lzw = testkit::lzw_decode(base85.bytes);
    if (error.empty() && !lzw.error.empty()) error = "LZW: " + lzw.error;
    return lzw.bytes;
}

// line_groups: the ASCII85 groups a line holds, for a body in that text.
using ReadBack = std::vector<uint8_t> (*)(const std::string&, const EpsGeometry&, uint32_t line_groups,
                                          std::string&);

struct BodyCase {
    const char* what;
    EpsBody body;
    ReadBack read_back;
    bool size_exact;  // the worst case is the size itself
};

const BodyCase bodies[] = {
    {"hex", EPS_BODY_HEX, hex_read_back, true},
    {"compact", EPS_BODY_COMPACT, compact_read_back, false},
};

void PrintTo(const BodyCase& c, std::ostream* os) { *os << c.what; }

class BodyRow : public testing::TestWithParam<BodyCase> {};

TEST_P(BodyRow, WritesTheTablesSamplesWithinItsWorstCase) {
    const BodyCase& c = GetParam();
    const EpsBodyRow& row = eps_body_row(c.body);
    ASSERT_EQ(row.body, c.body);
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

        for (const uint32_t line_groups : {ASCII85_LINE_GROUPS, ASCII85_LONG_LINE_GROUPS}) {
            SCOPED_TRACE(std::to_string(line_groups) + " groups a line");
            const std::string text = written_by(row, store, g, table, line_groups);
            std::string error;
            const std::vector<uint8_t> samples = c.read_back(text, g, line_groups, error);
            EXPECT_EQ(error, "");
            EXPECT_TRUE(samples == expected) << "the samples are not the table's";
            if (c.size_exact)
                EXPECT_EQ(text.size(), row.most_size(g));
            else
                EXPECT_LE(text.size(), row.most_size(g));
        }
        // Whatever the body, a picture is refused at the same size.
        EXPECT_GE(row.most_size(g), eps_body_row(EPS_BODY_HEX).most_size(g));
    }
}

INSTANTIATE_TEST_SUITE_P(Bodies, BodyRow, testing::ValuesIn(bodies),
                         [](const testing::TestParamInfo<BodyCase>& param) { return std::string(param.param.what); });

// The prolog's parts of each row: a body that needs a level says so; its
// setup opens the dopic procedure, and its data source is the one operand
// that image, in whatever form the picture takes, reads the samples from.
TEST(BodyTable, EachRowNamesItsLevelAndItsDataSource) {
    EXPECT_EQ(eps_body_row(EPS_BODY_HEX).language_level, nullptr);
    EXPECT_STREQ(eps_body_row(EPS_BODY_COMPACT).language_level, "2");
    for (uint32_t i = 0; i < EPS_BODY_COUNT; ++i) {
        const EpsBodyRow& row = eps_body_row(static_cast<EpsBody>(i));
        const std::string setup = row.setup, source = row.source, finish = row.finish;
        EXPECT_NE(setup.find("/dopic {\r\ngsave\r\n"), std::string::npos) << i;
        EXPECT_FALSE(source.empty()) << i;
        for (const std::string& part : {setup, source, finish}) EXPECT_EQ(part.find("image"), std::string::npos) << i;
    }
}

}  // namespace
