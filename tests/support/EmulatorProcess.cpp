/*
 * Runs the simulator as a child process and gathers its output in lines that a test can wait for,
 * count or search. A collector thread reads the pipe and appends to lines_ under mutex_, waking
 * waiters through changed_; readers on the test's side take the same mutex. Stop ends the child
 * first and then joins the thread. A separate class provides a temporary folder that is removed
 * with its object.
 */
#include "EmulatorProcess.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

namespace klx45r_tests {

EmulatorProcess::EmulatorProcess(const std::vector<std::string>& args) {
    int fds[2];
    // Close-on-exec keeps the pipe's own descriptors out of the simulator; the copies made by dup2
    // lack the flag and stay open.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return;
    }
    // Built before fork, so the child needs no memory allocation between fork and execv.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(KLX_SIM_PATH));
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit leaves out the exit handlers and buffers copied
        // from the test program.
        _exit(127);
    }
    // While the parent held this end open, read would never report the end of the output.
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        return;
    }
    collector_ = std::thread([this, fd = fds[0]] { Collect(fd); });
    // Also returns early, with false, when the child ends before it prints this line.
    running_ = WaitForLines("klx45r-sim: serving");
}

EmulatorProcess::~EmulatorProcess() {
    Stop(SIGKILL);
}

void EmulatorProcess::Collect(int fd) {
    std::string pending;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            break;
        }
        pending.append(buffer, static_cast<std::size_t>(n));
        std::vector<std::string> whole;
        std::size_t start = 0;
        // A read can end in the middle of a line: "a\nb\nc" gives "a" and "b", and "c" stays
        // pending for the next read.
        for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos;
             start = end + 1) {
            whole.push_back(pending.substr(start, end - start));
        }
        pending.erase(0, start);
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.insert(lines_.end(), whole.begin(), whole.end());
        changed_.notify_all();
    }
    close(fd);
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = true;
    changed_.notify_all();
}

// Returns the raw status from waitpid, not an exit code. A second call finds pid_ reset and
// returns -1, so the destructor may follow an explicit Stop.
int EmulatorProcess::Stop(int signal) {
    if (pid_ <= 0) {
        return -1;
    }
    kill(pid_, signal);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    running_ = false;
    if (collector_.joinable()) {
        collector_.join();
    }
    return status;
}

// The caller must hold mutex_. A line that holds the text twice counts once.
std::size_t EmulatorProcess::CountLocked(const std::string& text) const {
    std::size_t found = 0;
    for (const std::string& line : lines_) {
        found += line.find(text) != std::string::npos ? 1 : 0;
    }
    return found;
}

bool EmulatorProcess::WaitForLines(const std::string& text, std::size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait_for(lock, kWait, [&] { return ended_ || CountLocked(text) >= count; });
    return CountLocked(text) >= count;
}

std::vector<std::string> EmulatorProcess::Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
}

std::size_t EmulatorProcess::Count(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    return CountLocked(text);
}

std::string EmulatorProcess::LineWith(const std::string& text) {
    for (const std::string& line : Lines()) {
        if (line.find(text) != std::string::npos) {
            return line;
        }
    }
    return std::string();
}

TempFolder::TempFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern =
        std::string(base != nullptr && base[0] == '/' ? base : "/tmp") + "/klx45r-emu-XXXXXX";
    // mkdtemp writes the final name into pattern. On failure path_ stays empty, and the destructor
    // removes nothing.
    if (mkdtemp(pattern.data()) != nullptr) {
        path_ = pattern;
    }
}

TempFolder::~TempFolder() {
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
}

std::string TempFolder::Write(const std::string& name, const std::string& text) const {
    const std::string path = path_ + "/" + name;
    // The unnamed stream closes at the end of this statement, so the text is written out before
    // the path is returned.
    std::ofstream(path) << text;
    return path;
}

} // namespace klx45r_tests
