// SPDX-License-Identifier: MIT
// The GIF stream reader through recording handlers: result codes, the order
// of handler calls, colour tables, extensions, truncation, and what
// GifImage holds. Files are tiny byte arrays built here; each case says
// what it exercises.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "testkit/gif_encoder.h"
#include "testkit/gif_recorder.h"
#include "testkit/test_env.h"
#include "testkit/work_files.h"

namespace {

using namespace testkit;
using Bytes = std::vector<uint8_t>;

// Signature and logical screen descriptor (4 x 2 screen).
Bytes screen(uint8_t flags, uint8_t background = 0, uint8_t aspect = 0) {
    return {'G', 'I', 'F', '8', '9', 'a', 4, 0, 2, 0, flags, background, aspect};
}

// A colour table of distinct entries; 'salt' tells tables apart.
Bytes table(int entries, uint8_t salt) {
    Bytes out;
    for (int i = 0; i < entries; ++i) {
        out.push_back(static_cast<uint8_t>(i + salt));
        out.push_back(static_cast<uint8_t>(3 * i + salt));
        out.push_back(static_cast<uint8_t>(255 - i - salt));
    }
    return out;
}

std::vector<Rgb> as_rgb(const Bytes& colours) {
    std::vector<Rgb> out;
    for (size_t i = 0; i + 2 < colours.size(); i += 3) out.push_back({colours[i], colours[i + 1], colours[i + 2]});
    return out;
}

// Minimum code size byte and the LZW data of the pixels (file order).
Bytes data(const Bytes& pixels, int min_code_size = 2, LzwOptions lzw = {}) {
    return concat({{static_cast<uint8_t>(min_code_size)}, lzw_encode(pixels, min_code_size, lzw)});
}

LzwOptions stream_options(bool end_code, bool terminator, int sub_block_size = 255) {
    LzwOptions lzw;
    lzw.end_code = end_code;
    lzw.terminator = terminator;
    lzw.sub_block_size = sub_block_size;
    return lzw;
}

const Bytes small_pixels = {0, 1, 2, 3, 3, 2, 1, 0};  // 4 x 2

// A 4 x 2 image without a local table.
Bytes small_image(uint8_t flags = 0) { return concat({image_descriptor(4, 2, flags), data(small_pixels)}); }

const Bytes trailer = {0x3B};

struct StreamCase {
    const char* note;
    Bytes file;
    GifResult result;
    const char* trace;
    const char* reason;  // gif_outcome.reason: null, or one of gif_reasons.h
};

TEST(GifStream, ResultCodesAndCallOrder) {
    const Bytes header = screen(0x81);  // 4-entry global table follows
    const Bytes global = table(4, 10);
    const Bytes one = concat({header, global, small_image()});
    const Bytes comment = comment_extension("x");
    const StreamCase cases[] = {
        {"empty file", {}, GIF_NOT_GIF, "", GIF_REASON_EMPTY},
        {"first byte not 'G'", concat({{'g', 'I', 'F', '8', '9', 'a', 4, 0, 2, 0, 0, 0, 0}, small_image()}), GIF_NOT_GIF, "", GIF_REASON_NOT_GIF},
        {"only 'G': the missing aspect byte reads as 0xFF", {'G'}, GIF_BAD_FORMAT, "", GIF_REASON_SCREEN_CUT},
        {"12 bytes: ends before the aspect byte", Bytes(header.begin(), header.end() - 1), GIF_BAD_FORMAT, "", GIF_REASON_SCREEN_CUT},
        {"13 bytes, no global table", screen(0x00), GIF_OK, "", nullptr},
        {"'G' and any five bytes", concat({{'G', 0, 0xFF, '!', ';', ','}, Bytes(header.begin() + 6, header.end()), global}), GIF_OK, "P4", nullptr},
        {"global table, then the file ends", concat({header, global}), GIF_OK, "P4", nullptr},
        {"one image and trailer", concat({one, trailer}), GIF_OK, "P4 S L0 L1 E", nullptr},
        {"no trailer: ends after the data terminator", one, GIF_OK, "P4 S L0 L1 E", nullptr},
        {"bytes after the trailer are never read", concat({one, trailer, {0x00, 0xFF, 0x2C, 0x21}}), GIF_OK, "P4 S L0 L1 E", nullptr},
        {"two images, global table, trailer", concat({one, small_image(), trailer}), GIF_OK, "P4 S L0 L1 E S L0 L1 E", nullptr},
        {"0x00 where a block begins, after an image delivered in full", concat({one, {0x00}, small_image()}), GIF_BAD_FORMAT, "P4 S L0 L1 E", GIF_REASON_NO_BLOCK},
        {"0xFF where a block begins", concat({one, {0xFF}, trailer}), GIF_BAD_FORMAT, "P4 S L0 L1 E", GIF_REASON_NO_BLOCK},
        {"0x2B where a block begins, before any image", concat({header, global, {0x2B}, small_image()}), GIF_BAD_FORMAT, "P4", GIF_REASON_NO_BLOCK},
        {"ends right after the image introducer", concat({header, global, {0x2C}}), GIF_BAD_FORMAT, "P4 P256 S X", GIF_REASON_NO_DATA},
        {"ends inside the image descriptor: missing bytes read as 0xFF", concat({header, global, {0x2C, 0, 0, 0, 0, 4}}), GIF_BAD_FORMAT, "P4 P256 S X", GIF_REASON_NO_DATA},
        {"ends inside the local table", concat({header, global, image_descriptor(4, 2, 0x82), Bytes(7, 1)}), GIF_BAD_FORMAT, "P4 P8 S X", GIF_REASON_NO_DATA},
        {"ends before the minimum code size", concat({header, global, image_descriptor(4, 2)}), GIF_BAD_FORMAT, "P4 S X", GIF_REASON_NO_DATA},
        {"ends inside a data sub-block", concat({header, global, image_descriptor(4, 2), {2, 9, 0x8C}}), GIF_BAD_FORMAT, "P4 S X", GIF_REASON_DATA_CUT},
        {"ends where a sub-block length is due, before the end code",
         concat({header, global, image_descriptor(4, 2), {2}, lzw_encode(small_pixels, 2, stream_options(false, false))}),
         GIF_BAD_FORMAT, "P4 S L0 L1 X", GIF_REASON_DATA_CUT},
        {"terminator instead of the end code, after every pixel",
         concat({header, global, image_descriptor(4, 2), {2}, lzw_encode(small_pixels, 2, stream_options(false, true)), small_image()}),
         GIF_OK, "P4 S L0 L1 E S L0 L1 E", nullptr},
        {"terminator instead of the end code, a line short",
         concat({header, global, image_descriptor(4, 3), {2}, lzw_encode(small_pixels, 2, stream_options(false, true)), small_image()}),
         GIF_BAD_FORMAT, "P4 S L0 L1 X", GIF_REASON_DATA_TERMINATOR},
        {"ends after the end code, before the data terminator",
         concat({header, global, image_descriptor(4, 2), {2}, lzw_encode(small_pixels, 2, stream_options(true, false))}), GIF_OK, "P4 S L0 L1 E", nullptr},
        {"ends inside an extension", concat({one, Bytes(comment.begin(), comment.end() - 2)}), GIF_OK, "P4 S L0 L1 E", nullptr},
        {"ends after an extension label", concat({one, {0x21, 0xFE}}), GIF_OK, "P4 S L0 L1 E", nullptr},
    };
    const size_t fds_before = testkit::open_descriptor_count();
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.note);
        const DecodeRun run = decode_bytes(c.file);
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(run.trace(), c.trace);
        EXPECT_EQ(run.reason, c.reason);
        EXPECT_EQ(run.problem, "");
        for (const GifEvent& event : run.events)
            if (event.kind == GifEventKind::error) {
                EXPECT_EQ(event.message, GIF_DATA_ERROR_MESSAGE);
            }
    }
    EXPECT_EQ(testkit::open_descriptor_count(), fds_before) << "a file was left open";
}

// An aspect byte gives the pixel's width to its height as (byte + 15) / 64.
// 49 (a ratio of 1) is read exactly as 0 is; every other byte is refused
// before anything is announced, with the ratio it means in the reason.
TEST(GifStream, AspectBytes) {
    const Bytes rest = concat({table(4, 10), small_image(0x40), small_image(), trailer});
    const DecodeRun square = decode_bytes(concat({screen(0x81, 0, 0), rest}));
    const DecodeRun forty_nine = decode_bytes(concat({screen(0x81, 0, 49), rest}));
    EXPECT_EQ(forty_nine.result, GIF_OK);
    EXPECT_EQ(forty_nine.trace(), square.trace());
    EXPECT_EQ(forty_nine.digest, square.digest);

    struct Case {
        uint8_t byte;
        const char* ratio;
    };
    for (const Case c : {Case{1, "0.25"}, Case{48, "0.984375"}, Case{50, "1.015625"}, Case{81, "1.5"},
                         Case{113, "2"}, Case{255, "4.21875"}}) {
        SCOPED_TRACE(int{c.byte});
        const DecodeRun run = decode_bytes(concat({screen(0x81, 0, c.byte), rest}));
        EXPECT_EQ(run.result, GIF_BAD_FORMAT);
        EXPECT_EQ(run.trace(), "");
        ASSERT_NE(run.reason, nullptr);
        EXPECT_EQ(std::string(run.reason), "a pixel aspect ratio of " + std::string(c.ratio) + " (byte " +
                                               std::to_string(c.byte) +
                                               "), not square (only square pixels are drawn)");
        EXPECT_EQ(gif_outcome.offset, 12u);
    }
}

TEST(GifStream, MissingFileFailsToOpen) {
    testkit::TempDir dir;
    const DecodeRun run = decode_file(dir.file("absent.gif"));
    EXPECT_EQ(run.result, GIF_OPEN_FAILED);
    EXPECT_EQ(run.reason, GIF_REASON_CANNOT_BE_OPENED);
    EXPECT_EQ(gif_outcome.system_error, ENOENT);
    EXPECT_TRUE(run.events.empty());
}

// A directory opens for reading, but its first read fails: that is told
// apart from an empty file.
TEST(GifStream, FirstReadFailing) {
    testkit::TempDir dir;
    const DecodeRun run = decode_file(dir.path());
    EXPECT_EQ(run.result, GIF_NOT_GIF);
    EXPECT_EQ(run.reason, GIF_REASON_CANNOT_BE_READ);
    EXPECT_EQ(gif_outcome.system_error, EISDIR);
    EXPECT_TRUE(run.events.empty());
}

TEST(GifStream, MissingTableBytesReadAsFF) {
    // The file ends where its 2-entry global table should be.
    const DecodeRun run = decode_bytes(screen(0x80));
    ASSERT_EQ(run.trace(), "P2");
    EXPECT_EQ(run.events[0].colours, (std::vector<Rgb>{{255, 255, 255}, {255, 255, 255}}));
}

// Cutting a file at every length gives the outcome that the cut point
// implies, and never more lines than the whole file.
TEST(GifStream, EveryTruncationEndsCleanly) {
    const Bytes head = concat({screen(0x81), table(4, 1), comment_extension("cut here")});
    const Bytes img = concat({image_descriptor(4, 2, 0x81), table(4, 2), data(small_pixels, 2, stream_options(true, true, 3))});
    const Bytes file = concat({head, img, trailer});
    const DecodeRun whole = decode_bytes(file);
    ASSERT_EQ(whole.trace(), "P4 P4 S L0 L1 E");

    for (size_t cut = 0; cut <= file.size(); ++cut) {
        SCOPED_TRACE("first " + std::to_string(cut) + " bytes");
        const DecodeRun run = decode_bytes(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(cut)));
        if (cut == 0) {
            EXPECT_EQ(run.result, GIF_NOT_GIF);
        } else if (cut < 13) {
            EXPECT_EQ(run.result, GIF_BAD_FORMAT);
            EXPECT_TRUE(run.events.empty());
        } else if (cut <= head.size()) {
            EXPECT_EQ(run.result, GIF_OK);
            EXPECT_EQ(run.trace(), "P4");
        } else if (cut < head.size() + img.size() - 1) {
            // Inside the descriptor, the local table or the data before its
            // end code (the end code is in the byte before the terminator).
            EXPECT_EQ(run.result, GIF_BAD_FORMAT);
            ASSERT_FALSE(run.events.empty());
            EXPECT_EQ(run.events.back().kind, GifEventKind::error);
            EXPECT_EQ(run.count(GifEventKind::error), 1u);
            EXPECT_EQ(run.count(GifEventKind::image_end), 0u);
            EXPECT_LE(run.count(GifEventKind::line), 2u);
        } else {
            // At most the data terminator is missing: the image is complete.
            EXPECT_EQ(run.result, GIF_OK);
            EXPECT_EQ(run.trace(), whole.trace());
        }
    }
}

TEST(GifStream, ExtensionsOfEveryKindArePassedOver) {
    const Bytes plain_text = {0x21, 0x01, 12, 0, 0, 0, 0, 4, 0, 2, 0, 8, 8, 1, 0, 5, 'h', 'e', 'l', 'l', 'o', 0};
    const std::string long_comment(700, ';');  // three sub-blocks of ';' (the trailer byte)
    Bytes lookalikes = {0x21, 0x99, 6, 0x2C, 0x3B, 0x21, 0x00, 0xFF, 0x01, 255};
    lookalikes.insert(lookalikes.end(), 255, 0xFF);  // a 255-byte sub-block of 0xFF bytes
    lookalikes.push_back(0);
    const Bytes empty_comment = {0x21, 0xFE, 0x00};

    const Bytes with = concat({screen(0x81, 3), table(4, 0), graphic_control_extension(5, 1),
                            comment_extension(long_comment), netscape_loop_extension(), small_image(),
                            plain_text, lookalikes, empty_comment, small_image(0x40),
                            application_extension("XMP DataXMP", Bytes(300, 0x3B)), trailer});
    const Bytes without = concat({screen(0x81, 3), table(4, 0), small_image(), small_image(0x40), trailer});

    const DecodeRun a = decode_bytes(with);
    const DecodeRun b = decode_bytes(without);
    EXPECT_EQ(a.result, GIF_OK);
    EXPECT_EQ(a.trace(), "P4 S L0 L1 E S L0 L1 E");
    ASSERT_EQ(a.images().size(), 2u);
    ASSERT_EQ(b.images().size(), 2u);
    for (size_t i = 0; i < 2; ++i) EXPECT_EQ(a.images()[i].pixels, b.images()[i].pixels);
}

// The Graphic Control Extension's transparent index, image by image.
struct ControlCase {
    const char* note;
    Bytes blocks;  // between the global table and the trailer
    std::vector<int> transparent;  // per image: the index, or -1
};

TEST(GifStream, GraphicControlGivesTheNextImageItsTransparentIndex) {
    const Bytes image = small_image();
    const Bytes plain_text = {0x21, 0x01, 12, 0, 0, 0, 0, 4, 0, 2, 0, 8, 8, 1, 0, 1, 'h', 0};
    const ControlCase cases[] = {
        {"none", concat({image, image}), {-1, -1}},
        {"the next image only", concat({graphic_control_extension(0, 2), image, image}), {2, -1}},
        {"each image its own", concat({graphic_control_extension(0, 3), image, graphic_control_extension(9, 0), image,
                                       image, graphic_control_extension(0, 1), image}),
         {3, 0, -1, 1}},
        {"flag clear: the index byte is not taken", concat({{0x21, 0xF9, 4, 0x1C, 0, 0, 7, 0}, image}), {-1}},
        {"disposal and input bits beside the flag", concat({{0x21, 0xF9, 4, 0x1F, 5, 0, 3, 0}, image}), {3}},
        {"an index beyond the 4-entry table", concat({graphic_control_extension(0, 200), image}), {200}},
        {"index 255", concat({graphic_control_extension(0, 255), image}), {255}},
        {"the later of two replaces the first", concat({graphic_control_extension(0, 1), graphic_control_extension(0, 2), image}), {2}},
        {"a later one without the flag clears it", concat({graphic_control_extension(0, 1), graphic_control_extension(), image}), {-1}},
        {"other extensions between it and its image",
         concat({graphic_control_extension(0, 1), comment_extension("x"), netscape_loop_extension(), plain_text, image}), {1}},
        {"3 bytes: passed over", concat({graphic_control_extension(0, 1, 3), image}), {-1}},
        {"5 bytes: passed over", concat({graphic_control_extension(0, 1, 5), image}), {-1}},
        {"255 bytes: passed over", concat({graphic_control_extension(0, 1, 255), image}), {-1}},
        {"one of the wrong size leaves the earlier one in force",
         concat({graphic_control_extension(0, 2), graphic_control_extension(0, 1, 5), image}), {2}},
        {"a first sub-block of 0: an empty extension", concat({{0x21, 0xF9, 0}, image}), {-1}},
        {"more sub-blocks after the 4 bytes are passed over",
         concat({{0x21, 0xF9, 4, 1, 0, 0, 3, 2, 0x2C, 0x3B, 0}, image}), {3}},
        {"after the last image", concat({image, graphic_control_extension(0, 1)}), {-1}},
    };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.note);
        const DecodeRun run = decode_bytes(concat({screen(0x81), table(4, 0), c.blocks, trailer}));
        EXPECT_EQ(run.result, GIF_OK);
        EXPECT_EQ(run.problem, "");
        const std::vector<DecodedImage> images = run.images();
        std::vector<int> transparent;
        for (const DecodedImage& decoded : images) {
            transparent.push_back(decoded.transparent);
            EXPECT_EQ(decoded.pixels, small_pixels);
        }
        EXPECT_EQ(transparent, c.transparent);
    }
}

// A file that ends inside the extension, or right after it, ends cleanly;
// what one file left pending never reaches the next file's image.
TEST(GifStream, GraphicControlEndsWithItsFile) {
    const Bytes head = concat({screen(0x81), table(4, 0)});
    const Bytes control = graphic_control_extension(0, 1);
    for (size_t cut = 2; cut <= control.size(); ++cut) {
        SCOPED_TRACE("the extension's first " + std::to_string(cut) + " bytes");
        const DecodeRun run = decode_bytes(concat({head, Bytes(control.begin(), control.begin() + static_cast<std::ptrdiff_t>(cut))}));
        EXPECT_EQ(run.result, GIF_OK);
        EXPECT_EQ(run.trace(), "P4");
        const DecodeRun next = decode_bytes(concat({head, small_image(), trailer}));
        ASSERT_EQ(next.images().size(), 1u);
        EXPECT_EQ(next.images()[0].transparent, -1);
        EXPECT_FALSE(gif_image.transparent);
    }
}

// What each on_palette and on_image_start sees.
TEST(GifStream, GlobalTableIsAnnouncedFirstAtGifImagePalette) {
    const Bytes global = table(256, 7);
    const DecodeRun run = decode_bytes(concat({screen(0x87), global, small_image(), trailer}));
    ASSERT_EQ(run.trace(), "P256 S L0 L1 E");
    EXPECT_TRUE(run.events[0].palette_is_gif_image);
    EXPECT_EQ(run.events[0].colours, as_rgb(global));
    EXPECT_EQ(run.images()[0].palette, as_rgb(global));
}

TEST(GifStream, NoGlobalTableLeavesPaletteZero) {
    // Flags 0x03: 16 colours, no table. The image still decodes.
    const Bytes pixels = {15, 0, 9, 4, 4, 9, 0, 15};
    const DecodeRun run = decode_bytes(concat({screen(0x03), image_descriptor(4, 2), data(pixels, 4), trailer}));
    ASSERT_EQ(run.trace(), "S L0 L1 E");
    const DecodedImage image = run.images()[0];
    EXPECT_EQ(image.pixels, pixels);
    EXPECT_EQ(image.palette, std::vector<Rgb>(256, Rgb{0, 0, 0}));
}

TEST(GifStream, WithoutGlobalTableTheLastLocalTableStays) {
    const Bytes big = table(256, 1), small = table(16, 200);
    const DecodeRun run = decode_bytes(concat({screen(0x00), image_descriptor(4, 2, 0x87), big, data(small_pixels),
                                            image_descriptor(4, 2, 0x83), small, data(small_pixels),
                                            small_image(), trailer}));
    ASSERT_EQ(run.trace(false), "P256 S L L E P16 S L L E S L L E");
    EXPECT_EQ(run.events[5].colours, as_rgb(small));
    EXPECT_TRUE(run.events[5].palette_is_gif_image);
    // The third image: entries 0..15 from the small table, the rest from the big one.
    std::vector<Rgb> expected = as_rgb(big);
    const std::vector<Rgb> low = as_rgb(small);
    std::copy(low.begin(), low.end(), expected.begin());
    EXPECT_EQ(run.images()[2].palette, expected);
    EXPECT_EQ(run.images()[1].palette, expected);
}

// An image without a local table uses the global one again after a local
// table: exactly one extra on_palette, then none while it stays in force.
TEST(GifStream, GlobalTableComesBackAfterALocalOne) {
    const Bytes global = table(4, 50), local8 = table(8, 90), local2 = table(2, 150);
    const DecodeRun run = decode_bytes(concat({screen(0x81, 0xC3), global,
                                            small_image(),
                                            image_descriptor(4, 2, 0x82), local8, data(small_pixels),
                                            small_image(),
                                            small_image(0x40),
                                            image_descriptor(4, 2, 0xC0), local2, data(small_pixels),
                                            small_image(), trailer}));
    ASSERT_EQ(run.result, GIF_OK);
    EXPECT_EQ(run.trace(false), "P4 S L L E P8 S L L E P4 S L L E S L L E P2 S L L E P4 S L L E");

    std::vector<const GifEvent*> palettes;
    for (const GifEvent& event : run.events) {
        if (event.kind == GifEventKind::palette) palettes.push_back(&event);
        if (event.kind == GifEventKind::image_start) {
            EXPECT_EQ(event.background, 0xC3);
        }
    }
    ASSERT_EQ(palettes.size(), 5u);
    for (const GifEvent* p : palettes) EXPECT_TRUE(p->palette_is_gif_image);
    EXPECT_EQ(palettes[2]->colours, as_rgb(global));
    EXPECT_EQ(palettes[4]->colours, as_rgb(global));

    const std::vector<DecodedImage> images = run.images();
    ASSERT_EQ(images.size(), 6u);
    for (size_t i : {0u, 2u, 3u, 5u}) EXPECT_EQ(images[i].palette, images[0].palette) << "image " << i;
    for (const DecodedImage& image : images) EXPECT_EQ(image.pixels, small_pixels);
}

TEST(GifStream, DescriptorFieldsReachImageStart) {
    struct Case {
        uint8_t flags;
        uint16_t interlaced;
        const char* trace;
    };
    const Case cases[] = {
        {0x00, 0, "P4 S"}, {0x40, 0x40, "P4 S"}, {0xC1, 0x40, "P4 P4 S"}, {0x81, 0, "P4 P4 S"},
        {0x3F, 0, "P4 S"},  // size and reserved bits without the table flag: ignored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("flags " + std::to_string(c.flags));
        const Bytes local = (c.flags & 0x80) ? table(4, 5) : Bytes{};
        const DecodeRun run = decode_bytes(concat({screen(0x81, 9), table(4, 0), image_descriptor(4, 2, c.flags, 0x1234, 0xABCD),
                                                local, data(small_pixels), trailer}));
        EXPECT_EQ(run.result, GIF_OK);
        EXPECT_EQ(run.trace().substr(0, std::string(c.trace).size()), c.trace);
        const std::vector<DecodedImage> images = run.images();
        ASSERT_EQ(images.size(), 1u);
        EXPECT_EQ(images[0].interlaced, c.interlaced);
        EXPECT_EQ(images[0].left, 0x1234);
        EXPECT_EQ(images[0].top, 0xABCD);
        EXPECT_EQ(images[0].width, 4);
        EXPECT_EQ(images[0].height, 2);
        EXPECT_EQ(images[0].background, 9);
        EXPECT_EQ(images[0].pixels, small_pixels);
    }
}

// gif_image keeps the last image after the call; the next call starts from
// cleared state, also after a call that failed in the middle of the data.
TEST(GifStream, EachCallStartsFromClearedState) {
    const Bytes corrupt = concat({screen(0x87), table(256, 3), image_descriptor(9, 4, 0, 5, 6), {2, 1, 0x0E, 0}});
    DecodeRun run = decode_bytes(corrupt);
    ASSERT_EQ(run.result, GIF_BAD_FORMAT);
    EXPECT_EQ(gif_image.width, 9);
    EXPECT_EQ(gif_image.left, 5);
    EXPECT_EQ(gif_image.screen_width, 4);

    run = decode_bytes(concat({screen(0x00), small_image(), trailer}));
    EXPECT_EQ(run.result, GIF_OK);
    EXPECT_EQ(run.trace(), "S L0 L1 E");
    EXPECT_EQ(run.images()[0].palette, std::vector<Rgb>(256, Rgb{0, 0, 0}));
    EXPECT_EQ(run.images()[0].pixels, small_pixels);
    EXPECT_EQ(gif_image.left, 0);
}

// Hands file to the fifo chunk bytes at a time, each chunk only once the
// pipe is empty again, so that no read of the other end can return more.
// Stops when the reader goes away.
void write_in_chunks(const std::string& fifo, const Bytes& file, size_t chunk) {
    const int fd = ::open(fifo.c_str(), O_WRONLY);
    if (fd < 0) return;
    for (size_t at = 0; at < file.size(); at += chunk) {
        const size_t n = std::min(chunk, file.size() - at);
        if (::write(fd, file.data() + at, n) != static_cast<ssize_t>(n)) break;
        int unread = 0;
        pollfd gone = {fd, 0, 0};  // POLLERR comes by itself once the reader has closed
        while (::ioctl(fd, FIONREAD, &unread) == 0 && unread > 0 && ::poll(&gone, 1, 0) == 0)
            std::this_thread::yield();
        if (gone.revents != 0) break;
    }
    ::close(fd);
}

// Reads from a pipe deliver what the writer has put in so far; a short
// read is not the end of the file. Reads of at most a whole input buffer,
// of odd sizes that end anywhere in a sub-block or a code, and of one byte.
TEST(GifStream, ShortReadsFromAPipe) {
    Gif gif;
    gif.global_palette = random_palette(256, 1);
    Frame frame;
    frame.width = 120;
    frame.height = 80;
    frame.pixels = random_pixels(120, 80, 256, 2);
    gif.frames = {frame, frame};
    const Bytes file = encode_gif(gif);
    ASSERT_GT(file.size(), 4 * 4096u);
    const DecodeRun plain = decode_bytes(file);

    std::signal(SIGPIPE, SIG_IGN);  // a decoder that stops early must fail the test, not kill it
    testkit::TempDir dir;
    for (const size_t chunk : {4096u, 787u, 13u, 1u}) {
        SCOPED_TRACE("reads of at most " + std::to_string(chunk) + " bytes");
        const std::string fifo = dir.file("pipe-" + std::to_string(chunk) + ".gif");
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        std::thread writer(write_in_chunks, fifo, std::cref(file), chunk);
        const DecodeRun piped = decode_file(fifo);
        writer.join();
        EXPECT_EQ(piped.result, GIF_OK);
        EXPECT_EQ(piped.problem, "");
        EXPECT_EQ(piped.digest, plain.digest) << "the calls differ from those for the file read whole";
        ASSERT_EQ(piped.images().size(), 2u);
        EXPECT_EQ(piped.images()[1].pixels, frame.pixels);
    }
}

}  // namespace
