// Component translation on real controls: the class chain, record order,
// path forms, string lists, collections and faults in the file.
#include "LcProps.h"
#include "Controls.h"
#include "Exceptions.h"
#include "Forms.h"
#include "LangFiles.h"
#include "LcUnitXE.h"

#include <gtest/gtest.h>

#include <ostream>

#include <functional>
#include <map>

using langtest::kNone;
using langtest::T;

class TfrmLangTest : public TForm {
    Q_OBJECT
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
    Q_PROPERTY(int Number READ Number WRITE SetNumber)
    Q_PROPERTY(QString Fixed READ Fixed)

public:
    TfrmLangTest() {
        setObjectName(QStringLiteral("frmLangTest"));
        SetCaption(QStringLiteral("Built-in"));
        lblName = new TLabel(QStringLiteral("Name"), this);
        lblName->setObjectName(QStringLiteral("lblName"));
        rgrKind = new TRadioGroup(QStringLiteral("Kind"), this);
        rgrKind->setObjectName(QStringLiteral("rgrKind"));
        rgrKind->Items()->Assign({QStringLiteral("Ethernet"), QStringLiteral("RS-485")});
        lvData = new TListView(this);
        lvData->setObjectName(QStringLiteral("lvData"));
        for (const char* c : {"A", "B", "C"})
            lvData->AddColumn(QString::fromLatin1(c), 50);
    }
    QString Title() const { return title_; }
    void SetTitle(const QString& t) {
        title_ = t;
        ++titleWrites;
    }
    int Number() const { return number_; }
    void SetNumber(int n) { number_ = n; }
    QString Fixed() const { return QStringLiteral("fixed"); }

    TLabel* lblName;
    TRadioGroup* rgrKind;
    TListView* lvData;
    int titleWrites = 0;

private:
    QString title_ = QStringLiteral("Title");
    int number_ = 5;
};

namespace {

using TCheck = std::map<std::string, QString>;

QString Observe(const TfrmLangTest& f, const std::string& what) {
    const std::map<std::string, std::function<QString()>> getters = {
        {"Caption", [&] { return f.Caption(); }},
        {"Title", [&] { return f.Title(); }},
        {"TitleWrites", [&] { return QString::number(f.titleWrites); }},
        {"Label", [&] { return f.lblName->Caption(); }},
        {"Item0", [&] { return f.rgrKind->Items()->Get(0); }},
        {"Item1", [&] { return f.rgrKind->Items()->Get(1); }},
        {"Col2",
         [&] { return static_cast<TListColumn*>(f.lvData->Columns()->Item(2))->Caption(); }},
        {"Number", [&] { return QString::number(f.Number()); }},
    };
    return getters.at(what)();
}

const TCheck kUntouched = {{"Caption", "Built-in"}, {"Title", "Title"},  {"Label", "Name"},
                           {"Item0", "Ethernet"},   {"Item1", "RS-485"}, {"Col2", "C"},
                           {"Number", "5"},         {"TitleWrites", "0"}};

// Records for the locales (1049, 1033).
lc3::TRecord R(const char* path, lc3::TText ru, lc3::TText en = kNone) {
    return {QString::fromUtf8(path), {ru, en}};
}

lc3::TClass Own(std::vector<lc3::TRecord> records) {
    return {QStringLiteral("TfrmLangTest"), std::move(records)};
}

lc3::TClass Ancestor(std::vector<lc3::TRecord> records) {
    return {QStringLiteral("TForm"), std::move(records)};
}

class Translation : public testing::Test {
protected:
    void TearDown() override { LcFinalize(); }

    // Loads a file with `classes` for `lcid` and translates the form.
    bool Translate(const std::vector<lc3::TClass>& classes, std::uint32_t lcid) {
        lc3::TLanguageFile file;
        file.locales = {1049, 1033};
        for (const lc3::TClass& c : classes)
            file.classes[c.name.toUpper()] = c;
        const QString path =
            langtest::WriteBytes(dir_, QStringLiteral("t%1.lc3").arg(files_++),
                                 lc3::BuildLanguageFile(file, lc3::TImageKind::Pe32Plus));
        EXPECT_EQ(LcLoadLanguage(path, lcid, nullptr, nullptr), 1);
        return LcTranslateComponent(&form_);
    }
    void ExpectState(const TCheck& changes) {
        TCheck expected = kUntouched;
        for (const auto& [key, value] : changes)
            expected[key] = value;
        for (const auto& [key, value] : expected)
            EXPECT_EQ(Observe(form_, key), value) << key;
    }

    QTemporaryDir dir_;
    int files_ = 0;
    TfrmLangTest form_;
};

struct TCase {
    const char* name;
    std::vector<lc3::TClass> classes;
    std::uint32_t lcid;
    bool result;
    TCheck changes;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TCase& c, std::ostream* os) {
    *os << c.name;
}

class TranslationCases : public Translation, public testing::WithParamInterface<TCase> {};

TEST_P(TranslationCases, AppliesWhatTheFileSays) {
    EXPECT_EQ(Translate(GetParam().classes, GetParam().lcid), GetParam().result);
    ExpectState(GetParam().changes);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TranslationCases,
    testing::Values(
        TCase{"AncestorOnlyChangesNothing",
              {Ancestor({R("frmLangTest-Caption", T("Предок"))})},
              1049,
              false,
              {}},
        TCase{"OwnClassAppliedAfterAncestor",
              {Ancestor({R("lblName-Caption", T("предок")), R("frmLangTest-Hint", T("h"))}),
               Own({R("lblName-Caption", T("своё"))})},
              1049,
              true,
              {{"Label", "своё"}}},
        TCase{"FirstRecordOfAClassWins",
              {Own({R("lblName-Caption", T("первая")), R("lblName-Caption", T("вторая"))})},
              1049,
              true,
              {{"Label", "первая"}}},
        TCase{"EqualTextIsNotWritten", {Own({R("frmLangTest-Title", T("Title"))})}, 1049, true, {}},
        TCase{"DifferentTextIsWrittenOnce",
              {Own({R("frmLangTest-Title", T("Заголовок"))})},
              1049,
              true,
              {{"Title", "Заголовок"}, {"TitleWrites", "1"}}},
        TCase{"ItemsLineThenStrings",
              {Own({R("rgrKind-Items(1).Strings", T("Шина"))})},
              1049,
              true,
              {{"Item1", "Шина"}}},
        TCase{"ItemsThenStringsLine",
              {Own({R("rgrKind-Items.Strings(1)", T("Шина"))})},
              1049,
              true,
              {{"Item1", "Шина"}}},
        TCase{"ItemsLineAloneChangesNothing",
              {Own({R("rgrKind-Items(1)", T("Шина"))})},
              1049,
              true,
              {}},
        TCase{"LineBeyondCountSkipped",
              {Own({R("rgrKind-Items(2).Strings", T("x"))})},
              1049,
              true,
              {}},
        TCase{"NamesComparedWithoutCase",
              {Own({R("FRMLANGTEST-Caption", T("Окно")), R("LBLNAME-caption", T("Имя"))})},
              1049,
              true,
              {{"Caption", "Окно"}, {"Label", "Имя"}}},
        TCase{"EmptyTranslationEmptiesTheProperty",
              {Own({R("lblName-Caption", T(""))})},
              1049,
              true,
              {{"Label", ""}}},
        TCase{"CollectionItemCaption",
              {Own({R("lvData-Columns<2>.Caption", T("Событие"))})},
              1049,
              true,
              {{"Col2", "Событие"}}},
        TCase{"SkippedRecords",
              {Own({R("lblNone-Caption", T("a")), R("lblName-Nothing", T("b")),
                    R("frmLangTest-Number", T("7")), R("frmLangTest-Fixed", T("c"))})},
              1049,
              true,
              {}},
        TCase{"NotTranslatedInThisLanguage",
              {Own({R("lblName-Caption", kNone, T("Name EN"))})},
              1049,
              true,
              {}},
        TCase{"TranslatedInTheOtherLanguage",
              {Own({R("lblName-Caption", kNone, T("Name EN"))})},
              1033,
              true,
              {{"Label", "Name EN"}}},
        TCase{"ClassWithoutRecords", {Own({})}, 1049, true, {}},
        TCase{"TextAfterSecondDashIgnored",
              {Own({R("lblName-Caption-x", T("Имя"))})},
              1049,
              true,
              {{"Label", "Имя"}}},
        TCase{"TrailingDotAddsNoElement",
              {Own({R("lblName-Caption.", T("Имя"))})},
              1049,
              true,
              {{"Label", "Имя"}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct TFaultCase {
    const char* name;
    const char* path;
    bool listError; // EListError, else EConvertError
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TFaultCase& c, std::ostream* os) {
    *os << c.name;
}

class TranslationFaults : public Translation, public testing::WithParamInterface<TFaultCase> {};

TEST_P(TranslationFaults, RaiseToTheCallerAndKeepTextsWrittenBefore) {
    // Records apply last to first: the label's record runs before the fault.
    const std::vector<lc3::TClass> classes = {
        Own({R(GetParam().path, T("x")), R("lblName-Caption", T("раньше"))})};
    if (GetParam().listError)
        EXPECT_THROW(Translate(classes, 1049), EListError);
    else
        EXPECT_THROW(Translate(classes, 1049), EConvertError);
    ExpectState({{"Label", "раньше"}});
}

INSTANTIATE_TEST_SUITE_P(
    Faults, TranslationFaults,
    testing::Values(TFaultCase{"IndexNoNumber", "rgrKind-Items(x).Strings", false},
                    TFaultCase{"EmptyIndex", "lvData-Columns<>.Caption", false},
                    TFaultCase{"AngleOnAStringList", "rgrKind-Items<0>.Caption", false},
                    TFaultCase{"CollectionIndexOutOfRange", "lvData-Columns<3>.Caption", true},
                    // "-" ends the property path, so no index can be negative.
                    TFaultCase{"MinusEndsThePath", "lvData-Columns<-1>.Caption", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Translation, SwitchingToALanguageWithoutTheTextKeepsThePreviousOne) {
    const std::vector<lc3::TClass> classes = {Own({R("lblName-Caption", T("Имя"), kNone)})};
    EXPECT_TRUE(Translate(classes, 1049));
    EXPECT_TRUE(Translate(classes, 1033));
    ExpectState({{"Label", "Имя"}});
}

TEST_F(Translation, TranslatingTwiceWritesNothingTheSecondTime) {
    const std::vector<lc3::TClass> classes = {Own({R("frmLangTest-Title", T("Заголовок"))})};
    EXPECT_TRUE(Translate(classes, 1049));
    EXPECT_TRUE(LcTranslateComponent(&form_));
    ExpectState({{"Title", "Заголовок"}, {"TitleWrites", "1"}});
}

struct TTokenCase {
    const char* text;
    std::vector<const char*> tokens; // taken until the position becomes 0, then once more
};

TEST(TokenRule, SplitsAsLanguageFilesExpect) {
    const TTokenCase cases[] = {
        {"frmMain-Caption", {"frmMain", "Caption", "frmMain-Caption"}},
        {"Caption", {"Caption", "Caption"}},
        {"a-", {"a", "a-"}},
        {"a--b", {"a", "", "b", "a--b"}},
        {"", {"", ""}},
    };
    for (const TTokenCase& c : cases) {
        const QString text = QString::fromLatin1(c.text);
        int p = 1;
        std::vector<QString> got;
        do
            got.push_back(lang::NextToken(text, QLatin1Char('-'), p));
        while (p != 0);
        got.push_back(lang::NextToken(text, QLatin1Char('-'), p));
        std::vector<QString> expected;
        for (const char* t : c.tokens)
            expected.push_back(QString::fromLatin1(t));
        EXPECT_EQ(got, expected) << c.text;
    }
}

} // namespace

#include "LcPropsTest.moc"
