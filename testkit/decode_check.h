// The decoder run on its own with recording handlers, every call checked
// against the contract in gif.h.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "gif/gif.h"

namespace robust {

// The only text on_error may pass.
inline constexpr std::string_view data_error_message = "Error reading data";

struct DecodeOutcome {
    GifResult result = GIF_OK;
    uint32_t palettes = 0, starts = 0, lines = 0, ends = 0, errors = 0;
    // FNV-1a over every call and what it saw (tables, descriptors, rows,
    // pixels): the same file must always give the same calls.
    uint64_t digest = 0xcbf29ce484222325ull;
    std::string problem;  // empty: a documented outcome
};

// Decodes the file with recording handlers and an on_error that returns.
DecodeOutcome check_decode(const std::string& path);

}  // namespace robust
