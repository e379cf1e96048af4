// The commissioning report of one reader: the time to draw it and its size
// (goal: <= 300 ms, <= 200 KB), against the baseline of an empty page from
// the same PDF writer. Every configuration value, every kind of step, and a
// radio step of 60 cycles on each channel, as a long antenna alignment
// leaves it.
#include "CommissioningReport.h"
#include "SampleCommissioning.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

namespace {

// The sample with 60 cycles on both radio steps.
fleet::Commissioning OneReader() {
    fleet::Commissioning c = sample::SampleCommissioning();
    for (fleet::CommissioningStep& step : c.steps) {
        if (step.kind != fleet::StepKind::Radio)
            continue;
        step.cycles.clear();
        for (int i = 0; i < 60; ++i)
            step.cycles.push_back({40 + i % 5, 10 + i / 2});
    }
    return c;
}

void BM_EmptyPage(benchmark::State& state) {
    for (auto _ : state) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        QPdfWriter writer(&out);
        QPainter painter(&writer);
        painter.end();
        benchmark::DoNotOptimize(out.size());
    }
}
BENCHMARK(BM_EmptyPage)->Unit(benchmark::kMillisecond);

void BM_OneReaderReport(benchmark::State& state) {
    const fleet::Commissioning c = OneReader();
    qint64 bytes = 0;
    for (auto _ : state) {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        if (!report::DrawCommissioningReport(c, &out).Ok()) {
            state.SkipWithError("the report was not drawn");
            return;
        }
        bytes = out.size();
    }
    state.counters["KB"] = static_cast<double>(bytes) / 1024;
}
BENCHMARK(BM_OneReaderReport)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
