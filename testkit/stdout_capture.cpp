// SPDX-License-Identifier: MIT
// Standard output redirected to a file and read back.
#include "testkit/stdout_capture.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "testkit/work_files.h"

namespace testkit {

// Points a descriptor at a file with dup2 and keeps a duplicate of the old target, which finish or
// the destructor puts back, whichever comes first.
const std::string& console_capture_path() {
    static const TempDir dir;
    static const std::string path = dir.file("console.txt");
    return path;
}

StdoutCapture::StdoutCapture(std::string path, int descriptor) : path_(std::move(path)), descriptor_(descriptor) {
    // Text still buffered in stdio belongs to the old target; unflushed, it would land in the
    // file.
    std::fflush(nullptr);
    saved_ = ::dup(descriptor_);
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (saved_ < 0 || fd < 0) std::abort();
    ::dup2(fd, descriptor_);
    ::close(fd);
}

StdoutCapture::~StdoutCapture() { restore(); }

std::string StdoutCapture::finish() {
    restore();
    return read_file(path_);
}

void StdoutCapture::restore() {
    // saved_ is -1 once restored, so the destructor does nothing after finish.
    if (saved_ < 0) return;
    std::fflush(nullptr);
    ::dup2(saved_, descriptor_);
    ::close(saved_);
    saved_ = -1;
}

}  // namespace testkit
