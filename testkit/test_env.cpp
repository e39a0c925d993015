// SPDX-License-Identifier: MIT
// Paths, outside tools and child processes for the tests.
#include "testkit/test_env.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>

namespace testkit {

// Tells where the build's files lie and whether outside tools and the corpus are present, and runs
// programs as child processes. Each run goes through run_process, which forks, collects both
// output pipes in one poll loop until they close, then reaps the child and sorts its status into
// exit code or signal. The other run functions only choose the program, arguments and input for
// it.
std::string binary_path() { return TAMSEL_BINARY; }
std::string source_dir() { return TAMSEL_SOURCE_DIR; }
std::string shared_dir() { return TAMSEL_SHARED_DIR; }
std::string corpus_dir() { return shared_dir() + "/corpus"; }

bool running_in_ci() {
    const char* ci = std::getenv("CI");
    return ci != nullptr && std::string(ci) == "true";
}

bool tool_available(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) return false;
    std::stringstream dirs(path);
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        // An empty PATH entry means the current directory: "/usr/bin::/bin" gives "/usr/bin", ""
        // and "/bin", and the middle one is tried as "./" plus the name.
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + name;
        if (::access(candidate.c_str(), X_OK) == 0) return true;
    }
    return false;
}

std::string debian_package_of(const std::string& tool) {
    struct Provider {
        const char* tool;
        const char* package;
    };
    static const Provider providers[] = {
        {"gs", "ghostscript"},           {"ps2pdf", "ghostscript"},     {"eps2eps", "ghostscript"},
        {"giftopnm", "netpbm"},          {"pngtopnm", "netpbm"},       {"mutool", "mupdf-tools"},          {"tifftopnm", "netpbm"},       {"epstool", "epstool"},
        {"latex", "texlive-latex-base"}, {"dvips", "texlive-latex-base"}, {"pdflatex", "texlive-latex-base"},
        {"repstopdf", "texlive-font-utils"}, {"valgrind", "valgrind"},  {"xargs", "findutils"},
        {"qpdf", "qpdf"}, {"pdftocairo", "poppler-utils"}, {"pdfimages", "poppler-utils"}, {"pdfinfo", "poppler-utils"},
        {"img2pdf", "img2pdf"},
    };
    for (const Provider& p : providers)
        if (tool == p.tool) return p.package;
    return "unknown";
}

bool corpus_available() { return std::filesystem::is_regular_file(corpus_dir() + "/MANIFEST.tsv"); }

namespace {

// Does a single read. On end of file or an error nothing is appended, and run_process takes the
// unchanged size as the end of that stream.
void drain(int fd, std::string& into) {
    char chunk[65536];
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got > 0) into.append(chunk, static_cast<size_t>(got));
}

}  // namespace

RunResult run_process(const std::string& program, const std::vector<std::string>& args,
                      const std::string& cwd, int timeout_seconds, const std::string& input_path) {
    int out_pipe[2], err_pipe[2];
    if (::pipe(out_pipe) != 0 || ::pipe(err_pipe) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out_pipe[1], 1);
        ::dup2(err_pipe[1], 2);
        // Opened before chdir, so a relative input_path counts from the caller's directory, not
        // from cwd. /dev/null gives a program that reads its input an immediate end of file.
        const int in = ::open(input_path.empty() ? "/dev/null" : input_path.c_str(), O_RDONLY);
        if (in < 0) ::_exit(127);
        ::dup2(in, 0);
        ::close(out_pipe[0]);
        ::close(err_pipe[0]);
        if (::chdir(cwd.c_str()) != 0) ::_exit(127);
        std::vector<char*> argv;
        // The array borrows the strings' own buffers, which the child's copy of memory keeps alive
        // until execvp; a null pointer must close it.
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out_pipe[1]);
    ::close(err_pipe[1]);
    RunResult result;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
    int fds_open[2] = {out_pipe[0], err_pipe[0]};
    std::string* sinks[2] = {&result.output, &result.errors};
    bool killed = false;
    // Both pipes are read in turn, since a child blocked on a full pipe would never finish. End of
    // file can arrive only because the parent closed its own write ends above.
    while (fds_open[0] >= 0 || fds_open[1] >= 0) {
        // poll skips a negative descriptor and reports revents 0 for it, so a finished stream
        // needs no special case.
        pollfd fds[2] = {{fds_open[0], POLLIN, 0}, {fds_open[1], POLLIN, 0}};
        // The wait is cut at 200 ms so that the deadline below is still checked while the child is
        // silent.
        if (::poll(fds, 2, 200) > 0) {
            for (int i = 0; i < 2; ++i) {
                if (fds[i].fd < 0 || fds[i].revents == 0) continue;
                const size_t before = sinks[i]->size();
                drain(fds[i].fd, *sinks[i]);
                if (sinks[i]->size() == before) fds_open[i] = -1;  // end of output
            }
        }
        // The child is not reaped until after the loop, so pid still names it here. The loop then
        // goes on reading what is left in the pipes.
        if (!killed && std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            killed = true;
        }
    }
    ::close(out_pipe[0]);
    ::close(err_pipe[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // 127 also stands for a child that could not open its input, enter cwd or start the program.
    // After a signal exit_status keeps its -1.
    if (WIFEXITED(status)) {
        result.exit_status = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

RunResult run_tamsel(const std::vector<std::string>& args, const std::string& cwd, int timeout_seconds) {
    return run_process(binary_path(), args, cwd, timeout_seconds);
}

RunResult run_tamsel_reading(const std::string& input_path, const std::vector<std::string>& args,
                             const std::string& cwd) {
    return run_process(binary_path(), args, cwd, 120, input_path);
}

RunResult run_shell(const std::string& command, const std::string& cwd, int timeout_seconds) {
    return run_process("/bin/sh", {"-c", command}, cwd, timeout_seconds);
}

size_t open_descriptor_count() {
    size_t count = 0;
    // The iterator's own open directory is counted too, so compare two counts with each other.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

}  // namespace testkit
