// The readers of the INI files that come from outside, the settings file and
// KLX45R.ini, on files of 64 KB to 1 MB built to be hostile: each must cost
// time in proportion to the file's size, so every family reports the fitted
// complexity (expected: N, the bytes of the file).
#include "Klx45Test.h"
#include "Settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <string>

namespace {

// Lines made by line(i) until the text holds size bytes.
std::string Repeat(std::int64_t size, const std::function<std::string(std::int64_t)>& line,
                   const std::string& head = std::string()) {
    std::string text = head;
    // The index makes each line distinct where a family needs that; a head already as long as size
    // adds no lines.
    for (std::int64_t i = 0; std::int64_t(text.size()) < size; ++i)
        text += line(i);
    // The last line may overshoot, so the text is cut to exactly size bytes, possibly in mid-line;
    // the N reported for the fit is then the true length.
    text.resize(std::size_t(size));
    return text;
}

// Writes the text once, outside the timed loop, then times whole loads by path, opening and
// reading included. The text must be range(0) bytes long, as that is the N reported.
void LoadSettingsFile(benchmark::State& state, const std::string& text) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.set"));
    QFile file(path);
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), qint64(text.size())) != qint64(text.size())) {
        state.SkipWithError("cannot write the file");
        return;
    }
    // Closing flushes what QFile still buffers, so the loads see the whole text.
    file.close();
    for (auto _ : state) {
        LoadSettings(path);
        benchmark::DoNotOptimize(AppSettings.Language);
    }
    state.SetComplexityN(state.range(0));
}

void BM_Settings_BlankLines(benchmark::State& state) {
    LoadSettingsFile(state, std::string(std::size_t(state.range(0)), '\n'));
}

// Every key is new: at 1 MB about 116,000 of them follow the one header, so a search through
// earlier keys for each line would show as quadratic growth.
void BM_Settings_ForeignKeys(benchmark::State& state) {
    LoadSettingsFile(state, Repeat(
                                state.range(0),
                                [](std::int64_t i) { return "K" + std::to_string(i) + "=1\n"; },
                                "[COMMON]\n"));
}

// The same 8-byte header each time: 8,192 of them at 64 KB, 131,072 at 1 MB.
void BM_Settings_RepeatedSections(benchmark::State& state) {
    LoadSettingsFile(state, Repeat(state.range(0), [](std::int64_t) { return "[AUDIT]\n"; }));
}

// The text is handed over in memory, so no file access is timed here.
void ReadBusConfig(benchmark::State& state, const std::string& text) {
    for (auto _ : state)
        benchmark::DoNotOptimize(klx45r::test::ResetFromIni(text));
    state.SetComplexityN(state.range(0));
}

void BM_Ini_DistinctKeys(benchmark::State& state) {
    ReadBusConfig(state,
                  Repeat(
                      state.range(0),
                      [](std::int64_t i) { return "k" + std::to_string(i) + "=1\n"; }, "[bus]\n"));
}

void BM_Ini_BadLines(benchmark::State& state) {
    ReadBusConfig(state, Repeat(state.range(0), [](std::int64_t) { return "x\n"; }));
}

void BM_Ini_ReaderSections(benchmark::State& state) {
    ReadBusConfig(state, Repeat(state.range(0), [](std::int64_t i) {
                      return "[reader" + std::to_string(i) + "]\n";
                  }));
}

// Gives three sizes, 65,536, 262,144 and 1,048,576 bytes. Complexity() without an argument picks
// the best-fitting curve itself, so growth worse than N appears in the report but does not fail
// the run.
#define KLX_SIZES(bm)                                                                              \
    BENCHMARK(bm)                                                                                  \
        ->RangeMultiplier(4)                                                                       \
        ->Range(64 << 10, 1 << 20)                                                                 \
        ->Complexity()                                                                             \
        ->Unit(benchmark::kMillisecond)

KLX_SIZES(BM_Settings_BlankLines);
KLX_SIZES(BM_Settings_ForeignKeys);
KLX_SIZES(BM_Settings_RepeatedSections);
KLX_SIZES(BM_Ini_DistinctKeys);
KLX_SIZES(BM_Ini_BadLines);
KLX_SIZES(BM_Ini_ReaderSections);

} // namespace

int main(int argc, char** argv) {
    // The library reports every bad line on standard error.
    if (!std::freopen("/dev/null", "w", stderr))
        return 1;
    // Takes the library's own flags out of argv, so whatever remains is unrecognized.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
