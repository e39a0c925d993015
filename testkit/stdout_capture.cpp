// SPDX-License-Identifier: MIT
// Standard output redirected to a file and read back.
#include "testkit/stdout_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "testkit/work_files.h"

namespace robust {

namespace {

std::string capture_dir;
std::string capture_path;

void remove_capture_file() {
    ::unlink(capture_path.c_str());
    ::rmdir(capture_dir.c_str());
}

}  // namespace

const std::string& console_capture_path() {
    if (capture_path.empty()) {
        capture_dir = make_work_dir();
        capture_path = capture_dir + "/console.txt";
        std::atexit(remove_capture_file);
    }
    return capture_path;
}

StdoutCapture::StdoutCapture(std::string path) : path_(std::move(path)) {
    std::fflush(stdout);
    saved_ = ::dup(1);
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (saved_ < 0 || fd < 0) std::abort();
    ::dup2(fd, 1);
    ::close(fd);
}

StdoutCapture::~StdoutCapture() { restore(); }

std::string StdoutCapture::finish() {
    restore();
    return read_bytes(path_);
}

void StdoutCapture::restore() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    ::dup2(saved_, 1);
    ::close(saved_);
    saved_ = -1;
}

}  // namespace robust
