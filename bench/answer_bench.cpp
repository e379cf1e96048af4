// How late the program answers while a live window polls the simulated
// reader: an event posted to the main thread from another thread at a random
// moment, timed until its handler runs, with the audit, sensor or tag-stack
// window open and with none (the baseline). Counters: p50_ms and p99_ms of
// that latency, and the window's polls per second (audit: AskTransaction
// calls; sensors: GetInputsState calls; tag stack: pairs of GetNumTags calls).
// The goal (p99 at most 5 ms with any window open) is checked after the run.
#include "Audit.h"
#include "Forms.h"
#include "Klx45Test.h"
#include "LookTags.h"
#include "Main.h"
#include "Program.h"
#include "ProgramPath.h"
#include "Sensors.h"

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const QEvent::Type kStamped = static_cast<QEvent::Type>(QEvent::registerEventType());

class TStampedEvent : public QEvent {
public:
    TStampedEvent() : QEvent(kStamped), posted(Clock::now()) {}
    const Clock::time_point posted;
};

// A main-window object that notes how long each event waited and ends the
// wait of the benchmark for it.
class TReceiver : public QObject {
public:
    explicit TReceiver(QObject* parent) : QObject(parent) {}
    QEventLoop* waiting = nullptr;
    double lastMs = 0;

protected:
    bool event(QEvent* e) override {
        if (e->type() != kStamped)
            return QObject::event(e);
        lastMs = std::chrono::duration<double, std::milli>(Clock::now() -
                                                           static_cast<TStampedEvent*>(e)->posted)
                     .count();
        if (waiting != nullptr)
            waiting->quit();
        return true;
    }
};

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[static_cast<std::size_t>(p * double(v.size() - 1))];
}

struct TFigures {
    double p50 = 0;
    double p99 = 0;
    double pollsPerSecond = 0;
};
std::map<std::string, TFigures> figures;
const char* const kBaseline = "none (baseline)";

// Each iteration: a thread posts one event after a random delay of up to
// 110 ms (a whole audit poll), while the main thread runs its event loop, and
// with it the window's polling, until the event is handled. The iteration's
// time is the latency.
void Measure(benchmark::State& state, const char* name, TForm* window, const char* pollCall,
             int callsPerPoll) {
    if (window != nullptr)
        window->show();
    klx45r::test::ClearCallLog();
    auto* receiver = new TReceiver(frmMain);
    std::mt19937 random(14);
    std::uniform_int_distribution<int> delayUs(0, 110'000);
    std::vector<double> latencies;
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        QEventLoop loop;
        receiver->waiting = &loop;
        const auto delay = std::chrono::microseconds(delayUs(random));
        std::thread poster([receiver, delay] {
            std::this_thread::sleep_for(delay);
            QCoreApplication::postEvent(receiver, new TStampedEvent);
        });
        loop.exec();
        poster.join();
        receiver->waiting = nullptr;
        latencies.push_back(receiver->lastMs);
        state.SetIterationTime(receiver->lastMs / 1000);
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (window != nullptr)
        window->hide();
    delete receiver;

    TFigures f;
    f.p50 = Percentile(latencies, 0.50);
    f.p99 = Percentile(latencies, 0.99);
    if (pollCall != nullptr) {
        const std::vector<klx45r::CallRecord> calls = klx45r::test::Calls();
        const auto n = std::count_if(calls.begin(), calls.end(), [&](const klx45r::CallRecord& c) {
            return c.operation == pollCall;
        });
        f.pollsPerSecond = double(n) / callsPerPoll / seconds;
    }
    state.counters["p50_ms"] = f.p50;
    state.counters["p99_ms"] = f.p99;
    state.counters["polls_per_s"] = f.pollsPerSecond;
    figures[name] = f;
}

void BM_Answer_NoWindow(benchmark::State& state) {
    Measure(state, kBaseline, nullptr, nullptr, 1);
}
void BM_Answer_Audit(benchmark::State& state) {
    Measure(state, "audit", frmAudit, "AskTransaction", 1);
}
void BM_Answer_Sensors(benchmark::State& state) {
    Measure(state, "sensors", frmSensors, "GetInputsState", 1);
}
void BM_Answer_TagStack(benchmark::State& state) {
    Measure(state, "tag stack", frmLookTags, "GetNumTags", 2);
}

BENCHMARK(BM_Answer_NoWindow)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Answer_Audit)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Answer_Sensors)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Answer_TagStack)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::TApplication application;
    QTemporaryDir dir;
    platform::SetProgramFilePath(dir.filePath(QStringLiteral("klx45r-setup")));
    klx45r::test::ResetToDefaults();
    klx45r::test::SetTimeout(0);
    klx45r::test::SetRecording(true);
    CreateProgramWindows();
    frmMain->show();
    QCoreApplication::processEvents();

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    DestroyProgramWindows();
    platform::SetProgramFilePath(QString());

    const auto none = figures.find(kBaseline);
    const double baselineP99 = none != figures.end() ? none->second.p99 : 0;
    bool met = true;
    std::printf("\n%-16s %8s %8s %8s %10s\n", "window open", "p50 ms", "p99 ms", "p99/none",
                "polls/s");
    for (const char* name : {kBaseline, "audit", "sensors", "tag stack"}) {
        const auto it = figures.find(name);
        if (it == figures.end())
            continue;
        const TFigures& f = it->second;
        std::printf("%-16s %8.3f %8.3f %8.2f %10.2f", name, f.p50, f.p99,
                    baselineP99 > 0 ? f.p99 / baselineP99 : 0, f.pollsPerSecond);
        if (it != none) {
            const bool ok = f.p99 <= 5;
            met = met && ok;
            std::printf("  (goal p99 <= 5 ms: %s)", ok ? "met" : "MISSED");
        }
        std::printf("\n");
    }
    return met ? 0 : 1;
}
