// SPDX-License-Identifier: MIT
// Writes one benchmark GIF: make_bench_gif KIND WIDTH HEIGHT PATH
// KIND is photo, flat or interlaced.

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "bench_images.h"

int main(int argc, char** argv) {
    bench_images::Kind kind;
    // The argument count is tested first because it guards argv[1]; kind has no value until
    // kind_from_name succeeds.
    if (argc != 5 || !bench_images::kind_from_name(argv[1], kind)) {
        std::fprintf(stderr, "usage: make_bench_gif photo|flat|interlaced WIDTH HEIGHT PATH\n");
        return 2;
    }
    // strtol gives 0 for text without leading digits, which the range check below refuses, and it
    // stops at the first other character, so "12x" counts as 12.
    const long width = std::strtol(argv[2], nullptr, 10);
    const long height = std::strtol(argv[3], nullptr, 10);
    // The upper bound is the largest uint16_t, so the casts below keep the value.
    if (width < 1 || width > 65535 || height < 1 || height > 65535) {
        std::fprintf(stderr, "make_bench_gif: WIDTH and HEIGHT must be 1..65535\n");
        return 2;
    }
    try {
        bench_images::write_gif(argv[4], kind, static_cast<uint16_t>(width), static_cast<uint16_t>(height));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_bench_gif: %s\n", e.what());
        return 1;
    }
    return 0;
}
