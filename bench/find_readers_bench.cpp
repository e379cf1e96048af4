// The reader search over the whole bus, 1..254, with nobody answering and a
// 10 ms library time-out, against its floor of 254 x (50 ms pause + time-out):
// goal within 5 % of it. The window must stay alive meanwhile: the longest
// gap between two paints of the window is reported (goal: 100 ms at most,
// ten repaints a second). On a busy machine the pauses oversleep; that part
// of the wall time is reported apart (pauses_overslept_ms).
#include "FindReaders.h"
#include "Forms.h"
#include "Klx45Test.h"
#include "Sleep.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

constexpr int kFirst = 1, kLast = 254;
constexpr unsigned kTimeoutMs = 10;
constexpr double kFloorMs = (kLast - kFirst + 1) * double(TfrmFindReaders::kPauseMs + kTimeoutMs);

// Notes the moment of every paint of the window or of one of its controls.
class TPaintWatch : public QObject {
public:
    explicit TPaintWatch(QWidget* window) : window_(window) { clock_.start(); }

    void Start() {
        last_ = clock_.elapsed();
        longest_ = 0;
        paints_ = 0;
    }
    // The gap up to the end of the search counts too.
    void Stop() { Note(); }
    qint64 Longest() const { return longest_; }
    int Paints() const { return paints_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint && o->isWidgetType() &&
            (o == window_ || window_->isAncestorOf(static_cast<QWidget*>(o)))) {
            Note();
            ++paints_;
        }
        return false;
    }

private:
    void Note() {
        const qint64 now = clock_.elapsed();
        longest_ = std::max(longest_, now - last_);
        last_ = now;
    }

    QWidget* window_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
    int paints_ = 0;
};

void BM_Search_1_254(benchmark::State& state) {
    klx45r::test::ResetToDefaults();
    klx45r::test::UseHostClock(); // time-outs wait for real
    klx45r::test::SetTimeout(kTimeoutMs);
    klx45r::test::SetTrafficInterval(0);
    klx45r::test::RemoveReader(1); // a silent bus: every address costs its time-out
    DllStart(0);

    // The pauses sleep for real; what they oversleep is the machine's
    // scheduling, not the window's cost, and is reported apart.
    double overslept = 0;
    platform::SetSleepFunction([&overslept](unsigned ms) {
        QElapsedTimer slept;
        slept.start();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        overslept += double(slept.nsecsElapsed()) / 1e6 - ms;
    });

    TfrmFindReaders window;
    window.show();
    QApplication::processEvents();
    TPaintWatch watch(&window);
    qApp->installEventFilter(&watch);
    double longestGap = 0, paintsPerSecond = 0;
    for (auto _ : state) {
        window.sedStartAddr->SetValue(kFirst);
        window.sedEndAddr->SetValue(kLast);
        watch.Start();
        overslept = 0;
        QElapsedTimer wall;
        wall.start();
        window.btnStartFind->click();
        const double ms = double(wall.elapsed());
        watch.Stop();
        longestGap = std::max(longestGap, double(watch.Longest()));
        paintsPerSecond = watch.Paints() * 1000.0 / ms;
        state.counters["wall_ms"] = ms;
        if (window.memReaders->Lines()->Count() != 0)
            state.SkipWithError("a silent bus answered");
    }
    qApp->removeEventFilter(&watch);
    platform::SetSleepFunction(nullptr);
    DllStop();
    state.counters["pauses_overslept_ms"] = overslept;
    state.counters["floor_ms"] = kFloorMs;
    state.counters["over_floor_pct"] = (state.counters["wall_ms"] / kFloorMs - 1) * 100;
    state.counters["longest_paint_gap_ms"] = longestGap;
    state.counters["paints_per_s"] = paintsPerSecond;
}
BENCHMARK(BM_Search_1_254)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::TApplication application;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
