// A klx45r-sim of a test's own, in a temporary folder, and the lines it
// prints (its log and its trace), collected as they come.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace klx45r_tests {

class EmulatorProcess {
public:
    // Generous: the machine may be loaded.
    static constexpr std::chrono::seconds kWait{60};

    // Starts klx45r-sim with the arguments and waits for its "serving" line;
    // Running() tells whether it came.
    explicit EmulatorProcess(const std::vector<std::string>& args);
    ~EmulatorProcess();
    EmulatorProcess(const EmulatorProcess&) = delete;
    EmulatorProcess& operator=(const EmulatorProcess&) = delete;

    bool Running() const { return running_; }
    pid_t Pid() const { return pid_; }
    // Sends the signal and waits for the end; the exit status as waitpid gives it.
    int Stop(int signal);

    // Waits until count lines containing text have come; false at kWait.
    bool WaitForLines(const std::string& text, std::size_t count = 1);
    std::vector<std::string> Lines();
    std::size_t Count(const std::string& text);
    // The line that contains text, or empty.
    std::string LineWith(const std::string& text);

private:
    void Collect(int fd);
    std::size_t CountLocked(const std::string& text) const;

    pid_t pid_ = -1;
    bool running_ = false;
    std::thread collector_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> lines_;
    bool ended_ = false;
};

// A temporary folder, removed with everything in it.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    const std::string& Path() const { return path_; }
    std::string Write(const std::string& name, const std::string& text) const;

private:
    std::string path_;
};

} // namespace klx45r_tests
