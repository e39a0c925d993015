// SPDX-License-Identifier: MIT
// The driver in this process, with its console captured.
#include "testkit/driver_run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "driver/driver.h"
#include "eps/eps.h"
#include "gif/gif.h"
#include "testkit/stdout_capture.h"
#include "testkit/work_files.h"

namespace testkit {

namespace {

// Descriptor 0 read from a file while it lives.
class InputFrom {
public:
    // An empty path leaves saved_ at -1, which tells the destructor that descriptor 0 was never
    // replaced.
    explicit InputFrom(const std::string& path) {
        if (path.empty()) return;
        saved_ = ::dup(0);
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (saved_ < 0 || fd < 0) std::abort();
        ::dup2(fd, 0);
        ::close(fd);
    }
    ~InputFrom() {
        if (saved_ < 0) return;
        ::dup2(saved_, 0);
        ::close(saved_);
    }
    InputFrom(const InputFrom&) = delete;
    InputFrom& operator=(const InputFrom&) = delete;

private:
    int saved_ = -1;
};

// The working directory changed while it lives.
class InDirectory {
public:
    // The old directory is held as an open descriptor, not as a path, so fchdir finds it again
    // even if it was renamed meanwhile.
    explicit InDirectory(const std::string& path) : saved_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
        if (saved_ < 0 || ::chdir(path.c_str()) != 0) std::abort();
    }
    ~InDirectory() {
        if (::fchdir(saved_) != 0) std::abort();
        ::close(saved_);
    }
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

private:
    int saved_;
};

}  // namespace

RunResult run_driver(const std::vector<std::string>& args, const std::string& cwd, const std::string& input_path) {
    // One directory serves every run in the process, so each run captures into the same two file
    // names and runs must not overlap.
    static const TempDir capture_dir;
    gif_reset();
    eps_reset();
    driver_reset();
    std::vector<const char*> argv = {"tamsel"};
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    argv.push_back(nullptr);

    RunResult result;
    result.signal = 0;
    // The directory changes before the input is opened, so a relative input_path is looked up in
    // cwd.
    const InDirectory in_directory(cwd);
    const InputFrom input(input_path);
    StdoutCapture output(capture_dir.file("output"), 1);
    StdoutCapture errors(capture_dir.file("errors"), 2);
    // The count leaves out the closing null: two args make four entries and an argc of 3.
    result.exit_status = driver_main(static_cast<int>(argv.size() - 1), argv.data());
    result.errors = errors.finish();
    result.output = output.finish();
    return result;
}

const ProgramText& driver_program_text() {
    // The first call makes two runs of its own, and their resets replace the writer's and
    // decoder's state from an earlier run_driver. Later calls only return the kept text.
    static const ProgramText text = [] {
        const TempDir dir;
        return program_text_from(run_driver({}, dir.path()).output, run_driver({"no-such-file"}, dir.path()).output);
    }();
    return text;
}

}  // namespace testkit
