// SPDX-License-Identifier: MIT
// Whole-file reads and writes, and private scratch directories.
#include "testkit/work_files.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace robust {

bool write_bytes(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

std::string read_bytes(const std::string& path) {
    std::string text;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return text;
    char chunk[1 << 16];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, got);
    std::fclose(f);
    return text;
}

std::string make_work_dir() {
    const char* base = std::getenv("TMPDIR");
    std::string root = base != nullptr && *base != '\0' ? base
                       : access("/dev/shm", W_OK) == 0 ? "/dev/shm"
                                                       : "/tmp";
    std::string pattern = root + "/tamsel-robust-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    return pattern;
}

void remove_work_dir(const std::string& dir, const std::vector<std::string>& files) {
    for (const auto& f : files) ::unlink((dir + "/" + f).c_str());
    ::rmdir(dir.c_str());
}

}  // namespace robust
