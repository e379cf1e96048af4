// klx45r against the simulated bus: a scan of a silent bus against its floor
// of one time-out per address, how many transactions a second the audit
// prints, which bounds the traffic it keeps up with, and what check's
// records cost over reading the same readers.
#include "Cli.h"
#include "Klx45Dll.h"
#include "Klx45Test.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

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

// A bus of 254 readers. The simulated readers answer at once, so the reads
// here cost only the program's own work: the records' share is the most it
// can be (a real bus adds its transfer time to every call).
void FullBus() {
    klx45r::test::ResetToDefaults();
    klx45r::test::UseHostClock();
    std::string bus = "[bus]\ntraffic_interval_s = 0\n";
    for (int a = 1; a <= kAddresses; ++a)
        bus += "[reader" + std::to_string(a) + "]\naddress = " + std::to_string(a) + "\n";
    klx45r::test::ResetFromIni(bus);
}

// check over 254 readers against reading and comparing them as check does,
// recording nothing (apply --dry-run): read_ms, check_ms, over_read_pct
// (goal at most 5). The inventory knows every reader, so each check records
// an event and no version: one durable commit a reader.
void BM_CheckOverRead_254(benchmark::State& state) {
    FullBus();
    QTemporaryDir dir;
    const std::string file = dir.filePath(QStringLiteral("r.ini")).toStdString();
    const std::string db = dir.filePath(QStringLiteral("fleet.sqlite")).toStdString();
    RunQuietly({"read", "--rs485", "1", "-o", file, "--no-record"});
    RunQuietly({"check", "--rs485", "1-254", "--db", db});
    const auto timed = [&](const std::vector<std::string>& args) {
        QElapsedTimer wall;
        wall.start();
        if (RunQuietly(args) != 0)
            state.SkipWithError("a run failed");
        return double(wall.nsecsElapsed()) / 1e6;
    };
    double readMs = 0;
    double checkMs = 0;
    for (auto _ : state) {
        readMs += timed({"apply", file, "--dry-run", "--rs485", "1-254", "--no-record"});
        checkMs += timed({"check", "--rs485", "1-254", "--db", db});
    }
    const auto n = double(state.iterations());
    state.counters["read_ms"] = readMs / n;
    state.counters["check_ms"] = checkMs / n;
    state.counters["over_read_pct"] = (checkMs / readMs - 1) * 100;
    klx45r::test::ResetToDefaults();
}
BENCHMARK(BM_CheckOverRead_254)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
