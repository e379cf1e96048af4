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

// Each published property stands for one way a record can end: Title is writable text that counts
// its writes, Number is no text, and Fixed has no setter. The child controls add a plain caption,
// a string list and a collection.
class TfrmLangTest : public TForm {
    Q_OBJECT
    Q_PROPERTY(QString Title READ Title WRITE SetTitle)
    Q_PROPERTY(int Number READ Number WRITE SetNumber)
    Q_PROPERTY(QString Fixed READ Fixed)

public:
    // The texts set here are the built-in state that kUntouched repeats, so the two must change
    // together. The object names matter as well, because record paths find the form and its
    // controls by them.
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
        // Three columns give the valid indexes 0 to 2; the cases use <2> as the last good index
        // and <3> as the first bad one.
        for (const char* c : {"A", "B", "C"})
            lvData->AddColumn(QString::fromLatin1(c), 50);
    }
    QString Title() const { return title_; }
    // Counts every call, even one with the same text, so a test can tell a skipped write from one
    // that changed nothing.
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

// An unknown key makes at() throw, so a misspelled name in a case fails the test instead of
// passing unnoticed. A new key needs a getter here and its built-in value in kUntouched.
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

// ExpectState starts from this map, so a property listed here is checked in every case, also in
// those that expect no change.
const TCheck kUntouched = {{"Caption", "Built-in"}, {"Title", "Title"},  {"Label", "Name"},
                           {"Item0", "Ethernet"},   {"Item1", "RS-485"}, {"Col2", "C"},
                           {"Number", "5"},         {"TitleWrites", "0"}};

// Records for the locales (1049, 1033).
lc3::TRecord R(const char* path, lc3::TText ru, lc3::TText en = kNone) {
    // The position of a text is its language: the first belongs to 1049 and the second to 1033,
    // the order in which Translate lists the locales. Swapping either list alone would serve the
    // wrong language.
    return {QString::fromUtf8(path), {ru, en}};
}

// Records for the form's own class. An empty list still puts the class into the file, which is
// different from leaving it out.
lc3::TClass Own(std::vector<lc3::TRecord> records) {
    return {QStringLiteral("TfrmLangTest"), std::move(records)};
}

// Records for TForm, the direct base of the test form.
lc3::TClass Ancestor(std::vector<lc3::TRecord> records) {
    return {QStringLiteral("TForm"), std::move(records)};
}

// One form lives through a whole test, so a second Translate call starts from the texts the first
// one left. Tests of switching and repeating rely on that.
class Translation : public testing::Test {
protected:
    // Runs before the members are destroyed, so the language is dropped before dir_ removes the
    // file it came from.
    void TearDown() override { LcFinalize(); }

    // Loads a file with `classes` for `lcid` and translates the form.
    bool Translate(const std::vector<lc3::TClass>& classes, std::uint32_t lcid) {
        // The locale order here fixes the meaning of the texts in R. Classes are keyed by their
        // upper-case name, so two entries that differ only in case would become one, and the later
        // would win.
        lc3::TLanguageFile file;
        file.locales = {1049, 1033};
        for (const lc3::TClass& c : classes)
            file.classes[c.name.toUpper()] = c;
        // The counter gives every load a file name of its own, so a second call doesn't write over
        // the file of the language that is still active.
        const QString path =
            langtest::WriteBytes(dir_, QStringLiteral("t%1.lc3").arg(files_++),
                                 lc3::BuildLanguageFile(file, lc3::TImageKind::Pe32Plus));
        // EXPECT rather than ASSERT, because a function that returns a value can't use the ASSERT
        // macros.
        EXPECT_EQ(LcLoadLanguage(path, lcid, nullptr, nullptr), 1);
        return LcTranslateComponent(&form_);
    }
    // Lays the expected changes over the built-in state and checks the whole result. A record that
    // also touched some other observed property therefore fails the case, though the case never
    // mentions that property.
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

// Here result is what LcTranslateComponent returns, and changes lists only what differs from
// kUntouched. The two are independent: many cases expect true with no changes.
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

// The translation has to run first, since ExpectState reads the form it leaves behind.
TEST_P(TranslationCases, AppliesWhatTheFileSays) {
    EXPECT_EQ(Translate(GetParam().classes, GetParam().lcid), GetParam().result);
    ExpectState(GetParam().changes);
}

// The result is true when the file has the form's own class, even without records, and false when
// it has only an ancestor. Ancestors apply first, so the own class overrides them. Within a class,
// records apply from last to first, so the first one is written last and wins. In the alias case
// "last" is written, then "alias", and the first record has no text for 1049, which leaves
// "alias". Line indexes count from 0: Items(1) is "RS-485".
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
              {{"Label", "Имя"}}},
        // A string list publishes nothing: Text(1) names a line like Strings(1).
        TCase{"ItemsThenTextLine",
              {Own({R("rgrKind-Items.Text(1)", T("Шина"))})},
              1049,
              true,
              {{"Item1", "Шина"}}},
        TCase{"ItemsCountIsNoProperty", {Own({R("rgrKind-Items.Count", T("9"))})}, 1049, true, {}},
        TCase{"QtPropertiesAreNotPublished",
              {Own({R("frmLangTest-windowTitle", T("a")), R("lblName-text", T("b")),
                    R("lblName-toolTip", T("c")), R("lblName-objectName", T("d"))})},
              1049,
              true,
              {}},
        TCase{
            "ToolkitAncestorsOfAFormApply",
            {{QStringLiteral("TComponent"), {R("frmLangTest-Title", T("Компонент"))}},
             {QStringLiteral("TCustomForm"), {R("lblName-Caption", T("Форма"))}},
             {QStringLiteral("TScrollingWinControl"), {R("rgrKind-Items(0).Strings", T("Сеть"))}},
             Own({})},
            1049,
            true,
            {{"Title", "Компонент"}, {"TitleWrites", "1"}, {"Label", "Форма"}, {"Item0", "Сеть"}}},
        TCase{"QtClassesAreNoAncestors",
              {{QStringLiteral("QWidget"), {R("lblName-Caption", T("Qt"))}}, Own({})},
              1049,
              true,
              {}},
        // An alias of the same property in between decides, as when every
        // record is written in turn.
        TCase{"TwoRecordsForOnePathAroundAnAlias",
              {Own({R("lblName-Caption", kNone, T("first")), R("LBLNAME-caption", T("alias")),
                    R("lblName-Caption", T("last"))})},
              1049,
              true,
              {{"Label", "alias"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The path is the only part of the file that varies; the text and the record written before the
// fault are the same for each case.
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
    // The exception must pass through Translate unchanged. The two types separate an index that
    // can't be read as a number from a number outside the collection.
    if (GetParam().listError)
        EXPECT_THROW(Translate(classes, 1049), EListError);
    else
        EXPECT_THROW(Translate(classes, 1049), EConvertError);
    // The label has its new text and everything else its built-in one: a fault ends the run but
    // doesn't undo earlier writes. With the two records swapped, the fault would come first and
    // the label would still read "Name".
    ExpectState({{"Label", "раньше"}});
}

// A collection index past the end raises, while a string-list line past the end, as in
// LineBeyondCountSkipped, is passed over. With three columns, <3> is the first index out of range.
INSTANTIATE_TEST_SUITE_P(
    Faults, TranslationFaults,
    testing::Values(TFaultCase{"IndexNoNumber", "rgrKind-Items(x).Strings", false},
                    TFaultCase{"EmptyIndex", "lvData-Columns<>.Caption", false},
                    TFaultCase{"AngleOnAStringList", "rgrKind-Items<0>.Caption", false},
                    TFaultCase{"CollectionIndexOutOfRange", "lvData-Columns<3>.Caption", true},
                    // "-" ends the property path, so no index can be negative.
                    TFaultCase{"MinusEndsThePath", "lvData-Columns<-1>.Caption", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The chain runs from the root to the class itself, which is the order that lets a derived class
// override its ancestors. Qt's own classes are left out, so QWidget alone gives an empty chain.
TEST(ClassChain, FormsAndControlsCarryTheToolkitsAncestors) {
    EXPECT_EQ(lang::ClassChain(&TfrmLangTest::staticMetaObject).join(QLatin1Char(' ')),
              QStringLiteral("TComponent TControl TWinControl TScrollingWinControl TCustomForm "
                             "TForm TfrmLangTest"));
    EXPECT_EQ(lang::ClassChain(&TLabel::staticMetaObject).join(QLatin1Char(' ')),
              QStringLiteral("TComponent TControl TGraphicControl TCustomLabel TLabel"));
    EXPECT_EQ(lang::ClassChain(&TMaskEdit::staticMetaObject).join(QLatin1Char(' ')),
              QStringLiteral("TComponent TControl TWinControl TCustomEdit TCustomMaskEdit "
                             "TMaskEdit"));
    EXPECT_TRUE(lang::ClassChain(&QWidget::staticMetaObject).isEmpty());
}

// A property resource written byte by byte, for what our builder never writes.
class RawResource : public Translation {
protected:
    // Writes the low 32 bits, low byte first, and fills any gap before them with zeros. The value
    // is 64 bits wide so that differences of positions can be passed as they are: -130 is stored
    // as 7E FF FF FF.
    static void Put32(std::vector<std::uint8_t>& b, std::size_t at, std::int64_t v) {
        if (b.size() < at + 4)
            b.resize(at + 4);
        for (int i = 0; i < 4; ++i)
            b[at + std::size_t(i)] = std::uint8_t(std::uint64_t(v) >> (8 * i));
    }
    // Writes neither a length nor a terminator; the record that points at the text must give its
    // size in bytes. Existing bytes at that place are overwritten.
    static void PutText(std::vector<std::uint8_t>& b, std::size_t at, const QString& text) {
        const std::vector<std::uint8_t> units = langtest::Utf16(text);
        if (b.size() < at + units.size())
            b.resize(at + units.size());
        std::copy(units.begin(), units.end(), b.begin() + std::ptrdiff_t(at));
    }
    // The header lists two locales, so each record in the resource holds three pairs of offset and
    // byte length: the path, the text for 1049 and the text for 1033. That makes 24 bytes per
    // record. The resource name is the class name in upper case.
    bool TranslateWith(const std::vector<std::uint8_t>& resource) {
        lc3::TLanguageFile header;
        header.locales = {1049, 1033};
        const QString path = langtest::WriteBytes(
            dir_, QStringLiteral("raw%1.lc3").arg(files_++),
            lc3::BuildResourceImage({{QStringLiteral("LCHEADE3"), 0, lc3::EncodeHeader(header)},
                                     {QStringLiteral("TFRMLANGTEST"), 0, resource}},
                                    lc3::TImageKind::Pe32Plus));
        EXPECT_EQ(LcLoadLanguage(path, 1049, nullptr, nullptr), 1);
        return LcTranslateComponent(&form_);
    }
};

// Texts placed before their record are read while they lie inside the
// resource; one that starts before the resource is no translation.
TEST_F(RawResource, NegativeOffsetsReachBackInsideTheResourceOnly) {
    std::vector<std::uint8_t> b;
    Put32(b, 0, 0);                                        // no class text
    Put32(b, 4, 2);                                        // two records
    PutText(b, 24, QStringLiteral("lblName-Caption"));     // 30 bytes
    PutText(b, 54, QStringLiteral("Имя"));                 // 6 bytes
    PutText(b, 60, QStringLiteral("frmLangTest-Caption")); // 38 bytes
    // The last text ends at 60 + 38 = 98, so both records lie behind all the texts and every text
    // offset must be negative. They stand 24 bytes apart, exactly one record.
    const std::size_t first = 104, second = 128;
    // Table entries are 8 bytes apart, and their offsets count from byte 8, the start of the
    // table: 104 - 8 = 96 for the first record.
    Put32(b, 8, std::int64_t(first - 8));
    Put32(b, 16, std::int64_t(second - 8));
    // Offsets inside a record count from the start of that record, so the path at byte 24 is
    // stored as 24 - 104 = -80.
    Put32(b, first, 24 - std::int64_t(first));
    Put32(b, first + 4, 30);
    Put32(b, first + 8, 54 - std::int64_t(first));
    Put32(b, first + 12, 6);
    Put32(b, first + 16, -1); // not translated for 1033
    Put32(b, first + 20, -1);
    Put32(b, second, 60 - std::int64_t(second));
    Put32(b, second + 4, 38);
    // This gives -130, which from byte 128 leads to byte -2. The path of this record is valid, so
    // only the bad text offset can keep the caption from changing.
    Put32(b, second + 8, -std::int64_t(second) - 2); // one unit before the resource
    Put32(b, second + 12, 6);
    Put32(b, second + 16, -1);
    Put32(b, second + 20, -1);
    // The bad text does not make the whole translation fail: the label is still translated and the
    // caption keeps its built-in text.
    EXPECT_TRUE(TranslateWith(b));
    ExpectState({{"Label", "Имя"}});
}

// Many table entries name one record: it is read once, and its texts are
// shared by every entry instead of copied for each.
TEST_F(RawResource, EntriesThatShareARecordShareItsTexts) {
    constexpr std::size_t kEntries = 5000;
    std::vector<std::uint8_t> b;
    Put32(b, 0, 0);
    Put32(b, 4, kEntries);
    // The table takes 8 + 8 * 5000 = 40008 bytes and the record follows it, so every entry stores
    // the same offset, 40000.
    const std::size_t record = 8 + 8 * kEntries;
    for (std::size_t j = 0; j < kEntries; ++j)
        Put32(b, 8 + 8 * j, std::int64_t(record - 8));
    // The texts follow the 24 bytes of the record: the path at 24 with 30 bytes, then the
    // translation at 24 + 30 = 54.
    Put32(b, record, 24);
    Put32(b, record + 4, 30);
    Put32(b, record + 8, 54);
    Put32(b, record + 12, 6);
    Put32(b, record + 16, -1);
    Put32(b, record + 20, -1);
    PutText(b, record + 24, QStringLiteral("lblName-Caption"));
    PutText(b, record + 54, QStringLiteral("Имя"));
    EXPECT_TRUE(TranslateWith(b));
    ExpectState({{"Label", "Имя"}});

    lc3::TLanguageFile header;
    header.locales = {1049};
    // Loads the same resource again under a header with one locale and makes it the active
    // language. The check is an ASSERT because the lines below work on oActiveLcf.
    ASSERT_EQ(LcLoadLanguage(langtest::WriteBytes(
                                 dir_, QStringLiteral("shared.lc3"),
                                 lc3::BuildResourceImage(
                                     {{QStringLiteral("LCHEADE3"), 0, lc3::EncodeHeader(header)},
                                      {QStringLiteral("TFRMLANGTEST"), 0, b}},
                                     lc3::TImageKind::Pe32Plus)),
                             1049, nullptr, nullptr),
              1);
    TProps props(oActiveLcf, &form_);
    // Position 0 is where 1049 stands in the header.
    ASSERT_TRUE(props.LoadFromResource(0));
    ASSERT_EQ(props.Items().size(), kEntries);
    for (const auto& prop : props.Items()) {
        EXPECT_EQ(prop->Path(), props.Items().front()->Path());
        // Compares addresses, not contents: a separate copy with equal letters would fail here.
        EXPECT_EQ(prop->Translation().constData(),
                  props.Items().front()->Translation().constData());
    }
}

// Records 8 bytes apart whose texts overlap: each slice is a text of its
// own, but together they may not cost more than twice the resource.
TEST_F(RawResource, OverlappingTextsStopAtTwiceTheResourceSize) {
    constexpr std::size_t kRecords = 2000, kUnits = 4000;
    std::vector<std::uint8_t> b;
    Put32(b, 0, 0);
    Put32(b, 4, kRecords);
    const std::size_t records = 8 + 8 * kRecords;
    // Each record is read as 24 bytes but the next begins after 8, so the last one reaches 16
    // bytes past its own slot. The two extra slots keep that tail from running into the text.
    const std::size_t text = records + 8 * (kRecords + 2);
    for (std::size_t k = 0; k < kRecords; ++k) {
        Put32(b, 8 + 8 * k, std::int64_t(records + 8 * k - 8));
        // Record k names the text from unit k to the end, 4000 - k units. Its next pair is the
        // path pair of record k + 1, so the translations overlap as well.
        Put32(b, records + 8 * k, std::int64_t(text + 2 * k) - std::int64_t(records + 8 * k));
        Put32(b, records + 8 * k + 4, std::int64_t(2 * (kUnits - k)));
    }
    PutText(b, text, QString(kUnits, QLatin1Char('x')));
    EXPECT_TRUE(TranslateWith(b));
    TProps props(oActiveLcf, &form_);
    ASSERT_TRUE(props.LoadFromResource(0));
    // Copied in full, the 2000 paths alone would take 6,001,000 units, about 12 MB, from a
    // resource of 40,024 bytes. The limit of twice that size is 80,048 bytes.
    std::size_t units = 0;
    for (const auto& prop : props.Items())
        units += std::size_t(prop->CompName().size());
    // Without this check, a reader that dropped every text would also pass the limit below.
    EXPECT_GT(units, 0u);
    EXPECT_LE(units * 2, 2 * b.size());
}

// A missing text means that the property is not written at all. The form therefore keeps the
// Russian label and does not go back to the built-in "Name".
TEST_F(Translation, SwitchingToALanguageWithoutTheTextKeepsThePreviousOne) {
    const std::vector<lc3::TClass> classes = {Own({R("lblName-Caption", T("Имя"), kNone)})};
    EXPECT_TRUE(Translate(classes, 1049));
    EXPECT_TRUE(Translate(classes, 1033));
    ExpectState({{"Label", "Имя"}});
}

// The second call goes straight to LcTranslateComponent, since the language is still loaded. It
// finds the title equal to the translation and skips the write, so the count stays at 1.
TEST_F(Translation, TranslatingTwiceWritesNothingTheSecondTime) {
    const std::vector<lc3::TClass> classes = {Own({R("frmLangTest-Title", T("Заголовок"))})};
    EXPECT_TRUE(Translate(classes, 1049));
    EXPECT_TRUE(LcTranslateComponent(&form_));
    ExpectState({{"Title", "Заголовок"}, {"TitleWrites", "1"}});
}

// The last token in each list is the result of the extra call made with position 0, which returns
// the whole text.
struct TTokenCase {
    const char* text;
    std::vector<const char*> tokens; // taken until the position becomes 0, then once more
};

// Positions count from 1, and 0 means that nothing is left. "a--b" gives "a", an empty token and
// "b". "a-" gives only "a", because a dash at the end opens no further token.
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
        // The call comes before the test of p, so even an empty text yields one empty token.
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
