// klx45r-sim: hosts the simulated readers of a KLX45R.ini and serves them to
// every program that connects, until SIGTERM or SIGINT.
#include "Emulator.h"
#include "IniConfig.h"
#include "Listeners.h"
#include "Options.h"
#include "Server.h"
#include "StateFile.h"
#include "TraceWriter.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace {

using namespace klx45r;
using namespace klx45r::sim;

int stopWriteFd = -1;
// What is left of the trace at the end gets this long to be taken.
constexpr int kTraceFinishMs = 1000;

void OnStopSignal(int) {
    const char byte = 1;
    // Nothing more can be done in a signal handler if the pipe is full: a
    // byte is already waiting there.
    [[maybe_unused]] const ssize_t n = write(stopWriteFd, &byte, 1);
}

// The read end of a pipe that becomes readable at SIGTERM or SIGINT.
int StopSignalFd() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        return -1;
    }
    stopWriteFd = fds[1];
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    return fds[0];
}

// Empty when the file named on the command line cannot be read: serving
// another bus than the one asked for would mislead.
std::optional<BusConfig> LoadConfig(const Options& options) {
    if (options.config.empty()) {
        return LoadProgramConfig();
    }
    std::vector<std::string> messages;
    std::optional<BusConfig> config = ReadBusConfigFile(options.config, messages);
    for (const std::string& message : messages) {
        std::fprintf(stderr, "klx45r-sim: %s\n", message.c_str());
    }
    return config;
}

// Keeps the readers' state in the file whenever a call has changed it.
class StateKeeper {
public:
    StateKeeper(Emulator& emulator, std::string path)
        : emulator_(emulator), path_(std::move(path)) {}
    ~StateKeeper() {
        if (lock_ >= 0) {
            close(lock_);
        }
    }
    StateKeeper(const StateKeeper&) = delete;
    StateKeeper& operator=(const StateKeeper&) = delete;

    // False when another emulator keeps its state in the file, or the file
    // is there but unusable: it is never overwritten. configName names the
    // readers that the state's readers stand in for.
    bool Load(const std::string& configName) {
        std::vector<ReaderState> readers;
        std::string error;
        lock_ = LockStateFile(path_, error);
        if (lock_ < 0) {
            std::fprintf(stderr, "klx45r-sim: %s\n", error.c_str());
            return false;
        }
        switch (LoadStateFile(path_, readers, error)) {
        case LoadResult::Missing:
            break;
        case LoadResult::Damaged:
            std::fprintf(stderr, "klx45r-sim: %s; move it away to start afresh\n", error.c_str());
            return false;
        case LoadResult::Loaded:
            emulator_.Restore(readers);
            std::fprintf(stderr,
                         "klx45r-sim: the %zu readers kept in %s are served; the readers of %s "
                         "are not served (move the state file away to serve them)\n",
                         emulator_.Readers().size(), path_.c_str(), configName.c_str());
            break;
        }
        saved_ = StateText(emulator_.Readers());
        return true;
    }

    void Save() {
        std::string text = StateText(emulator_.Readers());
        if (text == saved_) {
            return;
        }
        std::string error;
        if (WriteFileAtomically(path_, text, error)) {
            saved_ = std::move(text);
        } else if (error != failed_) {
            std::fprintf(stderr, "klx45r-sim: the state is not kept: %s\n", error.c_str());
        }
        failed_ = error;
    }

private:
    Emulator& emulator_;
    std::string path_;
    std::string saved_;
    std::string failed_;
    int lock_ = -1;
};

int Serve(const Options& options) {
    const std::optional<BusConfig> config = LoadConfig(options);
    if (!config) {
        return 1;
    }
    Emulator emulator(*config);
    StateKeeper state(emulator, options.stateFile);
    if (!options.stateFile.empty() &&
        !state.Load(options.config.empty() ? "the configuration" : options.config)) {
        return 1;
    }
    std::vector<Listener> listeners = InheritedListeners();
    std::string error;
    if (listeners.empty() || !options.socketPath.empty()) {
        const std::string path = SocketPathFor(options, error);
        Listener listener;
        if (path.empty() || !ListenUnix(path, listener, error)) {
            std::fprintf(stderr, "klx45r-sim: %s\n", error.c_str());
            return 1;
        }
        listeners.push_back(listener);
    }
    if (options.tcpPort) {
        Listener listener;
        if (!ListenLoopback(*options.tcpPort, listener, error)) {
            std::fprintf(stderr, "klx45r-sim: %s\n", error.c_str());
            for (const Listener& other : listeners) {
                CloseListener(other);
            }
            return 1;
        }
        listeners.push_back(listener);
    }
    const int stopFd = StopSignalFd();
    std::string where;
    for (const Listener& listener : listeners) {
        where += (where.empty() ? "" : ", ") + listener.name;
    }
    std::fprintf(stderr, "klx45r-sim: serving %zu readers on %s\n", emulator.Readers().size(),
                 where.c_str());
    TraceWriter trace(STDOUT_FILENO);
    Server server(emulator, listeners, options.trace ? &trace : nullptr, [&state, &options] {
        if (!options.stateFile.empty()) {
            state.Save();
        }
    });
    server.Run(stopFd);
    trace.Finish(kTraceFinishMs);
    for (const Listener& listener : listeners) {
        CloseListener(listener);
    }
    std::fprintf(stderr, "klx45r-sim: stopped\n");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // One line at a time, also into the journal or a pipe.
    setvbuf(stderr, nullptr, _IOLBF, 0);
    std::string error;
    const auto options = ParseOptions(argc, argv, error);
    if (!options) {
        std::fprintf(stderr, "klx45r-sim: %s\n%s", error.c_str(), UsageText());
        return 2;
    }
    if (options->help) {
        std::fputs(UsageText(), stdout);
        return 0;
    }
    if (options->version) {
        std::printf("klx45r-sim %s\n", KLX_VERSION);
        return 0;
    }
    return Serve(*options);
}
