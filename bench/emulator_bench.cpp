// One reader call over the connection to klx45r-sim (Unix socket and
// loopback TCP) against a bare round trip of a request-sized message between
// two processes over a Unix socket, in the same run (goal: the call takes at
// most 1.5 times the bare round trip), the same call on the bus in the
// process, and the load of 20 client processes calling at once (calls
// answered per second). The emulator is started by the benchmark on a
// socket of its own.
#include "Klx45Dll.h"
#include "Klx45Test.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kLoadClients = 20;
constexpr int kLoadCalls = 10000;
// A GetTagMemTime request and its answer on the wire, header and CRC included.
constexpr std::size_t kRequestBytes = 26;
constexpr std::size_t kAnswerBytes = 26;

struct Emulator {
    pid_t pid = -1;
    std::string folder;
    std::string socket;
    std::string loopback; // 127.0.0.1:PORT
};

Emulator theEmulator;

// Starts the emulator and reads its log until it serves; empty pid on failure.
Emulator StartEmulator() {
    Emulator emulator;
    char pattern[] = "/tmp/klx45r-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        return emulator;
    }
    emulator.folder = pattern;
    emulator.socket = emulator.folder + "/sim.sock";
    const std::string config = emulator.folder + "/KLX45R.ini";
    std::ofstream(config) << "[bus]\ntimeout_ms = 20000\ntraffic_interval_s = 0\n";
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        return emulator;
    }
    emulator.pid = fork();
    if (emulator.pid == 0) {
        dup2(fds[1], STDERR_FILENO);
        execl(KLX_SIM_PATH, KLX_SIM_PATH, "--config", config.c_str(), "--socket",
              emulator.socket.c_str(), "--tcp", "0", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    // The first line says where it serves; the rest of the log is not read,
    // so it goes nowhere once this end is closed.
    std::string line;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') {
        line += c;
    }
    close(fds[0]);
    const auto at = line.find("127.0.0.1:");
    if (line.find("serving") == std::string::npos || at == std::string::npos) {
        std::fprintf(stderr, "the emulator did not start: %s\n", line.c_str());
        emulator.pid = -1;
        return emulator;
    }
    emulator.loopback = line.substr(at);
    return emulator;
}

void StopEmulator(Emulator& emulator) {
    if (emulator.pid > 0) {
        kill(emulator.pid, SIGTERM);
        waitpid(emulator.pid, nullptr, 0);
    }
    if (!emulator.folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(emulator.folder, ignored);
    }
}

// Starts the library on the bus in the process (empty) or the emulator.
bool StartOn(const std::string& emulator) {
    DllStop();
    if (emulator.empty()) {
        unsetenv("KLX45R_EMULATOR");
    } else {
        setenv("KLX45R_EMULATOR", emulator.c_str(), 1);
    }
    return DllStart(0) == dsOK;
}

void CallLoop(benchmark::State& state, const std::string& emulator) {
    if (!StartOn(emulator)) {
        state.SkipWithError("the library did not start");
        return;
    }
    std::uint16_t memTime = 0;
    for (auto _ : state) {
        if (GetTagMemTime(1, 1, &memTime) != dsOK) {
            state.SkipWithError("a call failed");
            break;
        }
        benchmark::DoNotOptimize(memTime);
    }
}

void BM_Call_InProcess(benchmark::State& state) {
    CallLoop(state, std::string());
}

void BM_Call_UnixSocket(benchmark::State& state) {
    CallLoop(state, theEmulator.socket);
}

void BM_Call_Loopback(benchmark::State& state) {
    CallLoop(state, theEmulator.loopback);
}

// Reads exactly size bytes; false at the end of the stream.
bool ReadAll(int fd, char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = read(fd, data, size);
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The floor for a call over the socket: a process that answers each
// request-sized message with an answer-sized one, and nothing else.
void BM_RoundTrip_BareUnixSocket(benchmark::State& state) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
        state.SkipWithError("no socket pair");
        return;
    }
    const pid_t echo = fork();
    if (echo == 0) {
        close(fds[0]);
        char request[kRequestBytes];
        const char answer[kAnswerBytes] = {};
        while (ReadAll(fds[1], request, sizeof request) &&
               write(fds[1], answer, sizeof answer) == static_cast<ssize_t>(sizeof answer)) {
        }
        _exit(0);
    }
    close(fds[1]);
    const char request[kRequestBytes] = {};
    char answer[kAnswerBytes];
    for (auto _ : state) {
        if (write(fds[0], request, sizeof request) != static_cast<ssize_t>(sizeof request) ||
            !ReadAll(fds[0], answer, sizeof answer)) {
            state.SkipWithError("the echo process is gone");
            break;
        }
    }
    close(fds[0]);
    waitpid(echo, nullptr, 0);
}

// 20 processes of 10,000 calls each at once; the time is the wall time of
// the whole load, the counter the calls answered per second.
void BM_Load_TwentyClients(benchmark::State& state) {
    DllStop();
    setenv("KLX45R_EMULATOR", theEmulator.socket.c_str(), 1);
    int failedClients = 0;
    for (auto _ : state) {
        std::vector<pid_t> children;
        for (int c = 0; c < kLoadClients; ++c) {
            const pid_t pid = fork();
            if (pid == 0) {
                std::uint16_t memTime = 0;
                bool ok = DllStart(0) == dsOK;
                for (int i = 0; ok && i < kLoadCalls; ++i) {
                    ok = GetTagMemTime(1, 1, &memTime) == dsOK;
                }
                _exit(ok ? 0 : 1);
            }
            children.push_back(pid);
        }
        for (pid_t pid : children) {
            int status = 0;
            waitpid(pid, &status, 0);
            failedClients += WIFEXITED(status) && WEXITSTATUS(status) == 0 ? 0 : 1;
        }
    }
    if (failedClients > 0) {
        state.SkipWithError("a client had a call fail");
    }
    state.counters["calls_per_s"] = benchmark::Counter(
        static_cast<double>(kLoadClients) * kLoadCalls * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}

// The two of the goal are compared by their medians: a shared machine makes
// single runs of a few microseconds swing by half.
constexpr int kRepetitions = 5;
BENCHMARK(BM_RoundTrip_BareUnixSocket)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_Call_InProcess);
BENCHMARK(BM_Call_UnixSocket)->Repetitions(kRepetitions)->ReportAggregatesOnly(true);
BENCHMARK(BM_Call_Loopback);
BENCHMARK(BM_Load_TwentyClients)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

class TimesReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if ((median || run.run_type == Run::RT_Iteration) && !run.error_occurred) {
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
    }
    std::map<std::string, double> times; // ns per call, the median where repeated
};

} // namespace

int main(int argc, char** argv) {
    klx45r::test::ResetToDefaults();
    klx45r::test::SetTrafficInterval(0);
    theEmulator = StartEmulator();
    if (theEmulator.pid <= 0) {
        StopEmulator(theEmulator);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        StopEmulator(theEmulator);
        return 1;
    }
    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    DllStop();
    StopEmulator(theEmulator);

    const auto bare = reporter.times.find("BM_RoundTrip_BareUnixSocket");
    const auto overSocket = reporter.times.find("BM_Call_UnixSocket");
    if (bare == reporter.times.end() || overSocket == reporter.times.end()) {
        return 0;
    }
    const double ratio = overSocket->second / bare->second;
    std::printf(
        "\nBM_Call_UnixSocket / BM_RoundTrip_BareUnixSocket (medians) = %.2f  (goal <= 1.5: "
        "%s)\n",
        ratio, ratio <= 1.5 ? "met" : "MISSED");
    return ratio <= 1.5 ? 0 : 1;
}
