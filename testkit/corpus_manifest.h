// SPDX-License-Identifier: MIT
// The shared GIF corpus's MANIFEST.tsv: the one reader of it.
#pragma once

#include <string>
#include <vector>

namespace corpus_manifest {

struct Entry {
    std::string path;  // relative to test_env::corpus_dir()
    std::string kind;  // "valid", "corrupt", "truncated", ...
};

// The files the manifest lists, in its order; none when it is missing.
std::vector<Entry> entries();

}  // namespace corpus_manifest
