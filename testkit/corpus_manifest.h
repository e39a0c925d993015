// SPDX-License-Identifier: MIT
// The shared GIF corpus's MANIFEST.tsv: the one reader of it.
#pragma once

#include <string>
#include <vector>

namespace testkit {

struct CorpusEntry {
    std::string path;  // relative to corpus_dir()
    std::string kind;  // "valid", "corrupt", "truncated", ...
};

// The files the manifest lists, in its order; none when it is missing.
std::vector<CorpusEntry> corpus_entries();

}  // namespace testkit
