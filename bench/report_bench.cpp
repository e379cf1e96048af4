// The commissioning report of one reader: the time to draw it and its size
// (goal: <= 300 ms, <= 200 KB), against the baseline of an empty page from
// the same PDF writer. Every configuration value, every step, and a radio
// step of 60 cycles on each channel, as a long antenna alignment leaves it.
#include "CommissioningReport.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

#include <benchmark/benchmark.h>

namespace {

fleet::Commissioning OneReader() {
    fleet::Commissioning c;
    c.serial = {0x39, 0x30, 0x12, 0x45, 0x01, 0x02, 0x01};
    c.model = QStringLiteral("KLX45R");
    c.firmware = QStringLiteral("1.12");
    c.site = QStringLiteral("Lager Süd");
    c.gate = QStringLiteral("Einfahrt 2");
    c.installer = QStringLiteral("Jörg Weber");
    c.at = QDateTime::currentDateTimeUtc();
    c.language = 1033;
    for (int i = 0; i < reader::kFieldCount; ++i) {
        const auto f = static_cast<reader::Field>(i);
        const reader::FieldInfo& info = reader::Info(f);
        if (info.kind == reader::Kind::Text)
            c.config.Set(f, reader::Value{0, QByteArrayLiteral("North gate")});
        else if (info.kind == reader::Kind::Address)
            c.config.Set(f, 0xC0A80001u + static_cast<std::uint32_t>(i));
        else
            c.config.Set(f, static_cast<std::uint32_t>(i) % (info.max + 1));
    }
    using fleet::StepKind;
    const struct {
        StepKind kind;
        int channel;
    } steps[] = {{StepKind::Identity, 0},   {StepKind::Configuration, 0}, {StepKind::CarSensor, 1},
                 {StepKind::GateSensor, 1}, {StepKind::CarSensor, 2},     {StepKind::GateSensor, 2},
                 {StepKind::Radio, 1},      {StepKind::Radio, 2},         {StepKind::Vehicle, 0},
                 {StepKind::Clock, 0}};
    for (const auto& s : steps) {
        fleet::CommissioningStep step;
        step.kind = s.kind;
        step.channel = s.channel;
        step.result = fleet::StepResult::Passed;
        step.started = c.at.addSecs(-600);
        step.finished = c.at.addSecs(-540);
        step.values = {{fleet::kMeasureSeenOn, QStringLiteral("09:03:12")},
                       {fleet::kMeasureSeenOff, QStringLiteral("09:03:19")}};
        if (s.kind == StepKind::Radio)
            for (int i = 0; i < 60; ++i)
                step.cycles.push_back({40 + i % 5, 10 + i / 2});
        c.steps.push_back(step);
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
