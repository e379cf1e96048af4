// Reader configurations against the simulated library: library calls per
// read, write calls of an apply that changes nothing and of one that changes
// one value, and the time a read takes on a reader that answers nothing,
// against its floor of one time-out (the read ends at the first time-out
// while nothing has answered) and the six of one time-out per part.
#include "Klx45Dll.h"
#include "Klx45Test.h"
#include "ReaderConfigDevice.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

constexpr unsigned kTimeoutMs = 10;
constexpr int kParts = 6; // identity, channels, access, radio, relays, network: a time-out each

const reader::Connection kReader{false, QString(), 1};
const reader::Connection kSilent{false, QString(), 9};

void Fresh(bool realTimeOuts) {
    klx45r::test::ResetToDefaults();
    klx45r::test::SetTrafficInterval(0);
    if (realTimeOuts) {
        klx45r::test::UseHostClock();
        klx45r::test::SetTimeout(kTimeoutMs);
    } else {
        klx45r::test::UseManualClock(1'418'000'000'000);
        klx45r::test::SetTimeout(0);
    }
    DllStart(0);
    klx45r::test::SetRecording(true);
}

std::size_t Writes() {
    std::size_t n = 0;
    for (const klx45r::CallRecord& c : klx45r::test::Calls())
        n += c.operation.rfind("Set", 0) == 0 ? 1 : 0;
    return n;
}

void BM_Read(benchmark::State& state) {
    Fresh(false);
    std::size_t calls = 0;
    for (auto _ : state) {
        klx45r::test::ClearCallLog();
        benchmark::DoNotOptimize(reader::ReadConfiguration(kReader));
        calls = klx45r::test::Calls().size();
    }
    state.counters["library_calls"] = static_cast<double>(calls);
}
BENCHMARK(BM_Read)->Unit(benchmark::kMicrosecond);

void BM_ApplyUnchanged(benchmark::State& state) {
    Fresh(false);
    const reader::ReaderConfig wanted = reader::ReadConfiguration(kReader).config;
    std::size_t calls = 0, writes = 0;
    for (auto _ : state) {
        klx45r::test::ClearCallLog();
        benchmark::DoNotOptimize(reader::ApplyConfiguration(kReader, wanted, true));
        calls = klx45r::test::Calls().size();
        writes = Writes();
    }
    state.counters["library_calls"] = static_cast<double>(calls);
    state.counters["write_calls"] = static_cast<double>(writes);
}
BENCHMARK(BM_ApplyUnchanged)->Unit(benchmark::kMicrosecond);

// Each round sets the memory time the other way, so every apply has one change.
void BM_ApplyOneChange(benchmark::State& state) {
    Fresh(false);
    reader::ReaderConfig wanted = reader::ReadConfiguration(kReader).config;
    std::size_t calls = 0, writes = 0;
    std::uint32_t memTime = 30;
    for (auto _ : state) {
        memTime = memTime == 30 ? 75 : 30;
        wanted.Set(reader::fMemTime2, memTime);
        klx45r::test::ClearCallLog();
        const reader::ApplyResult r = reader::ApplyConfiguration(kReader, wanted, true);
        calls = klx45r::test::Calls().size();
        writes = Writes();
        if (!r.Verified() || r.written.size() != 1 || r.written[0].group != reader::gMemTime2)
            state.SkipWithError("the apply did not write exactly the memory time group");
    }
    state.counters["library_calls"] = static_cast<double>(calls);
    state.counters["write_calls"] = static_cast<double>(writes);
}
BENCHMARK(BM_ApplyOneChange)->Unit(benchmark::kMicrosecond);

void BM_ReadSilentReader(benchmark::State& state) {
    Fresh(true);
    std::size_t calls = 0;
    for (auto _ : state) {
        klx45r::test::ClearCallLog();
        benchmark::DoNotOptimize(reader::ReadConfiguration(kSilent));
        calls = klx45r::test::Calls().size();
    }
    state.counters["library_calls"] = static_cast<double>(calls);
    state.counters["timeout_ms"] = kTimeoutMs;
    // Floor: one time-out; one per part would be six, every call waiting 16.
    state.counters["floor_ms"] = static_cast<double>(kTimeoutMs);
    state.counters["per_part_ms"] = static_cast<double>(kParts * kTimeoutMs);
    state.counters["every_call_ms"] = static_cast<double>(reader::kReadCallCount * kTimeoutMs);
}
BENCHMARK(BM_ReadSilentReader)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

} // namespace

BENCHMARK_MAIN();
