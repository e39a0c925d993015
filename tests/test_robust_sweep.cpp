// SPDX-License-Identifier: MIT
// Damaged copies of small, valid GIFs: cut at every byte offset and with
// every single bit flipped. Each copy goes through the decoder and through
// the whole conversion in this process (on_error and the writer's stops
// return), in the default mode of the writer and in one other (each mode
// takes a share of the copies), and must end in a documented outcome with
// nothing left open.
// Each sweep counts how its copies end and fails when it never reached an
// ending it should (a sweep whose damage all fell in the header would
// prove little). ASan, UBSan and LeakSanitizer watch every run.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "testkit/conversion_check.h"
#include "testkit/gif_encoder.h"
#include "testkit/gif_recorder.h"
#include "testkit/modes.h"
#include "testkit/test_env.h"
#include "testkit/work_files.h"

namespace {

using testkit::Frame;
using testkit::Gif;
using testkit::random_frame;

// Damage to a size field makes images of up to 65535 x 65535; writing
// those would only repeat one loop for seconds per copy. The limits tests
// convert the largest sizes.
constexpr uint64_t MAX_WRITTEN_AREA = 1u << 16;

// Logical screen descriptor ends at offset 13: a file cut before its aspect
// byte (offset 12) reads 0xFF there.
constexpr size_t ASPECT_BYTE_OFFSET = 12;

// Bytes [first, last) of a file; last 0 means the end of the file, and
// a negative first counts from the end.
struct ByteRange {
    long first;
    long last;
};

struct SweepCase {
    const char* name;
    Gif gif;
    // Where bits are flipped; empty: everywhere.
    std::vector<ByteRange> flip_ranges;
};

void PrintTo(const SweepCase& c, std::ostream* out) { *out << c.name; }

// How the program would end on a copy: "clean", "Error code N" (a result
// other than GIF_OK without on_error) or "fatal" (the data error).
std::string ending_of(const testkit::DecodeRun& run) {
    if (run.errors != 0) return "fatal";
    if (run.result == GIF_OK) return "clean";
    return "Error code " + std::to_string(static_cast<int>(run.result));
}

// What a sweep reached: each ending with its count, and how many fatal
// endings came after whole lines (the damage lay in the image data, past
// its first rows).
struct Reached {
    std::map<std::string, size_t> endings;
    size_t fatal_after_lines = 0;

    void add(const testkit::DecodeRun& run) {
        ++endings[ending_of(run)];
        if (run.errors != 0 && run.lines != 0) ++fatal_after_lines;
    }
    std::string text() const {
        std::string out;
        for (const auto& [ending, count] : endings) out += std::to_string(count) + " " + ending + ", ";
        return out + std::to_string(fatal_after_lines) + " of them fatal after whole lines";
    }
    // Fails for each ending the sweep should have reached and did not.
    void expect_reached(const char* sweep) const {
        for (const char* ending : {"clean", "Error code 2", "Error code 3", "fatal"})
            EXPECT_NE(endings.count(ending), 0u) << sweep << " never ended in " << ending << ": " << text();
        EXPECT_GT(fatal_after_lines, 0u) << sweep << " never reached the image data past whole lines: " << text();
    }
};

std::vector<SweepCase> sweep_cases() {
    std::vector<SweepCase> cases;

    Gif plain;
    plain.global_palette = testkit::random_palette(16, 1);
    plain.frames = {random_frame(12, 9, 16, 1)};
    cases.push_back({"plain", plain, {}});

    Gif interlaced;
    interlaced.global_palette = testkit::random_palette(8, 2);
    interlaced.frames = {random_frame(11, 13, 8, 2)};
    interlaced.frames[0].interlaced = true;
    cases.push_back({"interlaced", interlaced, {}});

    Gif two_images;
    two_images.global_palette = testkit::random_palette(16, 3);
    two_images.frames = {random_frame(8, 6, 16, 3), random_frame(5, 7, 16, 4)};
    // The first with a transparent index, which the second must not take.
    two_images.frames[0].extensions_before = {testkit::graphic_control_extension(0, 5)};
    cases.push_back({"two_images", two_images, {}});

    // Local, then global again (it must be brought back), then local.
    Gif local_tables;
    local_tables.global_palette = testkit::random_palette(4, 5);
    local_tables.frames = {random_frame(6, 5, 8, 5), random_frame(4, 4, 4, 6), random_frame(7, 3, 2, 7)};
    local_tables.frames[0].local_palette = testkit::random_palette(8, 8);
    local_tables.frames[2].local_palette = testkit::random_palette(2, 9);
    cases.push_back({"local_tables", local_tables, {}});

    // Just enough noise to fill the code table, then some 350 codes with no
    // clear. At 6.7 KB it is too big to flip everywhere in time; the flips
    // cover the screen descriptor, the image descriptor and the start of
    // the data, and the last KiB, which holds the point where the table
    // fills and every code after it.
    Gif deferred;
    deferred.global_palette = testkit::random_palette(256, 10);
    deferred.frames = {random_frame(72, 60, 256, 10)};
    deferred.frames[0].lzw.deferred_clear = true;
    constexpr long GLOBAL_TABLE_END = 13 + 3 * 256;
    cases.push_back({"deferred_clear", deferred, {{0, 13}, {GLOBAL_TABLE_END, GLOBAL_TABLE_END + 48}, {-1024, 0}}});

    return cases;
}

// Each case in each mode of the writer.
class RobustSweep : public ::testing::TestWithParam<std::tuple<SweepCase, testkit::Mode>> {
protected:
    static const SweepCase& sweep_case() { return std::get<0>(GetParam()); }
    static const testkit::Mode& mode() { return std::get<1>(GetParam()); }
    // The decoder does not know the writer's mode: its own checks, and what
    // a sweep must reach, are judged in the first mode, which converts every
    // copy; each other mode converts its share (testkit::mode_takes_copy).
    // So each copy is converted in the default mode and in one other.
    static bool decoder_checks() { return testkit::byte_of_mode(mode()) == 0; }
    static bool converts(size_t copy) { return testkit::mode_takes_copy(mode(), copy); }

    void SetUp() override {
        bytes_ = testkit::encode_gif(sweep_case().gif);
        input_ = dir_.file("variant.gif");
        output_ = dir_.file(std::string("VARIANT.") + eps_file_extension(mode().options));
        descriptors_ = testkit::open_descriptor_count();
    }
    void TearDown() override {
        EXPECT_EQ(testkit::open_descriptor_count(), descriptors_) << "a run left a file open";
    }

    void write_variant(const std::vector<uint8_t>& variant) { testkit::write_file(input_, variant); }

    // Decoder and conversion checks for the variant on disk, the decode
    // noted in reached.
    std::string check_runs(Reached& reached) {
        const testkit::DecodeRun decoded = testkit::check_decode(input_);
        reached.add(decoded);
        if (!decoded.problem.empty()) return "decoder: " + decoded.problem;
        // Decoded after the previous variant and again after itself: no
        // state may carry over.
        if (decoder_checks() && testkit::check_decode(input_).digest != decoded.digest)
            return "decoder: a second decode differs";
        const testkit::ConversionOutcome converted = testkit::check_conversion(input_, output_, mode(), MAX_WRITTEN_AREA);
        if (!converted.problem.empty()) return "conversion: " + converted.problem;
        if (converted.result != decoded.result) return "conversion and decoder disagree on the result";
        return {};
    }

    // Tens of thousands of small files come and go in this one folder.
    testkit::TempDir dir_;
    std::vector<uint8_t> bytes_;
    std::string input_, output_;
    size_t descriptors_ = 0;
};

std::vector<testkit::GifEvent> line_events(const testkit::DecodeRun& run) {
    std::vector<testkit::GifEvent> lines;
    for (const auto& e : run.events)
        if (e.kind == testkit::GifEventKind::line) lines.push_back(e);
    return lines;
}

TEST_P(RobustSweep, EveryCutEndsInADocumentedOutcome) {
    write_variant(bytes_);
    const testkit::DecodeRun full = testkit::decode_file(input_);
    ASSERT_EQ(full.result, GIF_OK);
    const auto full_lines = line_events(full);
    const size_t image_count = sweep_case().gif.frames.size();
    ASSERT_EQ(full.count(testkit::GifEventKind::image_end), image_count);

    size_t ended_before = 0;
    size_t clean_before_the_last_image = 0;
    Reached reached;
    int failures = 0;
    for (size_t cut = 0; cut <= bytes_.size() && failures < 5; ++cut) {
        if (!converts(cut)) continue;
        write_variant(std::vector<uint8_t>(bytes_.begin(), bytes_.begin() + static_cast<long>(cut)));
        SCOPED_TRACE("cut at " + std::to_string(cut) + " of " + std::to_string(bytes_.size()));
        const std::string problem = check_runs(reached);
        EXPECT_EQ(problem, "");
        if (!problem.empty()) ++failures;
        if (!decoder_checks()) continue;

        const testkit::DecodeRun run = testkit::decode_file(input_);
        const size_t errors = run.count(testkit::GifEventKind::error);
        const size_t ended = run.count(testkit::GifEventKind::image_end);
        if (cut == 0) {
            EXPECT_EQ(run.result, GIF_NOT_GIF);
        } else if (cut <= ASPECT_BYTE_OFFSET) {
            EXPECT_EQ(run.result, GIF_BAD_FORMAT);
            EXPECT_TRUE(run.events.empty());
        } else {
            // A prefix of a valid file holds no stray block byte: it fails
            // only where image data runs out, and says so.
            EXPECT_EQ(run.result, errors == 0 ? GIF_OK : GIF_BAD_FORMAT);
            EXPECT_LE(errors, 1u);
        }
        if (cut == bytes_.size()) {
            EXPECT_EQ(ended, image_count);
        }
        if (run.result == GIF_OK && errors == 0 && ended < image_count) ++clean_before_the_last_image;
        // More of the file never delivers less, and what it delivers is
        // what the whole file delivers.
        EXPECT_GE(ended, ended_before);
        ended_before = ended;
        const auto lines = line_events(run);
        ASSERT_LE(lines.size(), full_lines.size());
        for (size_t i = 0; i < lines.size(); ++i) {
            ASSERT_EQ(lines[i].row, full_lines[i].row) << "line " << i;
            ASSERT_EQ(lines[i].pixels, full_lines[i].pixels) << "line " << i;
        }
        if (HasFailure()) ++failures;
    }
    std::cout << "cuts of " << sweep_case().name << " in " << mode().name << ": " << reached.text() << "\n";
    if (decoder_checks()) reached.expect_reached("every cut");
    // A cut between images ends the stream at a block boundary.
    if (image_count > 1 && decoder_checks()) {
        EXPECT_GT(clean_before_the_last_image, 0u) << "no cut ended cleanly between images";
    }
}

TEST_P(RobustSweep, EveryBitFlipEndsInADocumentedOutcome) {
    const long size = static_cast<long>(bytes_.size());
    std::vector<ByteRange> ranges = sweep_case().flip_ranges;
    if (ranges.empty()) ranges.push_back({0, 0});
    Reached reached;
    int failures = 0;
    std::vector<uint8_t> variant = bytes_;
    size_t copy = 0;
    for (const ByteRange& range : ranges) {
        const long first = range.first < 0 ? size + range.first : range.first;
        const long last = range.last == 0 ? size : range.last;
        ASSERT_TRUE(0 <= first && first < last && last <= size);
        for (auto byte = static_cast<size_t>(first); byte < static_cast<size_t>(last) && failures < 5; ++byte) {
            for (int bit = 0; bit < 8; ++bit) {
                if (!converts(copy++)) continue;
                const auto mask = static_cast<uint8_t>(1u << bit);
                variant[byte] ^= mask;
                write_variant(variant);
                variant[byte] ^= mask;
                const std::string problem = check_runs(reached);
                EXPECT_EQ(problem, "") << "bit " << bit << " of byte " << byte;
                if (!problem.empty()) ++failures;
            }
        }
    }
    std::cout << "bit flips of " << sweep_case().name << " in " << mode().name << ": " << reached.text() << "\n";
    if (decoder_checks()) reached.expect_reached("every bit flip");
}

INSTANTIATE_TEST_SUITE_P(SmallGifs, RobustSweep,
                         ::testing::Combine(::testing::ValuesIn(sweep_cases()), ::testing::ValuesIn(testkit::every_mode())),
                         [](const ::testing::TestParamInfo<RobustSweep::ParamType>& param) {
                             return std::string(std::get<0>(param.param).name) + "_" + std::get<1>(param.param).name;
                         });

}  // namespace
