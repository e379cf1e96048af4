// Loading and saving a settings file of realistic size: the program's own
// keys among some foreign sections, as a file edited by hand may hold.
// Baselines: one read of the whole file, and one atomic replacement of it;
// a load reads the file once per key, a save replaces it once per key.
#include "Settings.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

QByteArray RealisticFile() {
    QByteArray text = "; reader setup, site 4\n[COMMON]\nLANGUAGE=1049\nAUTOSAVE=1\nDT_CURRENT=0\n"
                      "[INTERFACE]\nINT_RS_485=1\nRS485_ADDR=12\nHOST_IP=10.1.2.3\n"
                      "READER_IP=10.1.2.40\nNET_MASK=255.255.255.0\nNET_GATE=10.1.2.1\n"
                      "PRI_DNS_IP=10.1.2.1\nSEC_DNS_IP=10.1.2.2\n";
    for (int s = 0; s < 4; ++s) {
        text += "\n[SITE_" + QByteArray::number(s) + "]\n";
        for (int k = 0; k < 10; ++k)
            text += "NOTE_" + QByteArray::number(k) + "=gate " + QByteArray::number(k) + "\n";
    }
    text += "[TAGS_FOR_TEST]\nTEST_TAG=AB CD EF 01\nETALON_TAG=00 11 22 33\n"
            "[AUDIT]\nTO_FILE=1\nREWRITE=0\n";
    return text;
}

struct Fixture {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("bench.set"));
    QByteArray content = RealisticFile();

    Fixture() {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(content) != content.size())
            std::abort();
    }
};

void BM_Baseline_ReadFileOnce(benchmark::State& state) {
    Fixture fx;
    for (auto _ : state) {
        QFile f(fx.path);
        if (!f.open(QIODevice::ReadOnly))
            state.SkipWithError("cannot read");
        benchmark::DoNotOptimize(f.readAll());
    }
}
BENCHMARK(BM_Baseline_ReadFileOnce);

void BM_LoadSettings(benchmark::State& state) {
    Fixture fx;
    for (auto _ : state) {
        LoadSettings(fx.path);
        benchmark::DoNotOptimize(AppSettings.Rs485Addr);
    }
}
BENCHMARK(BM_LoadSettings);

void BM_Baseline_ReplaceFileOnce(benchmark::State& state) {
    Fixture fx;
    for (auto _ : state) {
        QSaveFile f(fx.path);
        if (!f.open(QIODevice::WriteOnly) || f.write(fx.content) != fx.content.size() ||
            !f.commit())
            state.SkipWithError("cannot write");
    }
}
BENCHMARK(BM_Baseline_ReplaceFileOnce);

void BM_SaveSettings(benchmark::State& state) {
    Fixture fx;
    LoadSettings(fx.path);
    for (auto _ : state)
        SaveSettings(fx.path);
}
BENCHMARK(BM_SaveSettings);

} // namespace

BENCHMARK_MAIN();
