// SPDX-License-Identifier: MIT
// The deflate encoder against Debian's zlib (levels 6 and 9) and libdeflate
// (level 12), side by side in one run, on the palette indices of the real
// GIFs of bench-images/ beside the project (TAMSEL_SHARED_DIR), as our
// decoder gives them. Each compresses a whole picture in memory into a
// zlib stream; the cpu time of each is the median of interleaved
// repetitions. zlib and libdeflate are peers here only.
//
// Targets, on every picture: the stream is at most 1 % larger than zlib's
// at level 9, and the cpu time is at most 1.5 x zlib's at level 6 (the
// ratio over all pictures together is printed too). Exit status 1 when a
// target is missed, when a stream does not inflate to its input, or under
// CI=true when the folder of real GIFs is missing.

#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "eps/deflate_encoder.h"
#include "gif/gif.h"

namespace {

// As an example, where zlib level 9 needs 100,000 bytes for a picture, a stream of up to 101,000
// bytes passes.
constexpr double SIZE_TARGET = 1.01;  // of zlib level 9's stream
constexpr double CPU_TARGET = 1.5;    // of zlib level 6's cpu time, on every picture
constexpr int REPETITIONS = 7;
constexpr double MIN_SECONDS_PER_REPETITION = 0.1;

const char* const REAL_GIF_DIR = TAMSEL_BENCH_IMAGES_DIR;
const char* const REAL_GIFS[] = {
    "graphic-blobs",       "graphic-desert",         "graphic-stripes",           "photo-animal-dither",
    "photo-animal-flat",   "photo-landscape-dither", "photo-landscape-flat",      "photo-landscape-interlaced",
    "photo-texture-dither", "photo-texture-flat",
};

// PEERS is the count: it sizes the arrays indexed by Peer and ends the loops over them. PEER_NAME
// must keep the same order.
enum Peer { TAMSEL, ZLIB_6, ZLIB_9, LIBDEFLATE_12, PEERS };
constexpr const char* PEER_NAME[PEERS] = {"tamsel", "zlib-6", "zlib-9", "libdeflate-12"};

struct Picture {
    std::string label;
    std::vector<uint8_t> indices;
    // Stays 0 until run() has checked a stream of that peer; print_tables() reads 0 as not
    // measured.
    size_t stream_bytes[PEERS] = {};
};

// The registered benchmarks hold pointers to the elements, so nothing may be added or removed once
// registration has begun.
std::vector<Picture> pictures;
// One output buffer for all peers, sized in main() for the largest picture. Each compress()
// overwrites it, so a stream must be checked before the next call.
std::vector<uint8_t> stream;
// Set by run() and read at the end of main(). It is needed because the table passes over a picture
// without measurements and does not count it as a miss.
bool stream_wrong = false;
libdeflate_compressor* libdeflate = nullptr;

// The decoder's handlers take no arguments, so this tells them which vector to fill.
std::vector<uint8_t>* raster_in_hand = nullptr;
// Places each line by its row number, so lines may come in any order: row 3 of a picture 100 wide
// fills bytes 300 to 399.
void copy_line() {
    std::memcpy(raster_in_hand->data() + static_cast<size_t>(gif_image.row) * gif_image.width, gif_image.line,
                gif_image.width);
}
// Must run before the first line arrives, since copy_line() writes without checking the size.
void size_raster() { raster_in_hand->assign(static_cast<size_t>(gif_image.width) * gif_image.height, 0); }

// Takes the handlers away again after the decode, on failure too, because raster_in_hand still
// points into the caller's picture, which main() then moves from. A decode that yields no pixels
// counts as failed.
bool load(Picture& picture, const std::string& path) {
    raster_in_hand = &picture.indices;
    gif_set_start_handler(size_raster);
    gif_set_line_handler(copy_line);
    const bool ok = gif_decode(path.c_str()) == GIF_OK && !picture.indices.empty();
    gif_set_start_handler(nullptr);
    gif_set_line_handler(nullptr);
    return ok;
}

// The whole picture as one zlib stream, in the buffer stream; its size.
size_t compress(Peer peer, const std::vector<uint8_t>& in) {
    switch (peer) {
        case TAMSEL: {
            // Begin, data and end are written back to back, each at the offset the earlier parts
            // have reached. The encoder is given no capacity, so the buffer must already hold its
            // worst case.
            size_t n = deflate_encode_begin(stream.data());
            n += deflate_encode(in.data(), in.size(), stream.data() + n);
            return n + deflate_encode_end(stream.data() + n);
        }
        case ZLIB_6:
        case ZLIB_9: {
            // Goes in as the room in the buffer and comes back as the length of the stream.
            uLongf n = stream.size();
            const int status = compress2(stream.data(), &n, in.data(), in.size(), peer == ZLIB_6 ? 6 : 9);
            return status == Z_OK ? n : 0;
        }
        case LIBDEFLATE_12:
            return libdeflate_zlib_compress(libdeflate, in.data(), in.size(), stream.data(), stream.size());
        case PEERS:
            break;
    }
    // 0 means failure for every peer; a zlib stream is never empty, so it cannot be mistaken for a
    // size.
    return 0;
}

// The spare byte lets a stream that is one byte too long inflate and then fail the length test; a
// longer one makes uncompress fail.
bool inflates_to(const std::vector<uint8_t>& in, size_t n) {
    std::vector<uint8_t> back(in.size() + 1);
    uLongf got = back.size();
    return uncompress(back.data(), &got, stream.data(), n) == Z_OK && got == in.size() &&
           std::memcmp(back.data(), in.data(), in.size()) == 0;
}

// Compresses once before the timed loop to check the stream, so the check costs no measured time
// and a wrong stream is never timed.
void run(benchmark::State& state, Picture* picture, Peer peer) {
    const size_t n = compress(peer, picture->indices);
    if (n == 0 || !inflates_to(picture->indices, n)) {
        state.SkipWithError("the stream does not inflate to the picture");
        stream_wrong = true;
        return;
    }
    picture->stream_bytes[peer] = n;
    for (auto _ : state) {
        const size_t bytes = compress(peer, picture->indices);
        // Nobody reads the streams made in this loop; these two calls keep the compiler from
        // dropping the work.
        benchmark::DoNotOptimize(bytes);
        benchmark::ClobberMemory();
    }
    // Counts the input, not the stream, so that the rates of all peers compare.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(picture->indices.size()));
    state.counters["stream"] = static_cast<double>(n);
}

// Both the registration and the table's lookup use this name, for example
// deflate/graphic-blobs/zlib-6.
std::string benchmark_name(const Picture& picture, Peer peer) {
    return "deflate/" + picture.label + "/" + PEER_NAME[peer];
}

class MedianCollector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> median_cpu_seconds;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // Times come in the run's own unit, so they are divided back to seconds: 12.5 ms / 1000 =
        // 0.0125 s.
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                median_cpu_seconds[run.run_name.function_name] =
                    run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
};

bool print_tables(const MedianCollector& results) {
    bool all_pass = true;
    double total[PEERS] = {};
    std::printf("\nDeflate of the palette indices, medians of %d interleaved repetitions\n", REPETITIONS);
    std::printf("Targets, on every picture: stream <= %.2f x zlib-9, cpu <= %.1f x zlib-6\n", SIZE_TARGET, CPU_TARGET);
    std::printf("%-28s %9s %9s %9s %9s %8s %5s %8s %8s %8s %5s\n", "picture", "tamsel", "zlib-6", "zlib-9",
                "ldefl-12", "/zlib-9", "", "/ldefl12", "cpu ms", "/zlib-6", "");
    for (const Picture& picture : pictures) {
        double seconds[PEERS] = {};
        for (int peer = 0; peer < PEERS; ++peer) {
            const auto found = results.median_cpu_seconds.find(benchmark_name(picture, static_cast<Peer>(peer)));
            if (found != results.median_cpu_seconds.end()) seconds[peer] = found->second;
        }
        // Both verdicts divide by these figures. A picture left out by a filter or by an error is
        // skipped here and enters no total.
        if (seconds[TAMSEL] == 0 || seconds[ZLIB_6] == 0 || picture.stream_bytes[ZLIB_9] == 0) {
            std::printf("%-28s not measured\n", picture.label.c_str());
            continue;
        }
        for (int peer = 0; peer < PEERS; ++peer) total[peer] += seconds[peer];
        const double over_9 = static_cast<double>(picture.stream_bytes[TAMSEL]) /
                              static_cast<double>(picture.stream_bytes[ZLIB_9]);
        const bool size_pass = over_9 <= SIZE_TARGET;
        // For example, 30 ms against zlib's 24 ms gives 1.25 and passes; 40 ms gives 1.67 and
        // fails.
        const double over_6 = seconds[TAMSEL] / seconds[ZLIB_6];
        const bool cpu_pass = over_6 <= CPU_TARGET;
        all_pass = all_pass && size_pass && cpu_pass;
        // For information only: without a libdeflate stream it prints 0 and no verdict changes.
        const double over_12 = picture.stream_bytes[LIBDEFLATE_12] == 0
                                   ? 0
                                   : static_cast<double>(picture.stream_bytes[TAMSEL]) /
                                         static_cast<double>(picture.stream_bytes[LIBDEFLATE_12]);
        std::printf("%-28s %9zu %9zu %9zu %9zu %8.4f %5s %8.4f %8.1f %8.2f %5s\n", picture.label.c_str(),
                    picture.stream_bytes[TAMSEL], picture.stream_bytes[ZLIB_6], picture.stream_bytes[ZLIB_9],
                    picture.stream_bytes[LIBDEFLATE_12], over_9, size_pass ? "PASS" : "FAIL", over_12,
                    1e3 * seconds[TAMSEL], over_6, cpu_pass ? "PASS" : "FAIL");
    }
    // With no picture measured no target was tested, so this is a failure; it also avoids dividing
    // by zero below.
    if (total[ZLIB_6] == 0) return false;
    std::printf("cpu over all pictures: tamsel %.1f ms, zlib-6 %.1f ms, zlib-9 %.1f ms, libdeflate-12 %.1f ms\n",
                1e3 * total[TAMSEL], 1e3 * total[ZLIB_6], 1e3 * total[ZLIB_9], 1e3 * total[LIBDEFLATE_12]);
    std::printf("tamsel / zlib-6 over all pictures: %.2f\n", total[TAMSEL] / total[ZLIB_6]);
    return all_pass;
}

}  // namespace

int main(int argc, char** argv) {
    const char* ci = std::getenv("CI");
    const bool in_ci = ci != nullptr && std::strcmp(ci, "true") == 0;
    if (!std::filesystem::is_directory(REAL_GIF_DIR)) {
        std::printf("Deflate benchmark skipped: no folder %s\n", REAL_GIF_DIR);
        return in_ci ? 1 : 0;
    }
    size_t largest = 0;
    for (const char* name : REAL_GIFS) {
        Picture picture;
        picture.label = name;
        if (!load(picture, std::string(REAL_GIF_DIR) + "/" + name + ".gif")) {
            std::printf("%s: gif_decode cannot read it\n", name);
            return 1;
        }
        largest = std::max(largest, picture.indices.size());
        pictures.push_back(std::move(picture));
    }
    // Room for the worst case of zlib and of our encoder, whichever is larger.
    stream.assign(std::max<uint64_t>(compressBound(largest), DEFLATE_BEGIN_MOST + deflate_encoded_most(largest) +
                                                                  DEFLATE_END_MOST),
                  0);
    libdeflate = libdeflate_alloc_compressor(12);
    if (libdeflate == nullptr) return 1;
    for (Picture& picture : pictures)
        for (int peer = 0; peer < PEERS; ++peer)
            benchmark::RegisterBenchmark(benchmark_name(picture, static_cast<Peer>(peer)).c_str(), run, &picture,
                                         static_cast<Peer>(peer))
                ->Unit(benchmark::kMillisecond)
                ->MinTime(MIN_SECONDS_PER_REPETITION)
                ->Repetitions(REPETITIONS)
                ->ReportAggregatesOnly(true);

    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    // The flag goes right after the program name, ahead of the user's own arguments. args points
    // into the string, so the string must outlive the parsing.
    args.insert(args.begin() + 1, interleave.data());
    int arg_count = static_cast<int>(args.size());
    benchmark::Initialize(&arg_count, args.data());
    if (benchmark::ReportUnrecognizedArguments(arg_count, args.data())) return 2;
    MedianCollector results;
    benchmark::RunSpecifiedBenchmarks(&results);
    benchmark::Shutdown();
    libdeflate_free_compressor(libdeflate);
    // print_tables() stands first so that the table is printed even when a stream was wrong.
    const bool pass = print_tables(results) && !stream_wrong;
    return pass ? 0 : 1;
}
