// A commissioning of one reader as plain data: who handed which gate over,
// when, with which configuration, and what each acceptance step showed. The
// wizard fills it, the inventory keeps it as JSON, and the report draws it.
#pragma once

#include "Outcome.h"
#include "ReaderConfig.h"
#include "Serial.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <vector>

namespace fleet {

// In the order the wizard takes them. Stored by name.
enum class StepKind { Identity, Configuration, CarSensor, GateSensor, Radio, Vehicle, Clock };
enum class StepResult { Passed, Failed, Skipped };

// "identity", "configuration", "car_sensor", ...; "passed", "failed", "skipped".
QString StepKindName(StepKind kind);
QString StepResultName(StepResult result);

// One value a step measured, language-neutral: the key names it (one of the
// kMeasure... keys below, which the report translates) and the value is as
// the step saw it ("12", "16:02:11", "Car on sensor").
struct Measurement {
    QString key;
    QString value;
    bool operator==(const Measurement& o) const { return key == o.key && value == o.value; }
};

inline constexpr char kMeasureSeenOn[] = "seen_on";             // time the input went ON
inline constexpr char kMeasureSeenOff[] = "seen_off";           // time it went off again
inline constexpr char kMeasureEtalon[] = "etalon_count";        // of the last radio cycle
inline constexpr char kMeasureTest[] = "test_count";            // of the last radio cycle
inline constexpr char kMeasureSharePercent[] = "share_percent"; // test / etalon
inline constexpr char kMeasurePassPercent[] = "pass_percent";   // the share a pass needs
inline constexpr char kMeasureTransaction[] = "transaction";    // "tag 00AB12CD: Gate opened"
inline constexpr char kMeasureReaderClock[] = "reader_clock";
inline constexpr char kMeasureComputerClock[] = "computer_clock";
inline constexpr char kMeasureClockDifference[] = "clock_difference_s";
inline constexpr char kMeasureSynchronised[] = "synchronised"; // "yes" / "no", shown translated
inline constexpr char kMeasureStatus[] = "status";             // a failed call's status word

// One cycle of the radio test: receptions of the etalon and of the test tag.
struct RadioCycle {
    int etalon = 0;
    int test = 0;
    bool operator==(const RadioCycle& o) const { return etalon == o.etalon && test == o.test; }
};

struct CommissioningStep {
    StepKind kind = StepKind::Identity;
    int channel = 0; // 1 or 2 for the sensor and radio steps, else 0
    StepResult result = StepResult::Skipped;
    QString reason; // the installer's, for a skipped step; what failed, for a failed one
    QDateTime started;
    QDateTime finished;
    std::vector<Measurement> values;
    std::vector<RadioCycle> cycles; // the radio step's, oldest first

    bool operator==(const CommissioningStep& o) const;
};

struct Commissioning {
    Serial serial{};
    QString model;
    QString firmware; // "1.12"
    QString site;
    QString gate;
    QString installer;
    QDateTime at;               // when the commissioning was finished
    std::uint32_t language = 0; // the interface language's locale id (1033, 1031, 1049)
    reader::ReaderConfig config;
    std::vector<CommissioningStep> steps;
};

// The configuration travels as the reader-configuration file's text, so the
// inventory and the file read it alike.
QJsonObject CommissioningToJson(const Commissioning& c);
QByteArray CommissioningToJsonText(const Commissioning& c);
// A sentence naming the first thing that is wrong, for a text that is not a
// commissioning this program wrote.
Result<Commissioning> CommissioningFromJson(const QJsonObject& json);
Result<Commissioning> CommissioningFromJsonText(const QByteArray& text);

} // namespace fleet
