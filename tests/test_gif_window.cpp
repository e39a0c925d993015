// SPDX-License-Identifier: MIT
// The LZW stage's history window at its edges: the longest string copied
// just below and just past the place where the window slides, a slide while
// a line of the widest size is nearly full, an entry whose run the slide
// cuts, wide lines that end unfinished, and a slide in an image of width 0.
// The fixtures are code streams written code by code, aimed with a model of
// where the output stands in the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "gif/gif_window.h"
#include "testkit/code_stream.h"
#include "testkit/gif_encoder.h"
#include "testkit/gif_recorder.h"

namespace {

using namespace testkit;
using Bytes = std::vector<uint8_t>;

// Not 0: bytes of the window that were never written read as 0, so a string
// or line taken from the wrong place shows.
constexpr uint8_t COLOUR = 1;
constexpr uint16_t WIDEST = GIF_MAX_WIDTH;

// Where the decoder's output stands in its window: the window slides as soon
// as the output reaches WINDOW_SLIDE_AT, and the output goes on from
// WINDOW_START + WINDOW_KEEP.
struct WindowPlace {
    uint32_t at = WINDOW_START;
    void advance(uint32_t length) {
        at += length;
        if (at >= WINDOW_SLIDE_AT) at = WINDOW_START + WINDOW_KEEP;
    }
};

// A code stream of one colour, with its window place. Minimum code size 1
// has the fewest roots, so its chain grows to the longest string of all.
struct AimedStream {
    CodeStream stream{1};
    WindowPlace window;

    // One code whose string is length pixels.
    void run(uint32_t length) {
        const int code = stream.run_code(COLOUR, length);
        if (code < 0) throw std::logic_error("no string of length " + std::to_string(length));
        stream.emit(static_cast<uint16_t>(code));
        window.advance(length);
    }

    // Fills the table with one chain, strings of 1 to LZW_MAX_STRING pixels.
    void grow_to_longest() {
        run(1);
        while (stream.next_code() < LZW_TABLE_SIZE) {
            const uint16_t code = stream.next_code();
            stream.emit(code);
            window.advance(stream.length(code));
        }
        if (stream.longest_run(COLOUR) != LZW_MAX_STRING) throw std::logic_error("chain too short");
    }

    // The output stands at target once the last code of the approach is out;
    // no earlier code makes the window slide.
    void land_at(uint32_t target) {
        while (target - window.at > LZW_MAX_STRING) run(std::min(LZW_MAX_STRING, target - LZW_MAX_STRING - window.at));
        run(target - window.at);
    }

    // Pixels up to the end of the line, so that every pixel is checked.
    void finish_line(uint32_t width) {
        emit_one_colour(stream, COLOUR, (width - stream.pixel_count() % width) % width);
    }

    // The next slide comes while the line of the given width has exactly
    // column pixels. Needs the longest strings.
    void slide_at_column(uint32_t width, uint32_t column) {
        for (;;) {
            const uint32_t room = WINDOW_SLIDE_AT - window.at;  // a string this long slides
            if (room > LZW_MAX_STRING) {
                run(LZW_MAX_STRING);
                continue;
            }
            const auto column_there = static_cast<uint32_t>((stream.pixel_count() + room) % width);
            const uint32_t length = room + (column + width - column_there) % width;
            if (length <= LZW_MAX_STRING) {
                run(length);
                return;
            }
            run(LZW_MAX_STRING);  // slides with a column further on
        }
    }
};

// One image of the stream's pixels, width wide and as many rows as they
// fill, started or not, then a small second image.
Bytes file_of(uint16_t width, CodeStream stream, bool end_code = true) {
    if (end_code) stream.end();
    const uint64_t rows = (stream.pixel_count() + width - 1) / width;
    LzwOptions packing;
    return concat({{'G', 'I', 'F', '8', '9', 'a', 0, 1, 0, 1, 0x07, 0, 0},
                   image_descriptor(width, static_cast<uint16_t>(rows)),
                   {static_cast<uint8_t>(stream.min_code_size())},
                   pack_codes(stream.codes(), packing),
                   image_descriptor(3, 1),
                   {2},
                   lzw_encode({3, 2, 1}, 2, LzwOptions{}),
                   {0x3B}});
}

// The lines of the first image: count of them, each of one colour.
void expect_lines_of_one_colour(const DecodeRun& run, uint64_t lines) {
    EXPECT_EQ(run.problem, "");
    uint64_t seen = 0;
    for (const GifEvent& event : run.events) {
        if (event.kind == GifEventKind::image_end) break;
        if (event.kind != GifEventKind::line) continue;
        const auto wrong = std::find_if(event.pixels.begin(), event.pixels.end(), [](uint8_t p) { return p != COLOUR; });
        ASSERT_TRUE(wrong == event.pixels.end()) << "line " << seen << ", column " << (wrong - event.pixels.begin())
                                                 << " holds " << int{*wrong};
        ++seen;
    }
    EXPECT_EQ(seen, lines);
}

void expect_whole_file(const DecodeRun& run, uint16_t width, uint64_t pixels) {
    EXPECT_EQ(run.result, GIF_OK);
    expect_lines_of_one_colour(run, pixels / width);
    ASSERT_GE(run.events.size(), 3u);
    EXPECT_EQ(run.trace().substr(run.trace().size() - 8), "E S L0 E");
    EXPECT_EQ(run.events[run.events.size() - 2].pixels, (Bytes{3, 2, 1}));
}

// A chunked copy stores whole chunks past the string's end. The longest
// string, copied from each place just below the slide point, must still fit
// the window; copied just past it, it must come after the slide.
//
// The window lies inside the decoder's record, so only the poisoned zone
// that AddressSanitizer builds put after it shows a copy that runs past its
// end. Checked by hand with a slide made 32 bytes late (in lzw_reach_limit
// and at the image's start, WINDOW_SLIDE_AT + 32 in place of
// WINDOW_SLIDE_AT where the output is compared with it and where its limit
// is set): the copies landed from the slide point on then write up to 18
// bytes past the window, and this test fails under the sanitizers; without
// the poisoned zone it passed.
TEST(GifWindow, LongestStringCopiedAroundTheSlidePoint) {
    AimedStream aimed;
    aimed.grow_to_longest();
    for (int offset = -17; offset <= 17; ++offset) {
        aimed.land_at(WINDOW_SLIDE_AT + static_cast<uint32_t>(offset));
        aimed.run(LZW_MAX_STRING);
    }
    aimed.finish_line(WIDEST);
    const uint64_t pixels = aimed.stream.pixel_count();
    expect_whole_file(decode_bytes(file_of(WIDEST, aimed.stream)), WIDEST, pixels);
}

// The kept tail must hold the whole unfinished line, also one of the widest
// size one or two pixels short of full.
TEST(GifWindow, SlideWhileTheWidestLineIsNearlyFull) {
    AimedStream aimed;
    aimed.grow_to_longest();
    for (const uint32_t column : {WIDEST - 2u, WIDEST - 1u}) aimed.slide_at_column(WIDEST, column);
    aimed.finish_line(WIDEST);
    const uint64_t pixels = aimed.stream.pixel_count();
    expect_whole_file(decode_bytes(file_of(WIDEST, aimed.stream)), WIDEST, pixels);
}

// An entry whose run begins before the kept tail and ends inside it has lost
// its start at the slide. Used after it, it must be spelled out, not copied
// from where its start used to be.
TEST(GifWindow, EntryCutByTheSlideIsSpelledAfterIt) {
    const uint32_t kept_from = WINDOW_SLIDE_AT - WINDOW_KEEP - WINDOW_START;  // in pixels
    const uint32_t slide_at = WINDOW_SLIDE_AT - WINDOW_START;
    struct Case {
        uint32_t before;  // pixels of the run before the kept tail
        uint32_t length;  // of the string the entry extends
    };
    for (const Case c : {Case{1, 1}, Case{1, 9}, Case{2, 2}, Case{3, 40}, Case{4, 4}, Case{7, 8}, Case{16, 17},
                         Case{300, 500}}) {
        SCOPED_TRACE(std::to_string(c.before) + " of " + std::to_string(c.length + 1) + " pixels before the tail");
        AimedStream aimed;
        emit_one_colour(aimed.stream, COLOUR, kept_from - c.before);
        aimed.run(c.length);
        const uint16_t cut = aimed.stream.next_code();  // defined by the next code
        aimed.run(1);
        emit_one_colour(aimed.stream, COLOUR, slide_at - aimed.stream.pixel_count());
        ASSERT_EQ(aimed.stream.pixel_count(), slide_at);
        ASSERT_EQ(aimed.stream.length(cut), c.length + 1);
        aimed.stream.emit(cut);
        aimed.finish_line(1000);
        const uint64_t pixels = aimed.stream.pixel_count();
        expect_whole_file(decode_bytes(file_of(1000, aimed.stream)), 1000, pixels);
    }
}

// Lines of the widest size, from one row to twenty: their end lies past the
// window when the data ends, whether with the end code, with a terminator
// after the last line, or with an error in the middle of a line.
TEST(GifWindow, WideLinesEndingUnfinished) {
    for (uint32_t rows = 1; rows <= 20; ++rows) {
        for (const uint32_t short_by : {0u, 1000u}) {
            for (const bool end_code : {true, false}) {
                SCOPED_TRACE(std::to_string(rows) + " rows, " + std::to_string(short_by) + " pixels short, " +
                             (end_code ? "end code" : "cut before the end code"));
                const uint64_t pixels = uint64_t{WIDEST} * rows - short_by;
                CodeStream stream(2);
                emit_one_colour(stream, COLOUR, pixels);
                const DecodeRun run = decode_bytes(file_of(WIDEST, stream, end_code));
                expect_lines_of_one_colour(run, pixels / WIDEST);
                if (end_code || short_by == 0) {
                    EXPECT_EQ(run.result, GIF_OK);
                    continue;
                }
                EXPECT_EQ(run.result, GIF_BAD_FORMAT);
                const GifEvent& error = run.events.back();
                ASSERT_EQ(error.kind, GifEventKind::error);
                EXPECT_EQ(error.column, pixels % WIDEST);
                const uint64_t height = (pixels + WIDEST - 1) / WIDEST;  // a full last row sends it to 0
                EXPECT_EQ(error.row, pixels / WIDEST % height);
                EXPECT_EQ(error.pixels, Bytes(pixels % WIDEST, COLOUR));
            }
        }
    }
}

// An image of width 0 stores no pixel, but its data still runs through the
// window and slides it; the next image decodes as usual.
TEST(GifWindow, SlideInAnImageOfWidthZero) {
    const Bytes data = random_pixels(1000, 700, 16, 5, true);
    const Bytes next = random_pixels(37, 5, 16, 6);
    const Bytes file = concat({{'G', 'I', 'F', '8', '9', 'a', 0, 1, 0, 1, 0x07, 0, 0},
                               image_descriptor(0, 7),
                               {4},
                               lzw_encode(data, 4, LzwOptions{}),
                               image_descriptor(37, 5),
                               {4},
                               lzw_encode(next, 4, LzwOptions{}),
                               {0x3B}});
    const DecodeRun run = decode_bytes(file);
    EXPECT_EQ(run.result, GIF_OK);
    EXPECT_EQ(run.trace(), "S E S L0 L1 L2 L3 L4 E");
    ASSERT_EQ(run.images().size(), 2u);
    EXPECT_EQ(run.images()[1].pixels, next);
}

}  // namespace
