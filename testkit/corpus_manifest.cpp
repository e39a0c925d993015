// SPDX-License-Identifier: MIT
// Reading the corpus manifest: a header line of column names, then a line
// of tab-separated fields per file.
#include "testkit/corpus_manifest.h"

#include <fstream>
#include <sstream>

#include "testkit/test_env.h"

namespace testkit {

namespace {

std::vector<std::string> fields_of(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream row(line);
    std::string field;
    while (std::getline(row, field, '\t')) fields.push_back(field);
    return fields;
}

}  // namespace

std::vector<CorpusEntry> corpus_entries() {
    std::ifstream manifest(corpus_dir() + "/MANIFEST.tsv");
    std::string line;
    std::getline(manifest, line);
    const std::vector<std::string> columns = fields_of(line);
    size_t kind_column = 0;
    while (kind_column < columns.size() && columns[kind_column] != "kind") ++kind_column;
    std::vector<CorpusEntry> out;
    while (std::getline(manifest, line)) {
        if (line.empty()) continue;
        const std::vector<std::string> fields = fields_of(line);
        out.push_back({fields[0], kind_column < fields.size() ? fields[kind_column] : std::string()});
    }
    return out;
}

}  // namespace testkit
