/*
 * Puts together one commissioning from constants, reading no clock, so that two calls give the
 * same data. The heading fields come first, then a value for each configuration field by its
 * index, then the steps in order of time. A step gets its values, reason and cycles before
 * push_back, which copies it: a later change to the local variable would not reach the result.
 */
#include "SampleCommissioning.h"

namespace sample {

namespace {

using fleet::CommissioningStep;
using fleet::StepKind;
using fleet::StepResult;

QDateTime At(int hour, int minute, int second) {
    return QDateTime(QDate(2026, 12, 15), QTime(hour, minute, second), Qt::UTC);
}

// A value the field can hold, different from field to field where it can be.
reader::Value SampleValue(reader::Field f) {
    const reader::FieldInfo& info = reader::Info(f);
    if (info.kind == reader::Kind::Text)
        return {0, QByteArrayLiteral("North gate")};
    // Addresses count up with the field's index: field 5 gets 0xC0A80000 + 10 + 5 = 0xC0A8000F.
    if (info.kind == reader::Kind::Address)
        return {0xC0A80000u + 10u + static_cast<std::uint32_t>(f), {}};
    // The remainder by max + 1 keeps the value in 0..max: with max 1, field 4 gets 7 % 2 = 1 and
    // field 5 gets 8 % 2 = 0.
    return {static_cast<std::uint32_t>(f + 3) % (info.max + 1), {}};
}

CommissioningStep Step(StepKind kind, int channel, StepResult result, int minute) {
    CommissioningStep s;
    s.kind = kind;
    s.channel = channel;
    s.result = result;
    // A step lasts 40 s from the full minute, so with minutes 1 to 8 they follow one another
    // without overlap and end before 09:30.
    s.started = At(9, minute, 0);
    s.finished = At(9, minute, 40);
    return s;
}

} // namespace

fleet::Commissioning SampleCommissioning() {
    fleet::Commissioning c;
    c.serial = {0x39, 0x30, 0x12, 0x45, 0x01, 0x02, 0x01};
    c.model = QStringLiteral("KLX45R");
    c.firmware = QStringLiteral("1.12");
    c.site = QStringLiteral("Lager Süd <Halle 3> & Co");
    c.gate = QStringLiteral("Въезд 2");
    c.installer = QStringLiteral("Jörg Иванов");
    c.at = At(9, 30, 0);
    c.language = 1033;
    for (int i = 0; i < reader::kFieldCount; ++i)
        c.config.Set(static_cast<reader::Field>(i), SampleValue(static_cast<reader::Field>(i)));

    c.steps.push_back(Step(StepKind::Identity, 0, StepResult::Passed, 1));
    c.steps.push_back(Step(StepKind::Configuration, 0, StepResult::Passed, 2));
    CommissioningStep car = Step(StepKind::CarSensor, 1, StepResult::Passed, 3);
    // Both times lie inside the step, which runs from 09:03:00 to 09:03:40.
    car.values = {{fleet::kMeasureSeenOn, QStringLiteral("09:03:12")},
                  {fleet::kMeasureSeenOff, QStringLiteral("09:03:19")}};
    c.steps.push_back(car);
    CommissioningStep gate = Step(StepKind::GateSensor, 1, StepResult::Failed, 4);
    gate.reason = QStringLiteral("no change within 120 s");
    c.steps.push_back(gate);
    CommissioningStep radio = Step(StepKind::Radio, 1, StepResult::Passed, 5);
    // The first number repeats 40, 41, 42; the second climbs by 2 from 20 to 42, so no two cycles
    // are alike.
    for (int i = 0; i < 12; ++i)
        radio.cycles.push_back({40 + i % 3, 20 + i * 2});
    radio.values = {{fleet::kMeasureEtalon, QStringLiteral("42")},
                    {fleet::kMeasureTest, QStringLiteral("42")},
                    {fleet::kMeasureSharePercent, QStringLiteral("100")},
                    {fleet::kMeasurePassPercent, QStringLiteral("80")}};
    c.steps.push_back(radio);
    CommissioningStep radio2 = Step(StepKind::Radio, 2, StepResult::Skipped, 6);
    radio2.reason = QStringLiteral("antenna of channel 2 not mounted yet");
    c.steps.push_back(radio2);
    CommissioningStep vehicle = Step(StepKind::Vehicle, 0, StepResult::Passed, 7);
    vehicle.values = {{fleet::kMeasureTransaction, QStringLiteral("tag 00AB12CD: Gate opened")}};
    c.steps.push_back(vehicle);
    CommissioningStep clock = Step(StepKind::Clock, 0, StepResult::Passed, 8);
    clock.values = {{fleet::kMeasureClockDifference, QStringLiteral("-3")},
                    {fleet::kMeasureSynchronised, QStringLiteral("yes")}};
    c.steps.push_back(clock);
    return c;
}

} // namespace sample
