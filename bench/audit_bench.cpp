// The audit list and its polling:
//   adding 1,000,000 transactions at the top of the audit rows, then 1,000,000
//   more: the heap taken per row, every text included (goal: at most 100
//   bytes), and the time per row of the second million against the first
//   (goal: at most 1.2);
//   one poll of the audit window, its pause aside, against a bare
//   AskTransaction call (goal: at most 2 times);
//   for comparison, adding rows to rows shown in a list view.
// The figures are counters of the runs; the goals are checked after the run.
#include "Audit.h"
#include "Forms.h"
#include "Klx45Test.h"
#include "RUtils.h"
#include "Settings.h"
#include "Sleep.h"

#include <QApplication>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

namespace {

constexpr int kMillion = 1'000'000;

// Heap in use, large blocks taken straight from the system included.
std::size_t HeapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

TTransactionRec Transaction(int i) {
    TTransactionRec t{};
    t.Channel = static_cast<std::uint8_t>(1 + i % 2);
    t.EventCode = static_cast<std::uint16_t>(0x3001 + i % 25);
    t.Year = 2026;
    t.Month = 12;
    t.Day = static_cast<std::uint8_t>(1 + i % 28);
    t.Hour = static_cast<std::uint8_t>(i % 24);
    t.Minute = static_cast<std::uint8_t>(i % 60);
    t.Second = static_cast<std::uint8_t>(i % 60);
    t.TagCode = static_cast<std::uint32_t>(i) * 2654435761u;
    return t;
}

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

std::map<std::string, double> figures;

void BM_AuditRows_TwoMillionAtTheTop(benchmark::State& state) {
    for (auto _ : state) {
        const std::size_t heapBefore = HeapInUse();
        TAuditRows rows;
        rows.SetColumns({"Channel", "Date, time", "Tag", "Event"}, {});
        double seconds[2] = {0, 0};
        for (int half = 0; half < 2; ++half) {
            const auto start = std::chrono::steady_clock::now();
            for (int i = half * kMillion; i < (half + 1) * kMillion; ++i) {
                const TTransactionRec t = Transaction(i);
                rows.AddTransaction(t, EventText(t.EventCode));
            }
            seconds[half] = Seconds(std::chrono::steady_clock::now() - start);
        }
        const double bytesPerRow = static_cast<double>(HeapInUse() - heapBefore) / (2.0 * kMillion);
        benchmark::DoNotOptimize(rows.Text(0, TAuditRows::colEvent));
        state.counters["bytes_per_row"] = bytesPerRow;
        state.counters["ns_per_row_first"] = seconds[0] * 1e9 / kMillion;
        state.counters["ns_per_row_second"] = seconds[1] * 1e9 / kMillion;
        state.counters["second_vs_first"] = seconds[1] / seconds[0];
        figures["bytes_per_row"] = bytesPerRow;
        figures["second_vs_first"] = seconds[1] / seconds[0];
    }
}
BENCHMARK(BM_AuditRows_TwoMillionAtTheTop)->Iterations(1)->Unit(benchmark::kMillisecond);

// Rows shown in a list view: what one more row at the top costs, the view's
// update and repaint included, with `range(0)` rows already listed.
void BM_ListView_OneMoreRowAt(benchmark::State& state) {
    TListView view;
    TAuditRows rows;
    view.SetRows(&rows);
    view.AddColumn(QStringLiteral("Channel"), 65);
    view.AddColumn(QStringLiteral("Event"), 260);
    for (int i = 0; i < state.range(0); ++i)
        rows.AddTransaction(Transaction(i), QStringLiteral("Gate opened"));
    view.resize(400, 300);
    view.show();
    QCoreApplication::processEvents();
    int i = 0;
    for (auto _ : state) {
        rows.AddTransaction(Transaction(++i), QStringLiteral("Gate opened"));
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_ListView_OneMoreRowAt)->Arg(1000)->Arg(100'000)->Arg(1'000'000);

// The simulated reader with nothing to deliver, and no real pauses.
class TQuietReader {
public:
    TQuietReader() {
        klx45r::test::ResetToDefaults();
        klx45r::test::UseManualClock(1'800'000'000'000);
        klx45r::test::SetTrafficInterval(0);
        SetServerIp(0xC0A80048);
        SetReaderIp(0xC0A800C6);
        DllStart(1);
        AppSettings.Rs485Addr = 1;
        platform::SetSleepFunction([](unsigned) {});
    }
    ~TQuietReader() {
        platform::SetSleepFunction(nullptr);
        DllStop();
    }
};

void BM_Poll_BareLibraryCall(benchmark::State& state) {
    const TQuietReader reader;
    TTransactionRec t{};
    for (auto _ : state)
        benchmark::DoNotOptimize(AskTransaction(1, &t));
}
BENCHMARK(BM_Poll_BareLibraryCall);

void BM_Poll_AuditWindow(benchmark::State& state) {
    const TQuietReader reader;
    TfrmAudit window;
    window.show();
    const platform::TIdleEvent poll = platform::Application()->OnIdle();
    for (auto _ : state) {
        bool done = true;
        poll(platform::Application(), done);
    }
    window.hide();
}
BENCHMARK(BM_Poll_AuditWindow);

// Keeps the time per iteration of each benchmark.
class TReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (!run.error_occurred)
                figures[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
};

bool Check(const char* what, double value, double goal) {
    const bool met = value <= goal;
    std::printf("%-40s %10.3f  (goal <= %g: %s)\n", what, value, goal, met ? "met" : "MISSED");
    return met;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::TApplication application;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    TReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\n");
    bool met = true;
    if (figures.count("bytes_per_row") != 0) {
        met = Check("audit rows: heap bytes per row", figures["bytes_per_row"], 100) && met;
        met = Check("audit rows: second million / first", figures["second_vs_first"], 1.2) && met;
    }
    const auto poll = figures.find("BM_Poll_AuditWindow");
    const auto bare = figures.find("BM_Poll_BareLibraryCall");
    if (poll != figures.end() && bare != figures.end())
        met = Check("one poll / bare AskTransaction", poll->second / bare->second, 2) && met;
    return met ? 0 : 1;
}
