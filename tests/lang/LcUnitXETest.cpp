// The language engine: loading, language indexes, resource strings and the
// redirection of the resource-string routine.
#include "LcUnitXE.h"
#include "LangFiles.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>

using langtest::kNone;
using langtest::T;

namespace {

// Longer than the 1023 characters a built-in text may have, so the cut can be seen. It must stay
// above kTable, whose initializer takes its c_str().
const std::string kLongText(1100, 'L');

// The built-in texts behind every lookup. Identifier 65161 is present but empty, while 65000, used
// by a later case, is absent; both read as an empty text.
const platform::TModule kTable{
    {65166, "New tag found"}, {65167, "Tag loss..."},     {65140, "Tag send to chan. 1"},
    {65155, "No Yes"},        {65160, kLongText.c_str()}, {65161, ""},
};

platform::TResStringRec Rec(std::uintptr_t id) {
    return {&kTable, id};
}

// Goes through the platform's routine instead of calling the engine, so the answer shows which
// target is installed at that moment.
QString Fetch(std::uintptr_t id) {
    const platform::TResStringRec rec = Rec(id);
    return platform::LoadResString(&rec);
}

// The strings cover three states: 65166 has both texts, 65167 has none for 1049 and an empty one
// for 1033, and 65155 has only the one for 1049. Texts stand in the order of the locales.
lc3::TLanguageFile TwoLanguages(std::int32_t options = 0) {
    lc3::TLanguageFile f;
    f.options = options;
    f.locales = {1049, 1033};
    f.strings[65166] = {T("Найдена новая метка"), T("New tag (en)")};
    f.strings[65167] = {kNone, T("")};
    f.strings[65155] = {T("Нет Да"), kNone};
    return f;
}

class Engine : public testing::Test {
protected:
    // Every test also checks that, once finalized, the built-in routine is back in place, so no
    // redirection leaks into the next test.
    void TearDown() override {
        LcFinalize();
        EXPECT_EQ(platform::LoadResStringTarget(), &platform::BuiltinLoadResString);
    }
    QString Write(const lc3::TLanguageFile& f, const QString& name = QStringLiteral("a.lc3")) {
        return langtest::WriteBytes(dir_, name,
                                    lc3::BuildLanguageFile(f, lc3::TImageKind::Pe32Plus));
    }
    // Builds a Pe32 image where Write builds Pe32Plus, so the loader meets both kinds.
    QString WriteRaw(const std::vector<lc3::TPeResource>& resources) {
        return langtest::WriteBytes(dir_, QStringLiteral("raw.lc3"),
                                    lc3::BuildResourceImage(resources, lc3::TImageKind::Pe32));
    }
    // The result is a temporary: a c_str() taken from it is good only until the end of the full
    // expression, which is why callers convert inside the call itself.
    static std::u16string U16(const QString& s) { return s.toStdU16String(); }

    QTemporaryDir dir_;
};

// Takes exactly 8 characters of the signature and cuts or pads with zeros to the wanted size. The
// count goes into byte 12 alone, enough for the small numbers used here; at 15 bytes it is left
// out.
std::vector<std::uint8_t> Header(const char* sign, std::int32_t count, std::size_t size) {
    std::vector<std::uint8_t> b(sign, sign + 8);
    b.resize(size);
    if (size >= 16)
        b[12] = std::uint8_t(count);
    return b;
}

struct TLoadCase {
    const char* name;
    std::vector<lc3::TPeResource> resources; // empty: the file is no module at all
    std::uint32_t lcid;
    std::int32_t expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TLoadCase& c, std::ostream* os) {
    *os << c.name;
}

class EngineLoad : public Engine, public testing::WithParamInterface<TLoadCase> {};

// Uses a TLcf of its own, so the global language and the redirection stay out of these cases.
TEST_P(EngineLoad, LoadLibAnswersAsTheFileAllows) {
    QString path;
    if (GetParam().resources.empty())
        path = langtest::WriteBytes(dir_, QStringLiteral("text.lc3"), {'h', 'e', 'l', 'l', 'o'});
    else
        path = WriteRaw(GetParam().resources);
    TLcf lcf;
    EXPECT_EQ(lcf.LoadLib(U16(path).c_str(), GetParam().lcid, nullptr, nullptr, nullptr),
              GetParam().expected);
}

lc3::TPeResource HeaderRes(std::vector<std::uint8_t> bytes) {
    return {QStringLiteral("LCHEADE3"), 0, std::move(bytes)};
}

// The answers have three levels: -1 for a file without a usable header, 0 for a good header that
// doesn't list the locale, and 1 for a listed one. A count of 9 in a 16-byte header leaves no room
// for any locale, which gives 0 and not -1. Locale 0 is looked up like any other number.
INSTANTIATE_TEST_SUITE_P(
    Files, EngineLoad,
    testing::Values(
        TLoadCase{"NotAModule", {}, 1049, -1},
        TLoadCase{"NoHeader", {{QStringLiteral("65166"), 0, {0}}}, 1049, -1},
        TLoadCase{"HeaderOf15Bytes", {HeaderRes(Header("LCHEADER", 0, 15))}, 1049, -1},
        TLoadCase{"OtherSignature", {HeaderRes(Header("LCHEADEX", 0, 16))}, 1049, -1},
        TLoadCase{"HeaderUnderNumericId", {{QString(), 1, Header("LCHEADER", 0, 16)}}, 1049, -1},
        TLoadCase{"HeaderOf16BytesListsNothing", {HeaderRes(Header("LCHEADER", 0, 16))}, 1049, 0},
        TLoadCase{"CountBeyondResource", {HeaderRes(Header("LCHEADER", 9, 16))}, 1049, 0},
        TLoadCase{"ListedLocale",
                  {HeaderRes(lc3::EncodeHeader(lc3::TLanguageFile{0, {1049, 1033}, {}, {}}))},
                  1033,
                  1},
        TLoadCase{"UnlistedLocale",
                  {HeaderRes(lc3::EncodeHeader(lc3::TLanguageFile{0, {1049, 1033}, {}, {}}))},
                  1031,
                  0},
        TLoadCase{"LocaleZeroNotListed",
                  {HeaderRes(lc3::EncodeHeader(lc3::TLanguageFile{0, {1049}, {}, {}}))},
                  0,
                  0},
        TLoadCase{"LocaleZeroListed",
                  {HeaderRes(lc3::EncodeHeader(lc3::TLanguageFile{0, {1049, 0}, {}, {}}))},
                  0,
                  1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Engine, MissingFileIsUnusable) {
    TLcf lcf;
    EXPECT_EQ(lcf.LoadLib(U16(dir_.filePath(QStringLiteral("none.lc3"))).c_str(), 1049, nullptr,
                          nullptr, nullptr),
              -1);
}

// With locales {1049, 1033}, 1033 has position 1. Option bit 0 raises its string index to 2 and
// leaves its property index at 1. The text is found either way, so builder and reader agree on the
// shift.
TEST_F(Engine, OptionBitZeroShiftsOnlyTheStringIndex) {
    for (std::int32_t options : {0, 1}) {
        const QString path = Write(TwoLanguages(options));
        TLcf lcf;
        ASSERT_EQ(lcf.LoadLib(U16(path).c_str(), 1049, nullptr, nullptr, nullptr), 1);
        std::int32_t langIndex = -1, propIndex = -1;
        std::uint32_t codePage = 0;
        ASSERT_TRUE(lcf.GetLangIndex(1033, &langIndex, &propIndex, codePage));
        EXPECT_EQ(langIndex, options == 1 ? 2 : 1);
        EXPECT_EQ(propIndex, 1);
        EXPECT_EQ(codePage, 1252u);
        const platform::TResStringRec rec = Rec(65166);
        EXPECT_EQ(lcf.GetResString(&rec), QStringLiteral("Найдена новая метка"));
    }
}

// 1033 stands at positions 0 and 2, each with a text of its own, so the result shows which
// position was used.
TEST_F(Engine, DuplicateLocaleCountsAtItsFirstPosition) {
    lc3::TLanguageFile f = TwoLanguages();
    f.locales = {1033, 1049, 1033};
    f.strings[65166] = {T("first"), T("ru"), T("third")};
    TLcf lcf;
    ASSERT_EQ(lcf.LoadLib(U16(Write(f)).c_str(), 1033, nullptr, nullptr, nullptr), 1);
    const platform::TResStringRec rec = Rec(65166);
    EXPECT_EQ(lcf.GetResString(&rec), QStringLiteral("first"));
}

std::vector<std::int32_t> gCalls;
std::int32_t gAnswer = 1;
// The user pointer must arrive unchanged, and the return value decides whether the listing goes
// on.
std::int32_t Record(std::int32_t lcid, void* pUd) {
    EXPECT_EQ(pUd, &gCalls);
    gCalls.push_back(lcid);
    return gAnswer;
}

// Answering 0 after 1049 ends the listing before 1033 is reported, yet the load of 1033 still
// succeeds: the callback stops the calls, not the search for the locale.
TEST_F(Engine, CallbackRunsPerLanguageInOrderAndStopsAtZero) {
    const QString path = Write(TwoLanguages());
    for (std::int32_t answer : {1, 0}) {
        gCalls.clear();
        gAnswer = answer;
        TLcf lcf;
        EXPECT_EQ(lcf.LoadLib(U16(path).c_str(), 1033, &Record, nullptr, &gCalls), 1);
        const std::vector<std::int32_t> expected =
            answer == 1 ? std::vector<std::int32_t>{1049, 1033} : std::vector<std::int32_t>{1049};
        EXPECT_EQ(gCalls, expected);
    }
}

// A size of 24 or a null record is refused with -1, and GetLangIndex confirms that no header was
// taken in. The same object then loads normally once the size is 32.
TEST_F(Engine, LoadLibExRefusesAWrongRecordWithoutOpeningTheFile) {
    const QString path = Write(TwoLanguages());
    TLcf lcf;
    TLcLoadOpts opts{24, 1049, nullptr, nullptr, nullptr};
    EXPECT_EQ(lcf.LoadLibEx(U16(path).c_str(), &opts), -1);
    EXPECT_EQ(lcf.LoadLibEx(U16(path).c_str(), nullptr), -1);
    std::uint32_t codePage = 0;
    EXPECT_FALSE(lcf.GetLangIndex(1049, nullptr, nullptr, codePage)) << "no header read";
    opts.iSize = 32;
    EXPECT_EQ(lcf.LoadLibEx(U16(path).c_str(), &opts), 1);
}

TEST_F(Engine, RedirectionIsInstalledWhileALanguageIsLoadedAndRestoredAfter) {
    const QString path = Write(TwoLanguages());
    EXPECT_EQ(Fetch(65166), QStringLiteral("New tag found"));
    ASSERT_EQ(LcLoadLanguage(path, 1049, nullptr, nullptr), 1);
    EXPECT_EQ(platform::LoadResStringTarget(), &LcLoadResString);
    EXPECT_EQ(Fetch(65166), QStringLiteral("Найдена новая метка"));

    ASSERT_EQ(LcLoadLanguage(path, 1033, nullptr, nullptr), 1);
    EXPECT_EQ(Fetch(65166), QStringLiteral("New tag (en)"));

    // Failing to find the locale also drops the language loaded before: 1033 does not stay active,
    // and built-in texts are served again.
    EXPECT_EQ(LcLoadLanguage(path, 1031, nullptr, nullptr), 0);
    EXPECT_EQ(oActiveLcf, nullptr);
    EXPECT_EQ(platform::LoadResStringTarget(), &platform::BuiltinLoadResString);
    EXPECT_EQ(Fetch(65166), QStringLiteral("New tag found"));
}

TEST_F(Engine, FinalizeRestoresTheRoutine) {
    ASSERT_EQ(LcLoadLanguage(Write(TwoLanguages()), 1049, nullptr, nullptr), 1);
    LcFinalize();
    EXPECT_EQ(oActiveLcf, nullptr);
    EXPECT_EQ(platform::LoadResStringTarget(), &platform::BuiltinLoadResString);
    EXPECT_EQ(Fetch(65166), QStringLiteral("New tag found"));
}

struct TFetchCase {
    const char* name;
    std::uint32_t lcid;
    std::uintptr_t id;
    QString expected;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const TFetchCase& c, std::ostream* os) {
    *os << c.name;
}

class EngineFetch : public Engine, public testing::WithParamInterface<TFetchCase> {};

TEST_P(EngineFetch, ServesTranslationOrBuiltinText) {
    ASSERT_EQ(LcLoadLanguage(Write(TwoLanguages()), GetParam().lcid, nullptr, nullptr), 1);
    EXPECT_EQ(Fetch(GetParam().id), GetParam().expected);
}

// A missing text is stored with a negative length and falls back to the built-in one, while a
// length of zero is a real translation that is empty. For 65167 this gives "Tag loss..." in 1049
// and an empty text in 1033.
INSTANTIATE_TEST_SUITE_P(
    Texts, EngineFetch,
    testing::Values(
        TFetchCase{"Translated", 1049, 65155, QStringLiteral("Нет Да")},
        TFetchCase{"NegativeLengthGivesBuiltin", 1049, 65167, QStringLiteral("Tag loss...")},
        TFetchCase{"EmptyTranslationIsEmpty", 1033, 65167, QString()},
        TFetchCase{"NoResourceGivesBuiltin", 1049, 65140, QStringLiteral("Tag send to chan. 1")},
        TFetchCase{"LongBuiltinCutTo1023", 1049, 65160, QString(1023, QLatin1Char('L'))},
        TFetchCase{"EmptyBuiltin", 1049, 65161, QString()},
        TFetchCase{"MissingBuiltin", 1049, 65000, QString()}),
    [](const auto& info) { return std::string(info.param.name); });

// The text is static, so its address stays valid for every fetch. The ASSERT makes sure that this
// address really lies in the range treated as a pointer. A loaded language must not change the
// result, and a null record gives an empty text.
TEST_F(Engine, IdentifierFrom0x10000IsATextAddress) {
    static const char16_t text[] = u"direct text";
    const platform::TResStringRec rec{&kTable, reinterpret_cast<std::uintptr_t>(text)};
    ASSERT_GE(rec.Identifier, 0x10000u);
    EXPECT_EQ(platform::LoadResString(&rec), QStringLiteral("direct text"));
    ASSERT_EQ(LcLoadLanguage(Write(TwoLanguages()), 1049, nullptr, nullptr), 1);
    EXPECT_EQ(platform::LoadResString(&rec), QStringLiteral("direct text"));
    EXPECT_EQ(LcLoadResString(nullptr), QString());
}

TEST_F(Engine, RegProcsWithANullArgumentInstallsNothing) {
    {
        // The inner scope destroys the object before the last check, so its destructor must leave
        // the built-in routine alone too.
        TLcf lcf;
        lcf.RegProcs(nullptr, &platform::LoadResStringTarget());
        lcf.RegProcs(&LcLoadResString, nullptr);
        EXPECT_EQ(platform::LoadResStringTarget(), &platform::BuiltinLoadResString);
    }
    EXPECT_EQ(platform::LoadResStringTarget(), &platform::BuiltinLoadResString);
}

std::int32_t gHookLcid = 0;
// The locale is passed in and out: 0 in gHookLcid leaves it as it came. The returned 4 is the
// number of characters cut from the front of a built-in text.
std::int32_t Hook(const QString& text, std::int32_t& lcid, std::int32_t& codePage, void*) {
    EXPECT_FALSE(text.isEmpty());
    if (gHookLcid != 0)
        lcid = gHookLcid;
    codePage = 866;
    return 4;
}

TEST_F(Engine, HookMayChangeTheLocaleOrCutTheBuiltinText) {
    TLcf lcf;
    TLcLoadOpts opts{32, 1049, nullptr, &Hook, nullptr};
    ASSERT_EQ(lcf.LoadLibEx(U16(Write(TwoLanguages())).c_str(), &opts), 1);
    gHookLcid = 0;
    const platform::TResStringRec loss = Rec(65167), found = Rec(65166);
    // No text for 1049, so the built-in "Tag loss..." loses its first 4 characters. The next check
    // has a translation, which is not cut.
    EXPECT_EQ(lcf.GetResString(&loss), QStringLiteral("loss..."));
    EXPECT_EQ(lcf.GetResString(&found), QStringLiteral("Найдена новая метка"));
    gHookLcid = 1033;
    EXPECT_EQ(lcf.GetResString(&found), QStringLiteral("New tag (en)"));
    // 1031 is not in the file, so the lookup falls back to "New tag found", again without its
    // first 4 characters.
    gHookLcid = 1031;
    EXPECT_EQ(lcf.GetResString(&found), QStringLiteral("tag found")) << "unlisted: built-in";
}

// With no language loaded the call answers false and leaves the object as it was.
TEST_F(Engine, TranslateComponentWithoutEngineIsFalse) {
    QObject object;
    object.setObjectName(QStringLiteral("frmX"));
    EXPECT_FALSE(LcTranslateComponent(&object));
    EXPECT_EQ(object.objectName(), QStringLiteral("frmX"));
}

} // namespace
