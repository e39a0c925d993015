// SPDX-License-Identifier: MIT
// Files for in-process runs: writing inputs, reading outputs back, and
// private scratch directories.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace robust {

bool write_bytes(const std::string& path, const uint8_t* data, size_t size);
// The whole file; empty when it cannot be opened.
std::string read_bytes(const std::string& path);

// A private directory for one process: under TMPDIR, else /dev/shm (no disk
// traffic while fuzzing), else /tmp. Removed by remove_work_dir().
std::string make_work_dir();
// Removes the named files in dir, then dir itself.
void remove_work_dir(const std::string& dir, const std::vector<std::string>& files);

}  // namespace robust
