// SPDX-License-Identifier: MIT
// PackBits row encoder: exact bytes for the cases that matter, the cutting of
// long runs and literal stretches into groups of at most 128 bytes, and a
// round trip through an independent decoder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "eps/packbits.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Runs packbits_write_row on its own stream; returns what reached the
// stream and, through count, what the encoder said it wrote.
Bytes encode_row(const Bytes& row, uint32_t& count) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* stream = open_memstream(&buffer, &size);
    if (stream == nullptr) throw std::runtime_error("open_memstream failed");
    count = packbits_write_row(row.data(), static_cast<uint32_t>(row.size()), stream);
    std::fclose(stream);
    Bytes out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

// A row written in a compact notation: tokens separated by spaces, each an
// optional "N*" repeat and then a symbol G, H, J or K, two hex digits for a
// byte, or D for the next byte of a sequence in which no two neighbours are
// equal (0x20..0x5F; one of them, 0x55, is also H in the second symbol set,
// but no row puts a D next to an H). The sequence restarts for every text, so
// "200*D" in a row and "128*D 72*D" in its output are the same bytes.
Bytes bytes_from(const std::string& text, const std::map<char, uint8_t>& symbols) {
    Bytes out;
    unsigned distinct = 0;
    std::istringstream tokens(text);
    std::string token;
    while (tokens >> token) {
        unsigned repeat = 1;
        const size_t star = token.find('*');
        if (star != std::string::npos) {
            repeat = static_cast<unsigned>(std::stoul(token.substr(0, star)));
            token = token.substr(star + 1);
        }
        for (unsigned i = 0; i < repeat; ++i) {
            if (token == "D")
                out.push_back(static_cast<uint8_t>(0x20 + distinct++ % 64));
            else if (token.size() == 1)
                out.push_back(symbols.at(token[0]));
            else
                out.push_back(static_cast<uint8_t>(std::stoul(token, nullptr, 16)));
        }
    }
    return out;
}

struct RowCase {
    const char* what;
    const char* row;
    const char* packed;  // the PackBits bytes, in the same notation
};

// Rows of up to 128 bytes: one group per run of equal neighbours, literals
// between them.
const RowCase short_rows[] = {
    {"single byte", "G", "00 G"},
    {"pair", "G G", "FF G"},
    {"two different", "G H", "01 G H"},
    {"run then literal", "G G G H", "FE G 00 H"},
    {"a pair in the middle is a run", "G H H J", "00 G FF H 00 J"},
    {"literal group of two at the end", "G H H J K", "00 G FF H 01 J K"},
    {"two runs back to back", "G G H H H", "FF G FE H"},
    {"128 equal bytes", "128*G", "81 G"},
    {"128 bytes, no two neighbours equal", "128*D", "7F 128*D"},
    {"127 literals then a pair", "127*D G G", "7E 127*D FF G"},
};

// Longer rows: runs are cut at 128 bytes, a lone byte left over joins the
// literals, and a literal group goes out as soon as it holds 128 bytes.
const RowCase long_rows[] = {
    {"run of 129: a lone byte left", "129*G", "81 G 00 G"},
    {"the lone byte joins the literals after it", "129*G H J", "81 G 02 G H J"},
    {"run of 130", "130*G", "81 G FF G"},
    {"run of 256", "256*G", "81 G 81 G"},
    {"run of 257", "257*G H", "81 G 81 G 01 G H"},
    {"run of 300", "300*G", "81 G 81 G D5 G"},
    {"literals, a run of 129, literals", "H J 129*G K H", "01 H J 81 G 02 G K H"},
    {"200 literals: 128 and then 72", "200*D", "7F 128*D 47 72*D"},
    {"129 literals: the last one alone", "129*D", "7F 128*D 00 D"},
    {"128 literals then a run", "128*D 3*G", "7F 128*D FE G"},
    {"256 literals", "256*D", "7F 128*D 7F 128*D"},
};

// Two symbol sets: one with the bytes a header is most easily confused
// with (0x80, 0x7F, 0x00, 0xFF), one with none of them.
const std::map<char, uint8_t> symbol_sets[] = {
    {{'G', 0x80}, {'H', 0x00}, {'J', 0xFF}, {'K', 0x7F}},
    {{'G', 0xAA}, {'H', 0x55}, {'J', 0x01}, {'K', 0xFE}},
};

void check_rows(const RowCase* begin, const RowCase* end) {
    for (const auto& symbols : symbol_sets) {
        for (const RowCase* c = begin; c != end; ++c) {
            SCOPED_TRACE(std::string(c->what) + ": " + c->row + " with G=" +
                         std::to_string(symbols.at('G')));
            const Bytes row = bytes_from(c->row, symbols);
            const Bytes expected = bytes_from(c->packed, symbols);
            uint32_t count = 0;
            const Bytes packed = encode_row(row, count);
            EXPECT_EQ(packed, expected);
            EXPECT_EQ(count, expected.size());
        }
    }
}

TEST(PackBits, ShortRowsComeOutGroupByGroup) {
    check_rows(std::begin(short_rows), std::end(short_rows));
}

TEST(PackBits, LongRowsAreCutIntoGroupsOfAtMost128) {
    check_rows(std::begin(long_rows), std::end(long_rows));
}

// An independent reader of PackBits. It reads groups until it has produced
// length bytes and fails the test on anything this encoder must never write:
// the header 0x80, a group that runs past the row or past the data.
Bytes decode_row(const Bytes& data, size_t& pos, size_t length) {
    Bytes row;
    while (row.size() < length) {
        if (pos >= data.size()) {
            ADD_FAILURE() << "data ends after " << row.size() << " of " << length << " bytes";
            return row;
        }
        const uint8_t header = data[pos++];
        if (header == 0x80) {
            ADD_FAILURE() << "header 0x80 at offset " << pos - 1;
            return row;
        }
        if (header < 0x80) {
            const size_t n = header + 1u;
            if (pos + n > data.size() || row.size() + n > length) {
                ADD_FAILURE() << "literal group of " << n << " runs past the row";
                return row;
            }
            row.insert(row.end(), data.begin() + static_cast<std::ptrdiff_t>(pos),
                       data.begin() + static_cast<std::ptrdiff_t>(pos + n));
            pos += n;
        } else {
            const size_t n = 257u - header;
            if (pos >= data.size() || row.size() + n > length) {
                ADD_FAILURE() << "run of " << n << " runs past the row";
                return row;
            }
            row.insert(row.end(), n, data[pos++]);
        }
    }
    return row;
}

// Noise over a few byte values (so pairs occur by chance), noise over all
// 256 values, and rows built of runs whose lengths straddle 128 and 256.
Bytes random_row(size_t length, int kind, std::mt19937& rng) {
    Bytes row;
    row.reserve(length);
    if (kind == 0) {
        std::uniform_int_distribution<int> pick(0, 3);
        const uint8_t few[4] = {0x00, 0xFF, 0x80, 0x0F};
        while (row.size() < length) row.push_back(few[pick(rng)]);
    } else if (kind == 1) {
        std::uniform_int_distribution<int> byte(0, 255);
        while (row.size() < length) row.push_back(static_cast<uint8_t>(byte(rng)));
    } else {
        const size_t run_lengths[] = {1, 1, 2, 3, 127, 128, 129, 130, 255, 256, 257, 1000};
        std::uniform_int_distribution<size_t> pick_run(0, std::size(run_lengths) - 1);
        std::uniform_int_distribution<int> byte(0, 3);
        uint8_t value = 0;
        while (row.size() < length) {
            value = static_cast<uint8_t>(value + 1 + byte(rng));  // never the previous value
            row.insert(row.end(), std::min(run_lengths[pick_run(rng)], length - row.size()), value);
        }
    }
    return row;
}

// The size found without writing is what writing gives, and lies within
// the bounds that decide, before any output, whether a preview can fit.
void expect_size_found_and_bounded(const Bytes& row, uint32_t written) {
    const auto length = static_cast<uint32_t>(row.size());
    EXPECT_EQ(packbits_row_size(row.data(), length), written);
    EXPECT_LE(packbits_least_size(length), written);
    EXPECT_GE(packbits_most_size(length), written);
}

// Every row of up to 14 bytes over two values, and of up to 9 over three:
// all the ways runs and literals can alternate at small scale.
TEST(PackBits, SizeBoundsHoldForEverySmallRow) {
    for (const uint32_t values : {2u, 3u}) {
        for (uint32_t length = 0; length <= (values == 2 ? 14u : 9u); ++length) {
            uint32_t combinations = 1;
            for (uint32_t i = 0; i < length; ++i) combinations *= values;
            for (uint32_t n = 0; n < combinations; ++n) {
                Bytes row(length);
                for (uint32_t i = 0, rest = n; i < length; ++i, rest /= values) row[i] = static_cast<uint8_t>(rest % values);
                uint32_t count = 0;
                encode_row(row, count);
                expect_size_found_and_bounded(row, count);
                if (::testing::Test::HasFailure()) FAIL() << "values " << values << " row " << n << " of length " << length;
            }
        }
    }
}

TEST(PackBits, RandomRowsRoundTripThroughAnIndependentDecoder) {
    std::mt19937 rng(20240611);
    std::vector<size_t> lengths;
    for (size_t n = 1; n <= 300; ++n) lengths.push_back(n);
    std::uniform_int_distribution<size_t> any_length(301, 8192);
    for (int i = 0; i < 60; ++i) lengths.push_back(any_length(rng));
    lengths.push_back(8192);

    for (size_t length : lengths) {
        for (int kind = 0; kind < 3; ++kind) {
            SCOPED_TRACE("length " + std::to_string(length) + " kind " + std::to_string(kind));
            const Bytes row = random_row(length, kind, rng);
            uint32_t count = 0;
            const Bytes packed = encode_row(row, count);
            ASSERT_EQ(count, packed.size());
            expect_size_found_and_bounded(row, count);
            size_t pos = 0;
            ASSERT_EQ(decode_row(packed, pos, row.size()), row);
            EXPECT_EQ(pos, packed.size()) << "bytes left after the row";
        }
    }
}

// Rows are packed independently: rows written one after another into one
// stream read back one by one, each ending on a group boundary, even when a
// row starts with the byte the previous one ended with.
TEST(PackBits, ConsecutiveRowsShareNoGroup) {
    const Bytes rows[] = {Bytes(5, 0x00), Bytes{0x00, 0x01}, Bytes{0x01}, Bytes(200, 0x01),
                          Bytes{0x01, 0x02, 0x01}, Bytes{0x01, 0x01}};
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* stream = open_memstream(&buffer, &size);
    ASSERT_NE(stream, nullptr);
    uint64_t total = 0;
    for (const Bytes& row : rows)
        total += packbits_write_row(row.data(), static_cast<uint32_t>(row.size()), stream);
    std::fclose(stream);
    const Bytes packed(buffer, buffer + size);
    std::free(buffer);

    EXPECT_EQ(total, packed.size());
    size_t pos = 0;
    for (const Bytes& row : rows) EXPECT_EQ(decode_row(packed, pos, row.size()), row);
    EXPECT_EQ(pos, packed.size());
}

}  // namespace
