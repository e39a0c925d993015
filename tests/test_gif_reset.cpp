// SPDX-License-Identifier: MIT
// gif_reset() puts the decoder back as a process starts. The fresh process
// is this one: before any test runs, the decoder's public records are taken
// as they start, and again after a first decode of a small file, with
// nothing registered. After a run that leaves everything behind (handlers,
// a failed decode's reason, another file's tables and pixels), a reset must
// give those same records, and the same decode must give the same ones
// again without calling any handler of that run.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <vector>

#include "gif/gif.h"
#include "testkit/gif_encoder.h"
#include "testkit/gif_recorder.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A 2-entry global table and a Graphic Control Extension with a
// transparent index, then a 2 x 1 image (clear, 1, 0, end, three bits
// each), then a 5 x 3 image whose first code, 6, is not yet defined. So the
// first decode sets every field of gif_image and gif_outcome, and calls
// on_error, which returns here.
const Bytes fresh_gif = {
    'G', 'I', 'F', '8', '9', 'a', 3, 0, 2, 0, 0x80, 1, 0,  // 3 x 2 screen, background 1
    10, 20, 30, 40, 50, 60,                               // the global table
    0x21, 0xF9, 4, 0x01, 0, 0, 1, 0,                       // transparent index 1
    0x2C, 1, 0, 0, 0, 2, 0, 1, 0, 0x00, 2, 2, 0x0C, 0x0A, 0,
    0x2C, 0, 0, 0, 0, 5, 0, 3, 0, 0x40, 2, 1, 0x0E, 0,
    0x3B,
};

// Read from a pipe, so that no file of the test kit is needed yet.
GifResult decode_through_pipe(const Bytes& file) {
    int ends[2];
    if (::pipe(ends) != 0) return GIF_OPEN_FAILED;
    const bool written = ::write(ends[1], file.data(), file.size()) == static_cast<ssize_t>(file.size());
    ::close(ends[1]);
    const GifResult result = written ? gif_decode_descriptor(ends[0]) : GIF_OPEN_FAILED;
    ::close(ends[0]);
    return result;
}

// The decoder's public records, byte for byte, padding included.
struct Records {
    GifResult result = GIF_OK;
    unsigned char image[sizeof(GifImage)];
    unsigned char outcome[sizeof(GifOutcome)];
};

Records records_now(GifResult result) {
    Records records;
    records.result = result;
    std::memcpy(records.image, &gif_image, sizeof gif_image);
    std::memcpy(records.outcome, &gif_outcome, sizeof gif_outcome);
    return records;
}

struct FreshProcess {
    Records at_start = records_now(GIF_OK);
    Records after_decode = records_now(decode_through_pipe(fresh_gif));
};

// Initialised before main, after fresh_gif (the same file, later).
const FreshProcess fresh_process;

void expect_records(const Records& expected, const char* when) {
    SCOPED_TRACE(when);
    const Records now = records_now(expected.result);
    EXPECT_EQ(std::memcmp(now.image, expected.image, sizeof now.image), 0) << "gif_image differs";
    EXPECT_EQ(std::memcmp(now.outcome, expected.outcome, sizeof now.outcome), 0) << "gif_outcome differs";
}

int calls_of_the_run = 0;
void count_line() { ++calls_of_the_run; }
void count_palette(uint16_t, const uint8_t (*)[3]) { ++calls_of_the_run; }
void count_error(const char*) { ++calls_of_the_run; }
void count_end() { ++calls_of_the_run; }
void count_start() { ++calls_of_the_run; }

TEST(GifReset, ADecodeAfterItIsAsInAFreshProcess) {
    // The first decode went as its bytes say.
    ASSERT_EQ(fresh_process.after_decode.result, GIF_BAD_FORMAT);

    // A run that leaves everything behind: a larger file with a local
    // table, interlaced, through the recorder; then the file above with
    // handlers of its own, which must all be called.
    testkit::Gif other;
    other.global_palette = testkit::random_palette(256, 3);
    testkit::Frame frame;
    frame.width = 300;
    frame.height = 70;
    frame.pixels = testkit::random_pixels(300, 70, 16, 4);
    frame.interlaced = true;
    frame.local_palette = testkit::random_palette(16, 5);
    other.frames = {frame};
    ASSERT_EQ(testkit::decode_bytes(testkit::encode_gif(other)).result, GIF_OK);
    gif_set_line_handler(count_line);
    gif_set_palette_handler(count_palette);
    gif_set_error_handler(count_error);
    gif_set_end_handler(count_end);
    gif_set_start_handler(count_start);
    ASSERT_EQ(decode_through_pipe(fresh_gif), GIF_BAD_FORMAT);
    ASSERT_EQ(calls_of_the_run, 6) << "palette, start, line, end, start, error";
    ASSERT_EQ(gif_outcome.reason, GIF_REASON_CODE_AT_TABLE_START);

    gif_reset();
    expect_records(fresh_process.at_start, "right after the reset");
    EXPECT_EQ(decode_through_pipe(fresh_gif), fresh_process.after_decode.result);
    expect_records(fresh_process.after_decode, "after the same first decode");
    EXPECT_EQ(calls_of_the_run, 6) << "a handler of the run was called after the reset";
}

}  // namespace
