// SPDX-License-Identifier: MIT
// Decoder throughput: gif_decode against giflib's DGifSlurp and against
// Wuffs, side by side in one run, on three synthetic GIFs and on the real
// GIFs of bench-images/ beside the project (TAMSEL_SHARED_DIR). Every
// decoder ends with every pixel in memory: our line handler copies each
// line into a full raster, as the EPS writer's does; DGifSlurp and Wuffs
// fill their own. We and giflib read the file; Wuffs decodes from memory,
// and its time includes reading the file whole into memory.
//
// Exit status 1 when a target is missed, or under CI=true when a peer or
// the folder of real GIFs is missing.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "bench_images.h"
#include "gif/gif.h"
#include "giflib_peer.h"
#include "testkit/work_files.h"
#if TAMSEL_BENCH_WUFFS
#include "wuffs_peer.h"
#endif

namespace {

// On every file our decoder must be at least this many times as fast as
// giflib; on the real GIFs at least this many times as fast as Wuffs.
constexpr double GIFLIB_TARGET_RATIO = 3.0;
constexpr double WUFFS_TARGET_RATIO = 1.4;
constexpr int REPETITIONS = 9;
constexpr double MIN_SECONDS_PER_REPETITION = 0.1;

const char* const REAL_GIF_DIR = TAMSEL_BENCH_IMAGES_DIR;
const char* const REAL_GIFS[] = {
    "graphic-blobs",       "graphic-desert",         "graphic-stripes",           "photo-animal-dither",
    "photo-animal-flat",   "photo-landscape-dither", "photo-landscape-flat",      "photo-landscape-interlaced",
    "photo-texture-dither", "photo-texture-flat",
};

struct BenchFile {
    std::string label;
    std::string path;
    bool real = false;  // from the folder of real GIFs: Wuffs is a target
    uint32_t width = 0, height = 0;
    size_t bytes = 0;
    std::vector<uint8_t> pixels;  // as our decoder gives them, to check the peers
};

struct Synthetic {
    const char* label;
    bench_images::Kind kind;
    uint16_t width, height;
};

constexpr Synthetic SYNTHETIC[] = {
    {"photo_2048x2048", bench_images::Kind::photo, 2048, 2048},
    {"flat_2048x2048", bench_images::Kind::flat, 2048, 2048},
    {"interlaced_4000x3000", bench_images::Kind::interlaced, 4000, 3000},
};

enum Peer { TAMSEL, GIFLIB, WUFFS, PEERS };
constexpr const char* PEER_NAME[PEERS] = {"tamsel", "giflib", "wuffs"};

std::vector<BenchFile> bench_files;
std::vector<uint8_t> raster;
bool decoder_failed = false;  // a decoder could not read a file, or gave other pixels

void copy_line_to_raster() {
    std::memcpy(raster.data() + static_cast<size_t>(gif_image.row) * gif_image.width, gif_image.line,
                gif_image.width);
}

bool running_in_ci() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::strcmp(ci, "true") == 0;
}

// Decodes the file once with our decoder: its size and pixels.
bool load_reference(BenchFile& file) {
    raster.clear();
    gif_set_line_handler(nullptr);
    if (gif_decode(file.path.c_str()) != GIF_OK) return false;
    file.width = gif_image.width;
    file.height = gif_image.height;
    raster.assign(static_cast<size_t>(file.width) * file.height, 0);
    gif_set_line_handler(copy_line_to_raster);
    if (gif_decode(file.path.c_str()) != GIF_OK) return false;
    file.pixels = raster;
    file.bytes = std::filesystem::file_size(file.path);
    return true;
}

// A peer's pixels, or nullptr if it failed.
const uint8_t* decode_with(Peer peer, const BenchFile& file) {
    switch (peer) {
        case TAMSEL:
            return gif_decode(file.path.c_str()) == GIF_OK ? raster.data() : nullptr;
        case GIFLIB:
            return giflib_slurp(file.path.c_str());
        case WUFFS:
#if TAMSEL_BENCH_WUFFS
            return wuffs_read_and_decode(file.path.c_str());
#endif
        case PEERS:
            break;
    }
    return nullptr;
}

void decode(benchmark::State& state, const BenchFile* file, Peer peer) {
    raster.assign(file->pixels.size(), 0);
    gif_set_line_handler(copy_line_to_raster);
    const uint8_t* first = decode_with(peer, *file);
    if (first == nullptr || std::memcmp(first, file->pixels.data(), file->pixels.size()) != 0) {
        state.SkipWithError("the decoder failed, or its pixels differ from ours");
        decoder_failed = true;
        return;
    }
    for (auto _ : state) {
        const uint8_t* pixels = decode_with(peer, *file);
        benchmark::DoNotOptimize(pixels);
        benchmark::ClobberMemory();
    }
    const auto runs = static_cast<int64_t>(state.iterations());
    state.SetBytesProcessed(runs * static_cast<int64_t>(file->bytes));
    state.SetItemsProcessed(runs * static_cast<int64_t>(file->pixels.size()));
}

std::string benchmark_name(const BenchFile& file, Peer peer) {
    return "decode/" + file.label + "/" + PEER_NAME[peer];
}

// Keeps the median time of each benchmark for the ratio table.
class MedianCollector : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> median_seconds;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                median_seconds[run.run_name.function_name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
};

// One verdict of the table: the ratio and whether it meets its target
// (always, when the target is for information only).
const char* verdict(double ratio, double target, bool is_target, bool& all_pass) {
    if (!is_target) return "info";
    const bool pass = ratio >= target;
    all_pass = all_pass && pass;
    return pass ? "PASS" : "FAIL";
}

bool print_ratio_table(const MedianCollector& results) {
    bool all_pass = true;
    std::printf("\nDecoder throughput, medians of %d interleaved repetitions\n", REPETITIONS);
    std::printf("Targets: tamsel >= %.1f x giflib on every file; >= %.1f x Wuffs on the real GIFs\n",
                GIFLIB_TARGET_RATIO, WUFFS_TARGET_RATIO);
    std::printf("%-28s %10s %8s %9s %9s %9s %7s %5s %7s %5s\n", "file", "GIF bytes", "Mpx", "tamsel", "giflib",
                "wuffs", "/giflib", "", "/wuffs", "");
    std::printf("%-28s %10s %8s %9s %9s %9s\n", "", "", "", "Mpx/s", "Mpx/s", "Mpx/s");
    for (const BenchFile& file : bench_files) {
        // 0 where a peer was not measured: skipped, or left out by --benchmark_filter.
        double seconds[PEERS] = {};
        for (int peer = 0; peer < PEERS; ++peer) {
            const auto found = results.median_seconds.find(benchmark_name(file, static_cast<Peer>(peer)));
            if (found != results.median_seconds.end()) seconds[peer] = found->second;
        }
        if (seconds[TAMSEL] == 0) {
            std::printf("%-28s not measured\n", file.label.c_str());
            continue;
        }
        const double megapixels = static_cast<double>(file.pixels.size()) / 1e6;
        std::printf("%-28s %10zu %8.2f", file.label.c_str(), file.bytes, megapixels);
        for (const double peer_seconds : seconds)
            if (peer_seconds != 0) std::printf(" %9.0f", megapixels / peer_seconds);
            else std::printf(" %9s", "-");
        if (seconds[GIFLIB] != 0) {
            const double over_giflib = seconds[GIFLIB] / seconds[TAMSEL];
            std::printf(" %7.2f %5s", over_giflib, verdict(over_giflib, GIFLIB_TARGET_RATIO, true, all_pass));
        } else {
            std::printf(" %7s %5s", "-", "-");
        }
        if (seconds[WUFFS] != 0) {
            const double over_wuffs = seconds[WUFFS] / seconds[TAMSEL];
            std::printf(" %7.2f %5s\n", over_wuffs, verdict(over_wuffs, WUFFS_TARGET_RATIO, file.real, all_pass));
        } else {
            std::printf(" %7s %5s\n", "-", "-");
        }
    }
    return all_pass;
}

// The fastest repetition, printed beside the median: a shared machine only
// ever slows a run down, so link_order.sh compares builds by it.
double fastest(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

void register_benchmarks(bool with_wuffs) {
    for (const BenchFile& file : bench_files)
        for (int peer = 0; peer < PEERS; ++peer) {
            if (peer == WUFFS && !with_wuffs) continue;
            benchmark::RegisterBenchmark(benchmark_name(file, static_cast<Peer>(peer)).c_str(), decode, &file,
                                         static_cast<Peer>(peer))
                ->Unit(benchmark::kMillisecond)
                ->MinTime(MIN_SECONDS_PER_REPETITION)
                ->Repetitions(REPETITIONS)
                ->ComputeStatistics("min", fastest)
                ->ReportAggregatesOnly(true);
        }
}

}  // namespace

int main(int argc, char** argv) {
    bool setup_ok = true;
    const bool with_wuffs = TAMSEL_BENCH_WUFFS != 0;
    if (!with_wuffs) {
        std::printf("Wuffs peer skipped: no %s when this was built\n", TAMSEL_BENCH_WUFFS_SOURCE);
        setup_ok = !running_in_ci();
    }

    const testkit::TempDir dir;
    for (const Synthetic& synthetic : SYNTHETIC) {
        BenchFile file;
        file.label = synthetic.label;
        file.path = dir.file(file.label + ".gif");
        bench_images::write_gif(file.path, synthetic.kind, synthetic.width, synthetic.height);
        bench_files.push_back(std::move(file));
    }
    if (std::filesystem::is_directory(REAL_GIF_DIR)) {
        for (const char* name : REAL_GIFS) {
            BenchFile file;
            file.label = name;
            file.path = std::string(REAL_GIF_DIR) + "/" + name + ".gif";
            file.real = true;
            bench_files.push_back(std::move(file));
        }
    } else {
        std::printf("Real GIFs skipped: no folder %s\n", REAL_GIF_DIR);
        setup_ok = setup_ok && !running_in_ci();
    }
    for (BenchFile& file : bench_files)
        if (!load_reference(file)) {
            std::printf("%s: gif_decode cannot read %s\n", file.label.c_str(), file.path.c_str());
            return 1;
        }
    register_benchmarks(with_wuffs);

    // Interleave the repetitions of all benchmarks, so a noisy moment on a
    // shared machine does not fall on one side only.
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int arg_count = static_cast<int>(args.size());
    benchmark::Initialize(&arg_count, args.data());
    if (benchmark::ReportUnrecognizedArguments(arg_count, args.data())) return 2;

    MedianCollector results;
    benchmark::RunSpecifiedBenchmarks(&results);
    benchmark::Shutdown();
    const bool targets_met = print_ratio_table(results) && !decoder_failed;
    if (!setup_ok) std::printf("A peer or the real GIFs are missing, and CI=true: failing\n");
    return targets_met && setup_ok ? 0 : 1;
}
