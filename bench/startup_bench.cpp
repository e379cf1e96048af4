// The program's start-up against an empty Qt window of the same size, both
// started offscreen as processes of their own, in turn, in one run:
// wall time from launch to exit and peak resident memory of each.
// Goals: time at most 1.5 times the empty window's, peak memory at most
// 5 MiB above it. The figures are printed after the run.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern char** environ;

namespace {

struct TSample {
    double ms = 0;
    double peakMiB = 0;
};

// Launches `path` and waits for it; false when it did not end with 0.
bool Launch(const char* path, TSample& sample) {
    char* const argv[] = {const_cast<char*>(path), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, path, nullptr, nullptr, argv, environ) != 0)
        return false;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid)
        return false;
    const auto end = std::chrono::steady_clock::now();
    sample.ms = std::chrono::duration<double, std::milli>(end - start).count();
    sample.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::vector<TSample> programRuns, emptyRuns;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// One iteration starts both, in turn; which goes first alternates, so that
// neither always finds the caches warmed by the other.
void BM_Startup_ProgramAndEmptyWindow(benchmark::State& state) {
    bool programFirst = true;
    for (auto _ : state) {
        TSample program, empty;
        const bool ok =
            programFirst ? Launch(KLX_STARTUP_PROGRAM, program) && Launch(KLX_EMPTY_WINDOW, empty)
                         : Launch(KLX_EMPTY_WINDOW, empty) && Launch(KLX_STARTUP_PROGRAM, program);
        if (!ok) {
            state.SkipWithError("a start-up process failed");
            return;
        }
        programFirst = !programFirst;
        programRuns.push_back(program);
        emptyRuns.push_back(empty);
        state.SetIterationTime((program.ms + empty.ms) / 1000.0);
    }
}

BENCHMARK(BM_Startup_ProgramAndEmptyWindow)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->MinTime(3.0);

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (programRuns.empty())
        return 1;
    std::vector<double> pt, et, pm, em;
    for (const TSample& s : programRuns) {
        pt.push_back(s.ms);
        pm.push_back(s.peakMiB);
    }
    for (const TSample& s : emptyRuns) {
        et.push_back(s.ms);
        em.push_back(s.peakMiB);
    }
    const double ratio = Median(pt) / Median(et);
    const double extraMiB = Median(pm) - Median(em);
    const bool timeMet = ratio <= 1.5;
    const bool memoryMet = extraMiB <= 5.0;
    std::printf("\n%zu start-ups of each, medians:\n", programRuns.size());
    std::printf("program      %8.2f ms  %7.2f MiB peak\n", Median(pt), Median(pm));
    std::printf("empty window %8.2f ms  %7.2f MiB peak\n", Median(et), Median(em));
    std::printf("time ratio   %8.3f     (goal <= 1.5: %s)\n", ratio, timeMet ? "met" : "MISSED");
    std::printf("extra memory %8.2f MiB (goal <= 5: %s)\n", extraMiB, memoryMet ? "met" : "MISSED");
    return timeMet && memoryMet ? 0 : 1;
}
