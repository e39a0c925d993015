// SPDX-License-Identifier: MIT
// Whole-file reads and writes, and private scratch folders.
#include "testkit/work_files.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace testkit {

std::string read_file(const std::string& path) {
    std::string text;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    // An unopenable file and an empty one look the same to the caller; use file_exists to tell
    // them apart.
    if (f == nullptr) return text;
    char chunk[1 << 16];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, got);
    std::fclose(f);
    return text;
}

void write_file(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) throw std::runtime_error("cannot create " + path);
    const bool written = std::fwrite(data, 1, size, f) == size;
    // fclose comes first in the test so that the file is closed even after a short write. Its
    // result counts too, because buffered bytes may fail only then, as on a full disk.
    if (std::fclose(f) != 0 || !written) throw std::runtime_error("cannot write " + path);
}

void write_file(const std::string& path, std::string_view bytes) {
    write_file(path, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

void write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    write_file(path, bytes.data(), bytes.size());
}

bool file_exists(const std::string& path) { return std::filesystem::exists(path); }

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset; otherwise the folder would be made directly under /.
    const std::string root = base != nullptr && *base != '\0' ? base : "/tmp";
    std::string pattern = root + "/tamsel-test-XXXXXX";
    // mkdtemp replaces the six X's in place, so pattern holds the real name afterwards.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a folder under " + root);
    path_ = pattern;
}

TempDir::~TempDir() {
    // With an error code, remove_all reports a failed removal here instead of throwing out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace testkit
