// One poll of the sensor window against a bare library call: the work of an
// idle call outside its pauses (the library call, the status bar with its
// message processing, the four labels) against GetInputsState alone
// (goal: at most 2 times). The ratio is printed after the run.
#include "Forms.h"
#include "Klx45Test.h"
#include "Main.h"
#include "Program.h"
#include "ProgramPath.h"
#include "Sensors.h"
#include "Settings.h"
#include "Sleep.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

void BM_GetInputsState_Bare(benchmark::State& state) {
    std::uint16_t inputs = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(GetInputsState(AppSettings.Rs485Addr, &inputs));
        benchmark::DoNotOptimize(inputs);
    }
}

// Each iteration is one idle call, timed from its start to its first pause.
void BM_SensorsPoll(benchmark::State& state) {
    Clock::time_point start;
    Clock::time_point firstPause;
    bool paused = false;
    platform::SetSleepFunction([&](unsigned) {
        if (!paused)
            firstPause = Clock::now();
        paused = true;
    });
    frmSensors->show();
    const platform::TIdleEvent poll = platform::Application()->OnIdle();
    for (auto _ : state) {
        bool done = true;
        paused = false;
        start = Clock::now();
        poll(platform::Application(), done);
        state.SetIterationTime(std::chrono::duration<double>(firstPause - start).count());
    }
    if (!frmSensors->TestOK)
        state.SkipWithError("the reader did not answer");
    frmSensors->hide();
    platform::SetSleepFunction(nullptr);
}

BENCHMARK(BM_GetInputsState_Bare);
BENCHMARK(BM_SensorsPoll)->UseManualTime();

// Keeps the real time per iteration (ns) of each benchmark.
class TTimesReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::TApplication application;
    QTemporaryDir dir;
    platform::SetProgramFilePath(dir.filePath(QStringLiteral("klx45r-setup")));
    klx45r::test::ResetToDefaults();
    klx45r::test::SetTimeout(0);
    klx45r::test::SetTrafficInterval(0);
    CreateProgramWindows();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TTimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    DestroyProgramWindows();
    platform::SetProgramFilePath(QString());

    const auto poll = reporter.times.find("BM_SensorsPoll");
    const auto bare = reporter.times.find("BM_GetInputsState_Bare");
    if (poll == reporter.times.end() || bare == reporter.times.end())
        return 0;
    const double ratio = poll->second / bare->second;
    std::printf("\nBM_SensorsPoll / BM_GetInputsState_Bare = %.3f  (goal <= 2: %s)\n", ratio,
                ratio <= 2 ? "met" : "MISSED");
    return ratio <= 2 ? 0 : 1;
}
