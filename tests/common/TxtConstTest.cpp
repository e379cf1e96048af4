/*
 * Checks how identifiers become displayed texts: event codes, status words, composed messages and
 * the resource table behind them. Plain tests compare the built-in English texts. Tests on the
 * fixture swap the process-wide lookup function, so the returned text shows which identifier was
 * asked for and a list shows in what order. The last tests hold the table itself against its
 * identifier ranges and its documentation.
 */
#include "TxtConst.h"
#include "Exceptions.h"
#include "RUtils.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>

namespace {

// Replaces the resource-string dispatch for one test and puts it back.
class RedirectedStrings : public testing::Test {
protected:
    void SetUp() override {
        // The current target must be saved before it is replaced, or TearDown would put the
        // replacement back.
        saved_ = platform::LoadResStringTarget();
        platform::LoadResStringTarget() = &Redirected;
        // The list is static and outlives the fixture object, so identifiers from an earlier test
        // have to be cleared.
        Fetched().clear();
    }
    // GoogleTest calls this after a failed assertion in the test body too, so the redirection does
    // not leak into later tests.
    void TearDown() override { platform::LoadResStringTarget() = saved_; }

    // Answers "#id" with a quote inside, and records every id asked for.
    static QString Redirected(platform::PResStringRec rec) {
        // Being static, this fits the plain function pointer of the target. The quotes it adds
        // must be gone from what callers return, so "#65166" without them shows that the text was
        // fetched and cleaned.
        Fetched().push_back(static_cast<unsigned>(rec->Identifier));
        return QStringLiteral("\"#%1\"").arg(rec->Identifier);
    }
    static std::vector<unsigned>& Fetched() {
        static std::vector<unsigned> ids;
        return ids;
    }

private:
    platform::TLoadResStringProc saved_ = nullptr;
};

// One event code with the identifier of its text and the English text itself.
struct EventCase {
    std::uint16_t code;
    unsigned id;
    const char* text;
};

// Identifiers do not follow the codes by a fixed offset: 0x3002 has 65167 but 0x3003 has 65136,
// and 0x3013 falls back to 65120. The pairs therefore have to be listed.
const EventCase kEvents[] = {
    {0x3001, 65166, "New tag found"},       {0x3002, 65167, "Tag loss..."},
    {0x3003, 65136, "Gate opened"},         {0x3004, 65137, "Gate closed"},
    {0x3005, 65138, "Car on sensor"},       {0x3006, 65139, "Car leave sensor"},
    {0x3007, 65140, "Tag send to chan. 1"}, {0x3008, 65141, "Tag send to chan. 2"},
    {0x3009, 65142, "Is locked"},           {0x300A, 65143, "Unlocked"},
    {0x300B, 65144, "Set active"},          {0x300C, 65145, "Set inactive"},
    {0x300D, 65146, "Tag in opposit"},      {0x300E, 65147, "Stack cleared"},
    {0x300F, 65148, "Tag deleted"},         {0x3010, 65149, "Wait car"},
    {0x3011, 65150, "Wait access"},         {0x3012, 65151, "Wait gate"},
    {0x3013, 65120, "Wait close gate"},     {0x3014, 65121, "Access finished"},
    {0x3015, 65122, "Car not found"},       {0x3016, 65123, "Gate not opened"},
    {0x3017, 65124, "Gate not closed"},     {0x3018, 65125, "Access default"},
    {0x3019, 65126, "Stack overflow"},      {0x3101, 65127, "Battery low"},
    {0x3102, 65128, "Battery restored"},    {0x3103, 65129, "Controller on"},
    {0x3104, 65130, "Controller off"},
};

TEST(EventText, EveryCodeOfTheTable) {
    for (const EventCase& e : kEvents)
        EXPECT_EQ(EventText(e.code), QString::fromUtf8(e.text)) << std::hex << e.code;
}

TEST(EventText, CodesOutsideTheTableAreUnknown) {
    // The values sit just outside the two runs, such as 0x301A after 0x3019 and 0x3100 before
    // 0x3101, with a few far away.
    for (std::uint16_t code : {0x0000, 0x3000, 0x301A, 0x3100, 0x3105, 0x2001, 0xFFFF})
        EXPECT_EQ(EventText(code), QStringLiteral("Unknown event")) << std::hex << code;
}

TEST_F(RedirectedStrings, EventTextFetchesTheTableIdThroughTheDispatch) {
    for (const EventCase& e : kEvents)
        EXPECT_EQ(EventText(e.code), QStringLiteral("#%1").arg(e.id)) << std::hex << e.code;
    // A code without a row fetches a text as well, so "Unknown event" can be translated.
    EXPECT_EQ(EventText(0x3100), QStringLiteral("#65131"));
}

TEST(StatusText, StatusWordsAndBeyond) {
    const char* expected[] = {
        "Status: OK",      "Status: Invalid Param",   "Status: Invalid Command", "Status: Bad CRC",
        "Status: Timeout", "Status: Interface Error", "Status: Data Error",      "Status: "};
    // Seven words exist, so index 7 is the first without one; the prefix and its blank remain.
    for (std::uint16_t stat = 0; stat < 8; ++stat)
        EXPECT_EQ(StatusText(stat), QString::fromUtf8(expected[stat])) << stat;
    EXPECT_EQ(StatusText(0xFFFF), QStringLiteral("Status: "));
}

TEST_F(RedirectedStrings, TranslatedStatusListMapsByWordOrder) {
    // This replaces the fixture's own redirection. TearDown still restores the right target, since
    // it was saved before either.
    platform::LoadResStringTarget() = [](platform::PResStringRec rec) {
        return rec->Identifier == SStatusWords.Identifier
                   ? QStringLiteral("\"Gut\" Falscher_Parameter")
                   : QStringLiteral("\"Zustand:\"");
    };
    EXPECT_EQ(StatusText(0), QStringLiteral("Zustand: Gut"));
    EXPECT_EQ(StatusText(1), QStringLiteral("Zustand: Falscher Parameter"));
    // The translated list has two words, so the third status shows the prefix alone.
    EXPECT_EQ(StatusText(2), QStringLiteral("Zustand: "));
}

TEST_F(RedirectedStrings, EveryComposedMessageGoesThroughTheDispatch) {
    EXPECT_EQ(ResText(SConfirmDefaults), QStringLiteral("#65161"));
    EXPECT_EQ(StatusText(0), QStringLiteral("#65153 #65152"));
    // The answer holds no placeholder, so the address does not appear in the message.
    EXPECT_EQ(InvalidIpMessage(QStringLiteral("1.2.3.999")), QStringLiteral("#65004"));
    EXPECT_THROW(StrToInt(QStringLiteral("x")), EConvertError);
    EXPECT_THROW(TextToIpMsbFirst(QStringLiteral("a")), EConvertError);
    // The order is part of the check: StatusText fetches its prefix, 65153, before the word list,
    // 65152, and the two conversion errors fetch their texts when they are raised.
    const std::vector<unsigned> expected = {65161, 65153, 65152, 65004, 65002, 65003};
    EXPECT_EQ(Fetched(), expected);
}

TEST(ResText, RemovesQuotesOfTheFetchedText) {
    // Here the identifier is no table number but the address of a UTF-16 text, which the lookup
    // must read directly; quotes are removed from it too.
    const platform::TResStringRec atAddress{nullptr,
                                            reinterpret_cast<std::uintptr_t>(u"\"quoted\" text")};
    EXPECT_EQ(ResText(atAddress), QStringLiteral("quoted text"));
    EXPECT_EQ(ResText(SErrorReadNetParams), QStringLiteral("ERROR READ READER NETWORK PARAMS"));
}

TEST(ResourceTable, IdsLieInTheirBlocks) {
    for (const auto& [id, text] : HInstance.Strings()) {
        const bool program = (id >= 65120 && id <= 65131) || (id >= 65136 && id <= 65167);
        const bool extra = id >= 65000 && id <= 65079; // the windows' own texts
        const bool names = id >= 64980 && id <= 64999; // what a failed call did not do
        const bool readerConfig = id >= 64900 && id <= 64979;
        const bool fleet = id >= 64800 && id <= 64899;
        const bool outcomes = id >= 65080 && id <= 65099; // of a read, an apply, a search
        const bool report = id >= 64700 && id <= 64799;   // the commissioning report
        const bool wizard = id >= 64500 && id <= 64599;   // the commissioning wizard
        EXPECT_TRUE(program || extra || names || readerConfig || fleet || outcomes || report ||
                    wizard)
            << id;
        EXPECT_FALSE(text.isEmpty()) << id;
        EXPECT_FALSE(text.startsWith(QLatin1Char('"'))) << id;
    }
    for (unsigned id = 65120; id <= 65167; ++id) {
        // 65132 to 65135 are a gap between the two program blocks, matching the ranges tested
        // above.
        if (id < 65132 || id > 65135) {
            EXPECT_TRUE(HInstance.Has(id)) << "program id without text: " << id;
        }
    }
    EXPECT_EQ(HInstance.Text(65160), QStringLiteral("ERROR READ READER NETWORK PARAMS"));
}

// The published table for language-file authors must match the program.
TEST(ResourceTable, DocumentedTableMatchesTheProgram) {
    QFile doc(QStringLiteral(KLX_SOURCE_DIR "/docs/resource-strings.md"));
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly | QIODevice::Text));
    // A row has an identifier, a middle cell that is ignored, and the text between backquotes.
    // Headings and rulers have no number in the first cell and do not match.
    const QRegularExpression row(QStringLiteral(R"(^\|\s*(\d+)\s*\|[^|]*\|\s*`(.*)`\s*\|\s*$)"));
    std::map<unsigned, QString> documented;
    for (const QString& line : QString::fromUtf8(doc.readAll()).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = row.match(line);
        if (m.hasMatch())
            documented[m.captured(1).toUInt()] = m.captured(2);
    }
    // Comparing whole maps finds a row missing on either side as well as a text that differs.
    EXPECT_EQ(documented, HInstance.Strings());
}

} // namespace
