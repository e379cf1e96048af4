/*
 * Turns a commissioning into JSON and back. Writing goes from the whole record down to its steps,
 * with enums stored by name, times in UTC and the reader configuration embedded as text. Reading
 * takes the same path in reverse: text to document, document to record, then step by step, and the
 * first fault ends it with a sentence that is passed up unchanged, so a caller gets a complete
 * record or none. Optional keys are left out when they hold their default, and the reader puts the
 * same default back.
 */
#include "Commissioning.h"

#include "ReaderConfigFile.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <array>
#include <optional>

namespace fleet {

namespace {

// The position of a name is the value of its enumerator, in both directions: "radio" is entry 4
// and StepKind::Radio is 4. A change to the enum's order needs the same change here, and a new
// enumerator needs its name, or StepKindName would index past the end.
constexpr std::array<const char*, 7> kStepKindNames = {
    "identity", "configuration", "car_sensor", "gate_sensor", "radio", "vehicle", "clock"};
constexpr std::array<const char*, 3> kStepResultNames = {"passed", "failed", "skipped"};

// The stored format; a newer program may add keys, never change these.
constexpr int kJsonVersion = 1;

// Looks for an exact match, case included, and casts the position found. A missing key arrives as
// an empty text, matches no name and gives nullopt.
template <class E, std::size_t N>
std::optional<E> FromName(const std::array<const char*, N>& names, const QString& name) {
    for (std::size_t i = 0; i < N; ++i)
        if (name == QLatin1String(names[i]))
            return static_cast<E>(i);
    return std::nullopt;
}

// An unset time becomes an empty text, which TimeFrom turns back into an unset time. Others are
// converted to UTC first, so 14:00 at two hours ahead of UTC is stored as 12:00 with a Z.
QString TimeText(const QDateTime& t) {
    return t.isValid() ? t.toUTC().toString(Qt::ISODateWithMs) : QString();
}

// Invalid for an empty text; nullopt for a text that is not a time.
std::optional<QDateTime> TimeFrom(const QJsonValue& v) {
    // A missing key or a value that is no string also yields an empty text here, and so counts as
    // an unset time.
    const QString text = v.toString();
    if (text.isEmpty())
        return QDateTime();
    QDateTime t = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!t.isValid())
        return std::nullopt;
    return t.toUTC();
}

QJsonObject StepToJson(const CommissioningStep& s) {
    QJsonArray values;
    for (const Measurement& m : s.values)
        values.append(
            QJsonObject{{QStringLiteral("key"), m.key}, {QStringLiteral("value"), m.value}});
    QJsonArray cycles;
    for (const RadioCycle& c : s.cycles)
        cycles.append(QJsonArray{c.etalon, c.test});
    // These five keys are written for each step, even with an empty list of values; the three
    // below only when they say something.
    QJsonObject o{{QStringLiteral("kind"), StepKindName(s.kind)},
                  {QStringLiteral("result"), StepResultName(s.result)},
                  {QStringLiteral("started"), TimeText(s.started)},
                  {QStringLiteral("finished"), TimeText(s.finished)},
                  {QStringLiteral("values"), values}};
    if (s.channel != 0)
        o.insert(QStringLiteral("channel"), s.channel);
    if (!s.reason.isEmpty())
        o.insert(QStringLiteral("reason"), s.reason);
    if (!s.cycles.empty())
        o.insert(QStringLiteral("cycles"), cycles);
    return o;
}

Result<CommissioningStep> StepFromJson(const QJsonValue& value, int index) {
    using R = Result<CommissioningStep>;
    // The index counts from 0 and the message from 1, so index 1 is reported as "step 2: ".
    const QString where = QStringLiteral("step %1: ").arg(index + 1);
    if (!value.isObject())
        return R::Failed(where + QStringLiteral("not an object"));
    const QJsonObject o = value.toObject();
    CommissioningStep s;
    const auto kind =
        FromName<StepKind>(kStepKindNames, o.value(QStringLiteral("kind")).toString());
    if (!kind)
        return R::Failed(where + QStringLiteral("unknown kind"));
    s.kind = *kind;
    const auto result =
        FromName<StepResult>(kStepResultNames, o.value(QStringLiteral("result")).toString());
    if (!result)
        return R::Failed(where + QStringLiteral("unknown result"));
    s.result = *result;
    // Zero is accepted because StepToJson leaves the key out for steps without a channel; a
    // missing key gives the same 0.
    s.channel = o.value(QStringLiteral("channel")).toInt(0);
    if (s.channel < 0 || s.channel > 2)
        return R::Failed(where + QStringLiteral("channel outside 1..2"));
    s.reason = o.value(QStringLiteral("reason")).toString();
    const auto started = TimeFrom(o.value(QStringLiteral("started")));
    const auto finished = TimeFrom(o.value(QStringLiteral("finished")));
    // This tests whether the texts could be read, not whether a time is set: an empty text gives
    // an optional that holds an invalid time, and passes.
    if (!started || !finished)
        return R::Failed(where + QStringLiteral("a time is not an ISO 8601 date and time"));
    s.started = *started;
    s.finished = *finished;
    // A missing list reads as an empty one. An entry that is no object becomes an empty object and
    // fails the test for its key.
    for (const QJsonValue& m : o.value(QStringLiteral("values")).toArray()) {
        const QJsonObject mo = m.toObject();
        if (!mo.value(QStringLiteral("key")).isString() ||
            !mo.value(QStringLiteral("value")).isString())
            return R::Failed(where + QStringLiteral("a measured value lacks its key or value"));
        s.values.push_back({mo.value(QStringLiteral("key")).toString(),
                            mo.value(QStringLiteral("value")).toString()});
    }
    for (const QJsonValue& c : o.value(QStringLiteral("cycles")).toArray()) {
        const QJsonArray pair = c.toArray();
        // The -1 stands in for a number that is not a whole int, so 2.5 is refused by the same
        // comparison as a negative count. [20, 18] passes as etalon 20 and test 18.
        if (pair.size() != 2 || !pair.at(0).isDouble() || !pair.at(1).isDouble() ||
            pair.at(0).toInt(-1) < 0 || pair.at(1).toInt(-1) < 0)
            return R::Failed(where + QStringLiteral("a radio cycle is not two counts"));
        s.cycles.push_back({pair.at(0).toInt(), pair.at(1).toInt()});
    }
    return R::Of(std::move(s));
}

} // namespace

QString StepKindName(StepKind kind) {
    return QLatin1String(kStepKindNames[static_cast<std::size_t>(kind)]);
}

QString StepResultName(StepResult result) {
    return QLatin1String(kStepResultNames[static_cast<std::size_t>(result)]);
}

// Times compare as moments, so a step started in local time equals its copy read back in UTC.
bool CommissioningStep::operator==(const CommissioningStep& o) const {
    return kind == o.kind && channel == o.channel && result == o.result && reason == o.reason &&
           started == o.started && finished == o.finished && values == o.values &&
           cycles == o.cycles;
}

QJsonObject CommissioningToJson(const Commissioning& c) {
    QJsonArray steps;
    for (const CommissioningStep& s : c.steps)
        steps.append(StepToJson(s));
    // The language is widened to a signed 64-bit number because QJsonValue has no constructor for
    // an unsigned one.
    return {{QStringLiteral("version"), kJsonVersion},
            {QStringLiteral("serial"), SerialHex(c.serial)},
            {QStringLiteral("model"), c.model},
            {QStringLiteral("firmware"), c.firmware},
            {QStringLiteral("site"), c.site},
            {QStringLiteral("gate"), c.gate},
            {QStringLiteral("installer"), c.installer},
            {QStringLiteral("at"), TimeText(c.at)},
            {QStringLiteral("language"), static_cast<qint64>(c.language)},
            {QStringLiteral("configuration"), QString::fromUtf8(reader::WriteConfigText(c.config))},
            {QStringLiteral("steps"), steps}};
}

QByteArray CommissioningToJsonText(const Commissioning& c) {
    return QJsonDocument(CommissioningToJson(c)).toJson(QJsonDocument::Indented);
}

Result<Commissioning> CommissioningFromJson(const QJsonObject& json) {
    using R = Result<Commissioning>;
    // A missing version reads as 0 and is refused like any other number than 1. Unknown keys are
    // not looked at, which lets added ones pass.
    if (json.value(QStringLiteral("version")).toInt() != kJsonVersion)
        return R::Failed(
            QStringLiteral("not a commissioning of format version %1").arg(kJsonVersion));
    Commissioning c;
    const auto serial = ParseSerialHex(json.value(QStringLiteral("serial")).toString());
    if (!serial)
        return R::Failed(QStringLiteral("the serial number is not 7 bytes in hex"));
    c.serial = *serial;
    // These five texts are not checked: a missing one is left empty and does not fail the reading.
    c.model = json.value(QStringLiteral("model")).toString();
    c.firmware = json.value(QStringLiteral("firmware")).toString();
    c.site = json.value(QStringLiteral("site")).toString();
    c.gate = json.value(QStringLiteral("gate")).toString();
    c.installer = json.value(QStringLiteral("installer")).toString();
    const auto at = TimeFrom(json.value(QStringLiteral("at")));
    if (!at)
        return R::Failed(QStringLiteral("its time is not an ISO 8601 date and time"));
    c.at = *at;
    // A missing or fractional number becomes -1 and fails the range test. The value is held in 64
    // bits until then, so 65536 is refused and not cut down to 0.
    const qint64 language = json.value(QStringLiteral("language")).toInteger(-1);
    if (language < 0 || language > 0xFFFF)
        return R::Failed(QStringLiteral("its language is not a locale id"));
    c.language = static_cast<std::uint32_t>(language);
    // The text goes through the configuration file's parser, and its result is used only when it
    // reports no problem; otherwise the first problem is quoted.
    const reader::ParsedFile config =
        reader::ParseConfigText(json.value(QStringLiteral("configuration")).toString().toUtf8());
    if (!config.Ok())
        return R::Failed(QStringLiteral("its configuration: ") + config.problems.front().Message());
    c.config = config.config;
    const QJsonArray steps = json.value(QStringLiteral("steps")).toArray();
    for (int i = 0; i < steps.size(); ++i) {
        Result<CommissioningStep> s = StepFromJson(steps.at(i), i);
        // One bad step rejects the whole commissioning. The error already begins with the step's
        // number, so nothing is put before it.
        if (!s.Ok())
            return R::Failed(s.error);
        c.steps.push_back(std::move(s.value));
    }
    return R::Of(std::move(c));
}

// Separates text that is not JSON, reported with the byte offset, from JSON whose top level is not
// an object, such as a list; the rest is left to CommissioningFromJson.
Result<Commissioning> CommissioningFromJsonText(const QByteArray& text) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return Result<Commissioning>::Failed(
            QStringLiteral("not JSON (at byte %1: %2)").arg(error.offset).arg(error.errorString()));
    if (!doc.isObject())
        return Result<Commissioning>::Failed(QStringLiteral("not a JSON object"));
    return CommissioningFromJson(doc.object());
}

} // namespace fleet
