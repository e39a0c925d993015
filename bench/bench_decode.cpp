// Decoder throughput: gif_decode against giflib's DGifSlurp on the same
// three files, side by side in one run. Both end with every pixel in
// memory: our line handler copies each line into a full raster, as the EPS
// writer's does, and DGifSlurp fills its own.

#include <benchmark/benchmark.h>
#include <unistd.h>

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

namespace {

// Our decoder must be at least this many times as fast as giflib.
constexpr double DECODE_TARGET_RATIO = 1.3;
constexpr int REPETITIONS = 7;

struct BenchFile {
    const char* label;
    bench_images::Kind kind;
    uint16_t width, height;
    std::string path;
    size_t bytes = 0;
};

std::vector<BenchFile> bench_files = {
    {"photo_2048x2048", bench_images::Kind::photo, 2048, 2048, {}},
    {"flat_2048x2048", bench_images::Kind::flat, 2048, 2048, {}},
    {"interlaced_4000x3000", bench_images::Kind::interlaced, 4000, 3000, {}},
};

std::vector<uint8_t> raster;

void copy_line_to_raster() {
    std::memcpy(raster.data() + static_cast<size_t>(gif_image.row) * gif_image.width, gif_image.line,
                gif_image.width);
}

void set_rates(benchmark::State& state, const BenchFile& file) {
    const auto runs = static_cast<int64_t>(state.iterations());
    state.SetBytesProcessed(runs * static_cast<int64_t>(file.bytes));
    state.SetItemsProcessed(runs * file.width * file.height);
}

void decode_ours(benchmark::State& state, const BenchFile* file) {
    raster.assign(static_cast<size_t>(file->width) * file->height, 0);
    gif_set_line_handler(copy_line_to_raster);
    for (auto _ : state) {
        if (gif_decode(file->path.c_str()) != GIF_OK) state.SkipWithError("gif_decode failed");
        benchmark::DoNotOptimize(raster.data());
        benchmark::ClobberMemory();
    }
    set_rates(state, *file);
}

void decode_giflib(benchmark::State& state, const BenchFile* file) {
    for (auto _ : state) {
        const uint8_t* pixels = giflib_slurp(file->path.c_str());
        if (pixels == nullptr) {
            state.SkipWithError("giflib could not read the file");
            break;
        }
        benchmark::DoNotOptimize(pixels);
    }
    set_rates(state, *file);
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

bool print_ratio_table(const MedianCollector& results) {
    bool all_pass = true;
    std::printf("\nDecoder throughput, medians of %d runs (target: tamsel >= %.1f x giflib)\n", REPETITIONS,
                DECODE_TARGET_RATIO);
    std::printf("%-22s %12s %12s %14s %14s %7s  %s\n", "file", "GIF bytes", "pixels", "tamsel Mpx/s",
                "giflib Mpx/s", "ratio", "result");
    for (const BenchFile& file : bench_files) {
        const auto ours = results.median_seconds.find(std::string("decode/") + file.label + "/tamsel");
        const auto theirs = results.median_seconds.find(std::string("decode/") + file.label + "/giflib");
        if (ours == results.median_seconds.end() || theirs == results.median_seconds.end()) continue;
        const double megapixels = file.width * static_cast<double>(file.height) / 1e6;
        const double ratio = theirs->second / ours->second;
        const bool pass = ratio >= DECODE_TARGET_RATIO;
        all_pass = all_pass && pass;
        std::printf("%-22s %12zu %12.0f %14.1f %14.1f %7.2f  %s\n", file.label, file.bytes, megapixels * 1e6,
                    megapixels / ours->second, megapixels / theirs->second, ratio, pass ? "PASS" : "FAIL");
    }
    return all_pass;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("tamsel-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    for (BenchFile& file : bench_files) {
        file.path = (dir / (std::string(file.label) + ".gif")).string();
        bench_images::write_gif(file.path, file.kind, file.width, file.height);
        file.bytes = std::filesystem::file_size(file.path);
        benchmark::RegisterBenchmark((std::string("decode/") + file.label + "/tamsel").c_str(), decode_ours, &file)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(REPETITIONS)
            ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark((std::string("decode/") + file.label + "/giflib").c_str(), decode_giflib, &file)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(REPETITIONS)
            ->ReportAggregatesOnly(true);
    }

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
    print_ratio_table(results);
    std::filesystem::remove_all(dir);
    return 0;
}
