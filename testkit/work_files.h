// SPDX-License-Identifier: MIT
// Whole files read and written, and private scratch folders: the one home
// of both for the tests, the fuzz harnesses, the benchmarks and the case
// generators.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace testkit {

// The whole file; empty when it cannot be opened.
std::string read_file(const std::string& path);

// The whole file written; throws std::runtime_error when it cannot be.
void write_file(const std::string& path, std::string_view bytes);
void write_file(const std::string& path, const std::vector<uint8_t>& bytes);
void write_file(const std::string& path, const uint8_t* data, size_t size);

bool file_exists(const std::string& path);

// A fresh private folder under TMPDIR, else /tmp, removed with its
// contents when the object goes away. Not in memory (/dev/shm): some tests
// leave drawings of a gigabyte or more there while they run.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

}  // namespace testkit
