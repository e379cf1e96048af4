// The commissioning's JSON form, as the inventory will keep it.
#include "ReportFixture.h"
#include "SampleCommissioning.h"

#include "Commissioning.h"
#include "ReaderConfigFile.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using fleet::Commissioning;

TEST(CommissioningJson, RoundTripsEveryField) {
    const Commissioning c = sample::SampleCommissioning();
    // Goes through the text form, so both the JSON structure and its parsing are covered.
    const fleet::Result<Commissioning> back =
        fleet::CommissioningFromJsonText(fleet::CommissioningToJsonText(c));
    ASSERT_TRUE(back.Ok()) << back.error.toStdString();
    const Commissioning& b = back.value;
    EXPECT_EQ(b.serial, c.serial);
    EXPECT_EQ(b.model, c.model);
    EXPECT_EQ(b.firmware, c.firmware);
    EXPECT_EQ(b.site, c.site);
    EXPECT_EQ(b.gate, c.gate);
    EXPECT_EQ(b.installer, c.installer);
    EXPECT_EQ(b.at, c.at);
    EXPECT_EQ(b.language, c.language);
    // Compared in both directions, so a difference that Compare reports from one side only still
    // fails the test.
    EXPECT_TRUE(reader::Compare(b.config, c.config).empty());
    EXPECT_TRUE(reader::Compare(c.config, b.config).empty());
    EXPECT_TRUE(b.steps == c.steps);
    // Stored again, it is the same text: nothing drifts from one round to the next.
    EXPECT_EQ(fleet::CommissioningToJsonText(b), fleet::CommissioningToJsonText(c));
}

// A field that was never set must come back as absent. If reading filled in a default for
// fActive1, the stored form would claim a setting that nobody had made.
TEST(CommissioningJson, KeepsAConfigurationOfSomeGroupsOnly) {
    Commissioning c = sample::SampleCommissioning();
    c.config = reader::ReaderConfig{};
    c.config.Set(reader::fMode, 4);
    const auto back = fleet::CommissioningFromJsonText(fleet::CommissioningToJsonText(c));
    ASSERT_TRUE(back.Ok()) << back.error.toStdString();
    EXPECT_TRUE(back.value.config.Has(reader::fMode));
    EXPECT_FALSE(back.value.config.Has(reader::fActive1));
}

// One change to an otherwise complete commissioning, so the refusal can be put down to that
// change. The name becomes part of the test's name and must be unique, with letters, digits and
// underscores only. A key that starts with "step." addresses a member of one step, any other key a
// top-level member.
struct BadJson {
    const char* name;
    const char* key;   // replaced in the full commissioning's JSON
    const char* value; // a JSON value; empty: the key is removed
    const char* error; // part of the message
};

class CommissioningJsonBad : public testing::TestWithParam<BadJson> {};

TEST_P(CommissioningJsonBad, IsRefusedWithAReason) {
    const BadJson& p = GetParam();
    QJsonObject json = fleet::CommissioningToJson(sample::SampleCommissioning());
    const QString path = QString::fromLatin1(p.key);
    // The value is parsed inside an array, so that a bare number or string is a complete document:
    // 3 becomes [3], and element 0 is the number 3. An empty value gives [], whose element 0 is
    // undefined; the branch below then removes the key.
    const QJsonValue value =
        QJsonDocument::fromJson(QByteArrayLiteral("[") + p.value + "]").array().at(0);
    if (path.startsWith(QLatin1String("step."))) {
        QJsonArray steps = json.value(QStringLiteral("steps")).toArray();
        QJsonObject step = steps.at(4).toObject(); // the radio step of channel 1
        // Cuts off the five characters of "step.", so "step.kind" sets "kind".
        step.insert(path.mid(5), value);
        // The array and the step are copies, so the changed step has to go back into the array and
        // the array into the object. Index 4 is the step that the messages count as "step 5".
        steps.replace(4, step);
        json.insert(QStringLiteral("steps"), steps);
    } else if (*p.value == 0) {
        json.remove(path);
    } else {
        json.insert(path, value);
    }
    const auto back = fleet::CommissioningFromJson(json);
    ASSERT_FALSE(back.Ok());
    EXPECT_TRUE(back.error.contains(QLatin1String(p.error))) << back.error.toStdString();
}

// The configuration case is escaped twice: \\n here is \n in the JSON, which becomes a line break
// in the configuration text. That text is well formed as JSON, so its refusal must come from
// reading the configuration itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommissioningJsonBad,
    testing::Values(
        BadJson{"NoVersion", "version", "", "format version"},
        BadJson{"NewerVersion", "version", "2", "format version"},
        BadJson{"ShortSerial", "serial", "\"39 30 12\"", "serial"},
        BadJson{"BadTime", "at", "\"yesterday\"", "ISO 8601"},
        BadJson{"BadLanguage", "language", "\"German\"", "locale id"},
        BadJson{"BadConfiguration", "configuration",
                "\"[file]\\nformat_version = 1\\n[mode]\\nmode = sideways\\n\"", "configuration"},
        BadJson{"UnknownStepKind", "step.kind", "\"dance\"", "step 5: unknown kind"},
        BadJson{"UnknownResult", "step.result", "\"maybe\"", "step 5: unknown result"},
        BadJson{"Channel3", "step.channel", "3", "channel"},
        BadJson{"CycleOfOne", "step.cycles", "[[40]]", "radio cycle"},
        BadJson{"NegativeCount", "step.cycles", "[[40, -1]]", "radio cycle"},
        BadJson{"ValueWithoutKey", "step.values", "[{\"value\": \"1\"}]", "measured value"}),
    [](const testing::TestParamInfo<BadJson>& info) { return std::string(info.param.name); });

// An object cut short, a valid array and no text at all. The array parses without an error, so it
// is refused only if the reader also checks for an object.
TEST(CommissioningJson, TextThatIsNotAnObjectIsRefused) {
    for (const QByteArray& text :
         {QByteArray("{\"version\": 1"), QByteArray("[1, 2]"), QByteArray()}) {
        const auto back = fleet::CommissioningFromJsonText(text);
        EXPECT_FALSE(back.Ok()) << text.toStdString();
    }
}

} // namespace
