// SPDX-License-Identifier: MIT
// The deflate encoder: round trips through zlib's inflate (an inflater
// nobody here wrote), the same bytes however the input is cut into calls,
// the promised bound on each call's output, the kind of block chosen, and
// matches at every distance and length that the codes tell apart, read back
// by the test kit's block reader.
//
// Planted faults, tried: the length code table off by one (code 265 taken
// to start at length 12, not 11) fails LengthsFrom3To258,
// DistancesAtEveryCodeBoundary and the round trips; a distance extra bit
// wrong (code 12 given 4 extra bits, not 5) fails
// DistancesAtEveryCodeBoundary, LengthsFrom3To258 and the round trips.
// In the search's jumps over runs: no jumps at all, a jump one position
// short of the run that ends alike, or the run's first position taken for
// it, each fails ARunIsMatchedWhere... and the bench images' sizes; a run
// counted back from the wrong end of a word fails the round trips.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "eps/deflate_encoder.h"
#include "gif/gif.h"
#include "testkit/deflate_blocks.h"
#include "testkit/ps_filters.h"
#include "testkit/test_env.h"

namespace {

using Bytes = std::vector<uint8_t>;
using testkit::DeflateBlockKind;

Bytes noise(size_t n, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes out(n);
    for (uint8_t& b : out) b = static_cast<uint8_t>(random() & 0xFF);
    return out;
}

// The whole stream, the input handed over chunk bytes at a time (0: in one
// call). Each call writes into a buffer just as large as its bound, so a
// write past it is caught by the address sanitizer.
Bytes deflate_stream(const Bytes& in, size_t chunk = 0) {
    if (chunk == 0) chunk = std::max<size_t>(in.size(), 1);
    Bytes out;
    Bytes buffer(DEFLATE_BEGIN_MOST);
    buffer.resize(deflate_encode_begin(buffer.data()));
    out.insert(out.end(), buffer.begin(), buffer.end());
    for (size_t at = 0; at < in.size(); at += chunk) {
        const size_t n = std::min(chunk, in.size() - at);
        buffer.assign(deflate_encoded_most(n), 0);
        const size_t written = deflate_encode(in.data() + at, n, buffer.data());
        EXPECT_LE(written, deflate_encoded_most(n));
        out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(written));
    }
    buffer.assign(DEFLATE_END_MOST, 0);
    buffer.resize(deflate_encode_end(buffer.data()));
    out.insert(out.end(), buffer.begin(), buffer.end());
    return out;
}

// zlib's inflate of the whole stream (the test kit's Flate reader); false
// when it is not one well-formed stream of exactly expected_size bytes with
// nothing after it.
bool zlib_inflate(const Bytes& stream, size_t expected_size, Bytes& out) {
    testkit::Decoded decoded = testkit::flate_decode(stream);
    out = std::move(decoded.bytes);
    return decoded.error.empty() && decoded.used == stream.size() && out.size() == expected_size;
}

void expect_round_trip(const Bytes& in, const Bytes& stream) {
    Bytes back;
    ASSERT_TRUE(zlib_inflate(stream, in.size(), back));
    EXPECT_TRUE(back == in);
    const testkit::ZlibStream read = testkit::read_zlib_stream(stream);
    EXPECT_EQ(read.error, "");
    EXPECT_EQ(read.used, stream.size());
    EXPECT_TRUE(read.bytes == in);
}

// A picture of few colours: soft bands with grain, repeated rows shifted.
Bytes palette_picture(uint32_t width, uint32_t height, uint32_t colours, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes out(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            out[static_cast<size_t>(y) * width + x] =
                static_cast<uint8_t>(((x + y / 3) / 17 + (random() % 8 == 0 ? random() % 3 : 0)) % colours);
    return out;
}

Bytes runs(size_t n, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes out;
    while (out.size() < n) out.insert(out.end(), 1 + random() % 700, static_cast<uint8_t>(random() % 5));
    out.resize(n);
    return out;
}

struct Input {
    const char* name;
    Bytes bytes;
};

std::vector<Input> inputs() {
    return {
        {"empty", {}},
        {"one_byte", {0x41}},
        {"two_bytes", {0x00, 0xFF}},
        {"noise_100k", noise(100000, 1)},
        {"runs_300k", runs(300000, 2)},
        {"palette_640x480", palette_picture(640, 480, 16, 3)},
        {"palette_256_colours", palette_picture(1000, 300, 256, 4)},
        // Stored blocks hold 65535 bytes at most; a block other than
        // stored ends after 32768 symbols; the window slides after 64 KiB.
        {"noise_32768", noise(32768, 5)},
        {"noise_32769", noise(32769, 6)},
        {"noise_65535", noise(65535, 7)},
        {"noise_65536", noise(65536, 8)},
        {"noise_65537", noise(65537, 9)},
        {"noise_then_runs", [] {
             Bytes b = noise(70000, 10);
             const Bytes r = runs(200000, 11);
             b.insert(b.end(), r.begin(), r.end());
             const Bytes tail = noise(40000, 12);
             b.insert(b.end(), tail.begin(), tail.end());
             return b;
         }()},
    };
}

class RoundTrip : public ::testing::TestWithParam<Input> {};

TEST_P(RoundTrip, ZlibInflatesItAndEveryCutGivesTheSameBytes) {
    const Bytes& in = GetParam().bytes;
    const Bytes whole = deflate_stream(in);
    expect_round_trip(in, whole);
    for (const size_t chunk : {size_t{1}, size_t{3}, size_t{4093}, size_t{70000}}) {
        if (chunk == 1 && in.size() > 70000) continue;  // a byte a call: kept to the smaller inputs
        EXPECT_TRUE(deflate_stream(in, chunk) == whole) << "chunks of " << chunk;
    }
}

INSTANTIATE_TEST_SUITE_P(Inputs, RoundTrip, ::testing::ValuesIn(inputs()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(Deflate, EmptyInputIsOneEmptyFixedBlock) {
    // Header, a final fixed block with only its end code, Adler-32 of nothing: 1.
    EXPECT_EQ(deflate_stream({}), (Bytes{0x78, 0xDA, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));
}

TEST(Deflate, AStreamDoesNotDependOnTheOneBefore) {
    const Bytes in = palette_picture(300, 200, 8, 20);
    const Bytes first = deflate_stream(in);
    (void)deflate_stream(noise(90000, 21), 777);
    // A stream left unfinished is abandoned by the next begin.
    Bytes buffer(DEFLATE_BEGIN_MOST + deflate_encoded_most(5000));
    deflate_encode_begin(buffer.data());
    deflate_encode(in.data(), 5000, buffer.data());
    EXPECT_TRUE(deflate_stream(in) == first);
}

TEST(Deflate, EveryCallStaysWithinItsBound) {
    // Noise makes stored blocks, the largest output; cut into calls of many
    // sizes, each call writes at most its promised bound (checked in
    // deflate_stream), the end too.
    const Bytes in = noise(400000, 30);
    for (const size_t chunk : {size_t{1000}, size_t{65536}, size_t{131073}, size_t{400000}}) {
        const Bytes stream = deflate_stream(in, chunk);
        EXPECT_LE(stream.size(), in.size() + in.size() / 1024 + 64) << "chunks of " << chunk;
    }
}

struct KindCase {
    const char* name;
    Bytes bytes;
    DeflateBlockKind kind;
};

class BlockKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(BlockKind, TheSmallestKindIsChosen) {
    const KindCase& c = GetParam();
    const Bytes stream = deflate_stream(c.bytes);
    expect_round_trip(c.bytes, stream);
    const testkit::ZlibStream read = testkit::read_zlib_stream(stream);
    ASSERT_FALSE(read.blocks.empty());
    for (const testkit::DeflateBlock& block : read.blocks) EXPECT_EQ(static_cast<int>(block.kind), static_cast<int>(c.kind));
    EXPECT_TRUE(read.blocks.back().final);
}

std::vector<KindCase> kind_cases() {
    const std::string text = "hello, world";
    return {
        {"noise_is_stored", noise(3000, 40), DeflateBlockKind::stored},
        {"short_text_is_fixed", Bytes(text.begin(), text.end()), DeflateBlockKind::fixed},
        {"skewed_picture_is_dynamic", palette_picture(400, 300, 6, 41), DeflateBlockKind::dynamic},
    };
}

INSTANTIATE_TEST_SUITE_P(Kinds, BlockKind, ::testing::ValuesIn(kind_cases()),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

TEST(Deflate, NoiseAmidAPictureIsStoredAndThePictureDynamic) {
    Bytes in = palette_picture(500, 200, 6, 50);
    const Bytes n = noise(100000, 51);
    in.insert(in.end(), n.begin(), n.end());
    const Bytes p = palette_picture(500, 200, 6, 52);
    in.insert(in.end(), p.begin(), p.end());
    const Bytes stream = deflate_stream(in);
    expect_round_trip(in, stream);
    std::set<int> kinds;
    for (const auto& block : testkit::read_zlib_stream(stream).blocks) kinds.insert(static_cast<int>(block.kind));
    EXPECT_TRUE(kinds.count(static_cast<int>(DeflateBlockKind::stored)));
    EXPECT_TRUE(kinds.count(static_cast<int>(DeflateBlockKind::dynamic)));
}

// The first and last distance of each of the 30 distance codes (RFC 1951,
// 3.2.5): 1, 2, 3, 4, 5-6, 7-8, 9-12, ... 24577-32768.
std::vector<uint32_t> distance_boundaries() {
    std::vector<uint32_t> d = {1, 2, 3, 4};
    for (uint32_t extra = 1; extra <= 13; ++extra)
        for (uint32_t half = 0; half < 2; ++half) {
            const uint32_t first = (2u << extra) + 1 + half * (1u << extra);
            d.push_back(first);
            d.push_back(first + (1u << extra) - 1);
        }
    return d;
}

TEST(Deflate, DistancesAtEveryCodeBoundary) {
    // For each distance d, a piece of fresh noise seen again d bytes later
    // (for short d, repeated with period d); only that match is long.
    const std::vector<uint32_t> distances = distance_boundaries();
    ASSERT_EQ(distances.back(), 32768u);
    Bytes in;
    uint32_t seed = 60;
    for (const uint32_t d : distances) {
        constexpr uint32_t PIECE = 64;
        if (d < PIECE) {
            const Bytes period = noise(d, seed++);
            for (int k = 0; k < 4; ++k) in.insert(in.end(), period.begin(), period.end());
        } else {
            const Bytes piece = noise(PIECE, seed++);
            const Bytes filler = noise(d - PIECE, seed++);
            in.insert(in.end(), piece.begin(), piece.end());
            in.insert(in.end(), filler.begin(), filler.end());
            in.insert(in.end(), piece.begin(), piece.end());
        }
        const Bytes gap = noise(40, seed++);
        in.insert(in.end(), gap.begin(), gap.end());
    }
    const Bytes stream = deflate_stream(in);
    expect_round_trip(in, stream);
    std::set<uint32_t> seen;
    for (const testkit::DeflateMatch& m : testkit::read_zlib_stream(stream).matches) seen.insert(m.distance);
    for (const uint32_t d : distances) EXPECT_TRUE(seen.count(d)) << "no match at distance " << d;
}

TEST(Deflate, LengthsFrom3To258) {
    // Fresh noise of each length L seen again after 16 other bytes, and then
    // followed by a byte other than the first time's: a match of exactly L.
    Bytes in;
    uint32_t seed = 200;
    for (uint32_t length = 3; length <= 258; ++length) {
        const Bytes piece = noise(length + 1, seed++);
        const Bytes gap = noise(16, seed++);
        in.insert(in.end(), piece.begin(), piece.end() - 1);
        in.insert(in.end(), gap.begin(), gap.end());
        in.insert(in.end(), piece.begin(), piece.end() - 1);
        in.push_back(static_cast<uint8_t>(piece.back() ^ 0x80));
        const Bytes after = noise(24, seed++);
        in.insert(in.end(), after.begin(), after.end());
    }
    const Bytes stream = deflate_stream(in);
    expect_round_trip(in, stream);
    std::set<std::pair<uint32_t, uint32_t>> seen;
    for (const testkit::DeflateMatch& m : testkit::read_zlib_stream(stream).matches) seen.insert({m.length, m.distance});
    for (uint32_t length = 3; length <= 258; ++length)
        EXPECT_TRUE(seen.count({length, length + 16})) << "no match of length " << length;
}

TEST(Deflate, LongRunsUseTheLongestMatch) {
    const Bytes in(5000, 0x07);
    const Bytes stream = deflate_stream(in);
    expect_round_trip(in, stream);
    const auto matches = testkit::read_zlib_stream(stream).matches;
    ASSERT_FALSE(matches.empty());
    uint32_t longest = 0;
    size_t at_most = 0;
    for (const auto& m : matches) {
        longest = std::max(longest, m.length);
        at_most += m.length == 258;
    }
    EXPECT_EQ(longest, 258u);
    EXPECT_GE(at_most, 5000u / 258 - 1);
}

TEST(Deflate, ARunIsMatchedWhereAnEarlierOneEndsAlikeBeyondManyRuns) {
    // A run of 40 bytes 0x07 and noise, then runs of the same byte from 9 to
    // 200 long (40 among them), each with noise of its own, then the first
    // run and its noise again. Thousands of positions of 0x07 lie between
    // on the chain, and only the first run goes on into the same noise.
    constexpr uint8_t BYTE = 0x07;
    auto noise_without_byte = [](size_t n, uint32_t seed) {
        Bytes b = noise(n, seed);
        for (uint8_t& x : b) x |= 0x80;
        return b;
    };
    Bytes piece(40, BYTE);
    const Bytes tail = noise_without_byte(30, 300);
    piece.insert(piece.end(), tail.begin(), tail.end());
    Bytes in = piece;
    std::mt19937 random(301);
    for (uint32_t k = 0; k < 60; ++k) {
        const size_t length = k % 10 == 0 ? 40 : 9 + random() % 192;
        in.insert(in.end(), length, BYTE);
        const Bytes gap = noise_without_byte(16, 302 + k);
        in.insert(in.end(), gap.begin(), gap.end());
    }
    const auto distance = static_cast<uint32_t>(in.size());
    ASSERT_LT(distance, DEFLATE_WINDOW);
    in.insert(in.end(), piece.begin(), piece.end());
    in.push_back(0x80);
    const Bytes stream = deflate_stream(in);
    expect_round_trip(in, stream);
    const auto matches = testkit::read_zlib_stream(stream).matches;
    EXPECT_TRUE(std::any_of(matches.begin(), matches.end(), [&](const testkit::DeflateMatch& m) {
        return m.distance == distance && m.length == piece.size();
    })) << "no match of " << piece.size() << " at distance " << distance;
}

// The palette indices of every bench image, as the project's decoder gives
// them: zlib inflates each stream, and it is at most 1 % larger than zlib's
// own at level 9.
std::vector<uint8_t>* raster = nullptr;
void size_raster() { raster->assign(static_cast<size_t>(gif_image.width) * gif_image.height, 0); }
void copy_line() {
    std::memcpy(raster->data() + static_cast<size_t>(gif_image.row) * gif_image.width, gif_image.line, gif_image.width);
}

TEST(Deflate, BenchImagesInflateAndStayWithinOnePercentOfZlibLevel9) {
    const std::filesystem::path dir = std::filesystem::path(testkit::shared_dir()) / "bench-images";
    if (!std::filesystem::is_directory(dir)) {
        if (testkit::running_in_ci()) FAIL() << "bench images missing at " << dir;
        GTEST_SKIP() << "skipped: no bench images at " << dir;
    }
    std::vector<std::filesystem::path> gifs;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".gif") gifs.push_back(entry.path());
    std::sort(gifs.begin(), gifs.end());
    ASSERT_FALSE(gifs.empty());
    for (const auto& gif : gifs) {
        SCOPED_TRACE(gif.filename().string());
        Bytes indices;
        raster = &indices;
        gif_set_start_handler(size_raster);
        gif_set_line_handler(copy_line);
        ASSERT_EQ(gif_decode(gif.string().c_str()), GIF_OK);
        gif_set_start_handler(nullptr);
        gif_set_line_handler(nullptr);
        const Bytes stream = deflate_stream(indices);
        Bytes back;
        ASSERT_TRUE(zlib_inflate(stream, indices.size(), back));
        EXPECT_TRUE(back == indices);
        Bytes peer(compressBound(indices.size()));
        uLongf peer_size = peer.size();
        ASSERT_EQ(compress2(peer.data(), &peer_size, indices.data(), indices.size(), 9), Z_OK);
        EXPECT_LE(static_cast<double>(stream.size()), 1.01 * static_cast<double>(peer_size));
    }
}

}  // namespace
