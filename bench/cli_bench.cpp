// klx45r against the simulated bus: a scan of a silent bus against its floor
// of one time-out per address, and how many transactions a second the audit
// prints, which bounds the traffic it keeps up with.
#include "Cli.h"
#include "Klx45Dll.h"
#include "Klx45Test.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <sstream>

namespace {

constexpr unsigned kTimeoutMs = 10;
constexpr int kAddresses = 254;
constexpr int kReaderLog = 1000; // the transactions a reader keeps

int RunQuietly(const std::vector<std::string>& args) {
    std::istringstream in;
    std::ostringstream out;
    std::ostringstream err;
    return cli::Run(args, {in, out, err});
}

// Goal: at most 5 % over 254 time-outs (over_floor_pct).
void BM_Scan_1_254(benchmark::State& state) {
    klx45r::test::ResetToDefaults();
    klx45r::test::UseHostClock(); // time-outs wait for real
    klx45r::test::SetTimeout(kTimeoutMs);
    klx45r::test::SetTrafficInterval(0);
    klx45r::test::RemoveReader(1); // a silent bus: every address costs its time-out
    const double floorMs = double(kAddresses) * kTimeoutMs;
    double overFloor = 0;
    for (auto _ : state) {
        QElapsedTimer wall;
        wall.start();
        if (RunQuietly({"scan", "--json"}) != 0)
            state.SkipWithError("scan failed");
        const double ms = double(wall.nsecsElapsed()) / 1e6;
        overFloor = std::max(overFloor, (ms / floorMs - 1) * 100);
        state.counters["wall_ms"] = ms;
    }
    state.counters["floor_ms"] = floorMs;
    state.counters["over_floor_pct"] = overFloor;
    klx45r::test::ResetToDefaults();
}
BENCHMARK(BM_Scan_1_254)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// A reader's whole log printed as JSON lines; items_per_second is the
// highest traffic (transactions a second) that audit --follow keeps up with.
void BM_AuditThroughput(benchmark::State& state) {
    klx45r::test::ResetToDefaults();
    klx45r::test::SetTrafficInterval(0);
    TTransactionRec t{};
    t.Channel = 1;
    t.EventCode = 0x3001;
    t.Year = 2026;
    t.Month = 12;
    t.Day = 15;
    t.TagCode = 0xA3F1C2;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < kReaderLog; ++i)
            klx45r::test::PushTransaction(1, t);
        state.ResumeTiming();
        if (RunQuietly({"audit", "--rs485", "1", "--format", "jsonl"}) != 0)
            state.SkipWithError("audit failed");
    }
    state.SetItemsProcessed(state.iterations() * kReaderLog);
    klx45r::test::ResetToDefaults();
}
BENCHMARK(BM_AuditThroughput)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
