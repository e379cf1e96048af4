// Word lists and event texts as the windows use them on every status and
// audit row. Baselines: a plain QString::split of the same list, and the bare
// fetch of one resource string.
#include "RUtils.h"
#include "StrngUtils.h"
#include "TxtConst.h"

#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

const QString kStatusWords =
    QStringLiteral("OK Invalid_Param Invalid_Command Bad_CRC Timeout Interface_Error Data_Error");

void BM_Baseline_SplitStatusList(benchmark::State& state) {
    std::int32_t index = 0;
    for (auto _ : state) {
        QString word = kStatusWords.split(QLatin1Char(' '), Qt::SkipEmptyParts).value(index);
        word.replace(QLatin1Char('_'), QLatin1Char(' '));
        benchmark::DoNotOptimize(word);
        index = (index + 1) % 8;
    }
}
BENCHMARK(BM_Baseline_SplitStatusList);

void BM_PickWordStatusList(benchmark::State& state) {
    std::int32_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(PickWord(kStatusWords, index));
        index = (index + 1) % 8;
    }
}
BENCHMARK(BM_PickWordStatusList);

void BM_StatusText(benchmark::State& state) {
    std::uint16_t stat = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(StatusText(stat));
        stat = static_cast<std::uint16_t>((stat + 1) % 8);
    }
}
BENCHMARK(BM_StatusText);

void BM_Baseline_LoadResString(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(platform::LoadResString(&SEvtGateOpened));
}
BENCHMARK(BM_Baseline_LoadResString);

// Every code of the table and one unknown code, in turn.
void BM_EventTextAcrossTable(benchmark::State& state) {
    std::uint16_t codes[30];
    for (int i = 0; i < 25; ++i)
        codes[i] = static_cast<std::uint16_t>(0x3001 + i);
    for (int i = 0; i < 4; ++i)
        codes[25 + i] = static_cast<std::uint16_t>(0x3101 + i);
    codes[29] = 0x3100;
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(EventText(codes[next]));
        next = (next + 1) % 30;
    }
}
BENCHMARK(BM_EventTextAcrossTable);

} // namespace

BENCHMARK_MAIN();
