// The language-file tools: the source format, the builder and the dumper;
// and the language file we ship, checked against the program it serves.
#include "ApplyConfig.h"
#include "Classes.h"
#include "ConfigProgress.h"
#include "Klx45Test.h"
#include "LcUnitXE.h"
#include "LcsSource.h"
#include "Main.h"
#include "Program.h"
#include "ProgramPath.h"
#include "QtPrinters.h"
#include "ResModule.h"
#include "SetRelays.h"
#include "StressImage.h"
#include "StrngUtils.h"
#include "TxtConst.h"
#include "WebPassword.h"
#include "lang/LangFiles.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>

#include <gtest/gtest.h>

namespace {

// Parses under the name t.lcs, which starts each problem text. Without a list of the caller's the
// problems are dropped, so such a call shows a parse error only through a result that differs from
// the expected one.
lc3::TLanguageFile Parse(const QString& text, QStringList* problems = nullptr) {
    lc3::TLanguageFile file;
    QStringList own;
    lc3::ParseLcs(text, QStringLiteral("t.lcs"), file, problems ? *problems : own);
    return file;
}

// A raw string, so the escapes reach the parser as backslashes. Locales lists 1049 first, which
// makes index 0 the Russian and index 1 the German text. The two lines of frmMain-Caption stand
// apart on purpose: they must still become one record, at the place of the first.
const char kSource[] = R"(# sample
[Header]
Options = 1
Locales = 1049 1031

[Strings]
65166.1049 = Найдена новая метка
65166.1031 = Neuer Transponder erkannt
65167.1031 =
65160.1049 = Zeile\nzwei\t\\ \u00e4

[TfrmMain]
frmMain-Caption.1049 = \s\sОкно\s
rgrInterfaceType-Items(1).Strings.1031 = Bus
frmMain-Caption.1031 = Fenster
)";

TEST(LcsSource, ParsesHeaderStringsAndRecords) {
    QStringList problems;
    const lc3::TLanguageFile f = Parse(QString::fromUtf8(kSource), &problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(f.options, 1);
    EXPECT_EQ(f.locales, (std::vector<std::uint32_t>{1049, 1031}));
    EXPECT_EQ(f.strings.at(65166)[1], QStringLiteral("Neuer Transponder erkannt"));
    EXPECT_EQ(f.strings.at(65167)[0], std::nullopt) << "a missing line is no translation";
    EXPECT_EQ(f.strings.at(65167)[1], QString()) << "\"key =\" is an empty translation";
    EXPECT_EQ(f.strings.at(65160)[0], QStringLiteral("Zeile\nzwei\t\\ ä"));
    // Classes are found by their upper-case name; the spelling of the section heading is kept in
    // name.
    const lc3::TClass& main = f.classes.at(QStringLiteral("TFRMMAIN"));
    EXPECT_EQ(main.name, QStringLiteral("TfrmMain"));
    // Three lines give two records. This must stop the test on failure, as the lines below index
    // both.
    ASSERT_EQ(main.records.size(), 2u);
    EXPECT_EQ(main.records[0].path, QStringLiteral("frmMain-Caption"));
    EXPECT_EQ(main.records[0].texts[0], QStringLiteral("  Окно "));
    EXPECT_EQ(main.records[0].texts[1], QStringLiteral("Fenster"));
    EXPECT_EQ(main.records[1].path, QStringLiteral("rgrInterfaceType-Items(1).Strings"));
}

// Each source is broken in one place, and the expected text is only the start of the message:
// name, line and the beginning of the wording. For a translation given twice the line is that of
// the second one, 5, not of the first.
TEST(LcsSource, ReportsEachProblemWithItsLine) {
    const struct {
        const char* text;
        const char* problem;
    } cases[] = {
        {"[Header]\nLocales = 1049\n[Strings]\n65166.1031 = x\n", "t.lcs:4: locale 1031"},
        {"[Header]\nLocales = 1049\n[Strings]\n70000.1049 = x\n", "t.lcs:4: \"70000\""},
        {"[Header]\nLocales = 1049\n[Strings]\n65166 = x\n", "t.lcs:4: expected \"name.locale\""},
        {"[Header]\nLocales = 1049\n[T]\na-B.1049 = \\q\n", "t.lcs:4: bad escape"},
        {"[Header]\nLocales = 1049\n[Strings]\n65166.new = x\n", "t.lcs:4: \"65166.new\" takes"},
        {"[Header]\nLocales = 1049\n[T]\na.1049 = x\na.1049 = y\n",
         "t.lcs:5: translation given twice"},
        {"x.1049 = y\n", "t.lcs:1: a key before the first section"},
        {"[Header]\nOptions = one\n", "t.lcs:2: Options is no number"},
        {"[Bad Name]\n", "t.lcs:1: \"Bad Name\" is no class name"},
    };
    for (const auto& c : cases) {
        QStringList problems;
        Parse(QString::fromUtf8(c.text), &problems);
        // Stops here when nothing was reported, as first() must not be called on an empty list.
        ASSERT_FALSE(problems.isEmpty()) << c.text;
        EXPECT_TRUE(problems.first().startsWith(QString::fromUtf8(c.problem)))
            << problems.first().toStdString();
    }
}

// The values have what a plain line would lose: outer spaces, line breaks, tabs, backslashes, a
// control character and a no-break space, and also nothing at all. A null and an empty QString
// compare equal, so the empty case passes with either.
TEST(LcsSource, EscapesRoundTrip) {
    for (const QString& v :
         {QStringLiteral("  lead"), QStringLiteral("trail "), QStringLiteral("a\\b"),
          QStringLiteral("x\ny\r\tz"), QString(QChar(0x01)) + QStringLiteral("\u00A0"), QString(),
          QStringLiteral(" ")}) {
        QString back;
        ASSERT_TRUE(lc3::UnescapeValue(lc3::EscapeValue(v), back));
        EXPECT_EQ(back, v);
        // White space around a value does not count in the source, so the escaped form may have
        // none at its ends: a lone space has to come out as an escape.
        EXPECT_EQ(lc3::EscapeValue(v).trimmed(), lc3::EscapeValue(v)) << "survives trimming";
    }
}

// What the format allows and a plain source cannot say: a locale listed
// twice, resources and records without any text, a class without records,
// and several records for one path with an alias among them.
lc3::TLanguageFile Unusual() {
    using langtest::kNone;
    using langtest::T;
    lc3::TLanguageFile f;
    // Three locales, so each list of texts below has three places; the second 1049 has a place of
    // its own and is not merged with the first.
    f.locales = {1049, 1033, 1049};
    f.strings[65166] = {kNone, kNone, kNone};
    f.strings[65167] = {T("а"), T(""), kNone};
    f.classes[QStringLiteral("TFRMMAIN")] = {QStringLiteral("TfrmMain"), {}};
    // Three records have the very same path and a fourth differs from it only in case. They must
    // stay separate and keep their texts, or the comparison with the original fails.
    f.classes[QStringLiteral("TFORM")] = {
        QStringLiteral("TForm"),
        {{QStringLiteral("frmMain-Caption"), {T("первый"), kNone, kNone}},
         {QStringLiteral("lblA-Caption"), {kNone, kNone, kNone}},
         {QStringLiteral("frmMain-Caption"), {kNone, T("second"), kNone}},
         {QStringLiteral("FRMMAIN-caption"), {T("псевдоним"), kNone, kNone}},
         {QStringLiteral("frmMain-Caption"), {T("последний"), T("last"), kNone}}}};
    return f;
}

// Goes round twice: through a built image and the reader, then through the written source and the
// parser. Both results are compared with the original, so a loss is pinned to the binary or to the
// text side.
TEST(LcsSource, WhatTheFormatAllowsSurvivesADumpAndABuild) {
    const lc3::TLanguageFile original = Unusual();
    auto module = platform::TResModule::FromBytes(
        lc3::BuildLanguageFile(original, lc3::TImageKind::Pe32Plus));
    ASSERT_TRUE(module);
    lc3::TLanguageFile read;
    QStringList problems;
    ASSERT_TRUE(lc3::ReadLanguageFile(*module, read, problems));
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(read, original);
    const QString source = lc3::WriteLcs(read);
    EXPECT_EQ(Parse(source, &problems), original) << source.toStdString();
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

// Entries sharing one record are dumped once, and overlapping texts are read
// only up to twice the file's size: the dump stays in proportion to the file.
TEST(LanguageFileReader, DumpsACostlyFileInProportionToItsSize) {
    // Far more is asked for than a plain file has: 20000 entries on shared data and 3000
    // overlapping texts. Read one by one without a limit, they would grow the result well beyond
    // the file.
    lc3::TStressShape shape;
    shape.locales = 50;
    shape.sharedEntries = 20000;
    shape.overlapping = 3000;
    shape.names = 100;
    shape.languages = 10;
    const std::vector<std::uint8_t> bytes = lc3::BuildStressLanguageFile(1049, shape);
    auto module = platform::TResModule::FromBytes(bytes);
    ASSERT_TRUE(module);
    lc3::TLanguageFile file;
    QStringList problems;
    ASSERT_TRUE(lc3::ReadLanguageFile(*module, file, problems));
    // The reader still returns true when it leaves texts out; this problem is the only sign of it,
    // so a caller has to look at the list.
    EXPECT_TRUE(problems.contains(
        QStringLiteral("texts repeat beyond the size of the file; some were left out")));
    const lc3::TClass& main = file.classes.at(QStringLiteral("TFRMMAIN"));
    ASSERT_FALSE(main.records.empty());
    EXPECT_EQ(main.records.front().path, QStringLiteral("frmMain-Caption"));
    EXPECT_EQ(main.records.front().texts.back(), QStringLiteral("Hostile"));
    // One record for all the shared entries and at most one for each overlapping text: 3001 here,
    // where a record per entry would give more than 20000.
    EXPECT_LE(main.records.size(), 1u + shape.overlapping);
    // Counts UTF-16 units of paths and texts together; a missing text counts as 0. A unit takes
    // two bytes, so 2 * units is the size in bytes, held against twice the size of the file.
    std::size_t units = 0;
    for (const lc3::TRecord& r : main.records) {
        units += std::size_t(r.path.size());
        for (const lc3::TText& t : r.texts)
            units += t ? std::size_t(t->size()) : 0;
    }
    EXPECT_LE(2 * units, 2 * bytes.size());
}

// Holds no state; it only carries the image kind as the parameter of the tests.
class BuildAndRead : public testing::TestWithParam<lc3::TImageKind> {};

// The source is parsed once, then compared with what the image gives back and with what the dump
// of that gives. The expected value is the same for both image kinds, so the kind must leave no
// trace in the content.
TEST_P(BuildAndRead, ImageReadsBackIntoTheSameFile) {
    const lc3::TLanguageFile source = Parse(QString::fromUtf8(kSource));
    auto module = platform::TResModule::FromBytes(lc3::BuildLanguageFile(source, GetParam()));
    ASSERT_TRUE(module);
    lc3::TLanguageFile back;
    QStringList problems;
    ASSERT_TRUE(lc3::ReadLanguageFile(*module, back, problems));
    EXPECT_TRUE(problems.isEmpty());
    EXPECT_EQ(back, source);
    EXPECT_EQ(Parse(lc3::WriteLcs(back)), source);
}

// Runs the test once with a 32-bit image and once with a 64-bit one, whose headers differ in
// layout.
INSTANTIATE_TEST_SUITE_P(Kinds, BuildAndRead,
                         testing::Values(lc3::TImageKind::Pe32, lc3::TImageKind::Pe32Plus));

// Runs a tool to its end and returns its standard output followed by its error output. A caller
// that parses the result therefore also parses whatever the tool wrote as an error. After 60 s
// without an end the calling test is marked as failed, but the function goes on.
QString RunTool(const char* program, const QStringList& args, int* exitCode) {
    QProcess p;
    p.start(QString::fromLocal8Bit(program), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

// The shipped source; a parse problem fails the calling test.
lc3::TLanguageFile Shipped() {
    QFile source(QStringLiteral(KLX_SHIPPED_LCS));
    // EXPECT, not ASSERT, as GoogleTest's fatal checks work only in functions that return void.
    // When the file cannot be opened, an empty text is parsed and the caller goes on with an empty
    // language file.
    EXPECT_TRUE(source.open(QIODevice::ReadOnly));
    QStringList problems;
    lc3::TLanguageFile shipped = Parse(QString::fromUtf8(source.readAll()), &problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    return shipped;
}

TEST(Lc3Programs, ShippedSourceBuildsAndDumpsBackToTheSameTranslations) {
    const lc3::TLanguageFile shipped = Shipped();
    // The order counts too: it decides which index belongs to which language in each list of
    // texts.
    EXPECT_EQ(shipped.locales, (std::vector<std::uint32_t>{1033, 1049, 1031}));

    QTemporaryDir dir;
    const QString lc3 = dir.filePath(QStringLiteral("out.lc3"));
    int code = -1;
    // Uses the real programs on real files, so their handling of arguments and exit codes is
    // tested along with the library. Each exit code is checked before the result is used, with the
    // tool's output as the message.
    const QString built = RunTool(KLX_LC3BUILD, {QStringLiteral(KLX_SHIPPED_LCS), lc3}, &code);
    ASSERT_EQ(code, 0) << built.toStdString();
    const QString dump = RunTool(KLX_LC3DUMP, {lc3}, &code);
    ASSERT_EQ(code, 0) << dump.toStdString();
    EXPECT_EQ(Parse(dump), shipped);
}

TEST(Lc3Programs, BuilderWritesNothingOnProblemsAndDumperRefusesNonModules) {
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("bad.lcs"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Header]\nLocales = 1049\n[Strings]\n1.1033 = x\n");
    // Closing writes out what QFile still buffers; the builder is another process and would
    // otherwise find an empty or partial file.
    f.close();
    int code = 0;
    const QString out = RunTool(KLX_LC3BUILD, {bad, dir.filePath(QStringLiteral("x.lc3"))}, &code);
    EXPECT_NE(code, 0);
    // Looks anywhere in the output, as the tool is given a full path and may name the file with
    // its folder.
    EXPECT_TRUE(out.contains(QStringLiteral("bad.lcs:4:"))) << out.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.lc3"))));
    // The same source serves as input that is no module: it is plain text.
    RunTool(KLX_LC3DUMP, {bad}, &code);
    EXPECT_NE(code, 0);
}

// Every text of the program is given in every language, and the file names
// no string the program lacks.
TEST(Lc3ShippedFile, GivesEveryTextInEveryLanguage) {
    const lc3::TLanguageFile shipped = Shipped();
    // Goes from the program to the file, and the next loop goes back from the file to the program;
    // together they show that both have the same set of string numbers.
    for (const auto& [id, builtin] : HInstance.Strings()) {
        const auto found = shipped.strings.find(id);
        // Must end the test when the number is missing, as found is dereferenced right after.
        ASSERT_NE(found, shipped.strings.end()) << "no translation of " << id;
        for (std::size_t i = 0; i < shipped.locales.size(); ++i)
            EXPECT_TRUE(found->second[i].has_value()) << id << "." << shipped.locales[i];
    }
    for (const auto& entry : shipped.strings)
        EXPECT_TRUE(HInstance.Has(entry.first)) << "not a string of the program: " << entry.first;
    for (const auto& entry : shipped.classes)
        for (const lc3::TRecord& r : entry.second.records)
            for (std::size_t i = 0; i < shipped.locales.size(); ++i)
                EXPECT_TRUE(r.texts[i].has_value())
                    << entry.second.name.toStdString() << " " << r.path.toStdString() << "."
                    << shipped.locales[i];
}

// The program picks words by position and fills in each %s in turn.
TEST(Lc3ShippedFile, KeepsWordCountsAndPlaceholders) {
    const platform::TResStringRec wordLists[] = {SStatusWords, SModeNames, SNoYes, SSensorStates};
    // Splits at each single space and keeps empty parts, so a doubled space counts as one more
    // word: "a  b" gives 3. That is wanted, as an extra part would shift the positions behind it.
    const auto words = [](const QString& text) { return text.split(QLatin1Char(' ')).size(); };
    // Takes each percent sign with the character after it, in order: "%s of %d" gives "%s", "%d".
    // Comparing the lists catches a placeholder that is lost, changed or moved. A percent sign at
    // the very end is found as well, since the second character is optional.
    const auto placeholders = [](const QString& text) {
        QStringList found;
        for (const QRegularExpressionMatch& m :
             QRegularExpression(QStringLiteral("%.?")).globalMatch(text))
            found << m.captured();
        return found;
    };
    const lc3::TLanguageFile shipped = Shipped();
    for (const auto& [id, texts] : shipped.strings) {
        const QString builtin = HInstance.Text(id);
        // The id is copied under its own name because a lambda in C++17 cannot capture a
        // structured binding directly.
        const bool isWordList =
            std::any_of(std::begin(wordLists), std::end(wordLists),
                        [id = id](const platform::TResStringRec& r) { return r.Identifier == id; });
        for (std::size_t i = 0; i < texts.size(); ++i) {
            // A missing text is passed over here; the test for completeness reports it.
            if (!texts[i])
                continue;
            const std::string where = std::to_string(id) + "." + std::to_string(shipped.locales[i]);
            EXPECT_EQ(placeholders(*texts[i]), placeholders(builtin)) << where;
            if (isWordList) {
                EXPECT_EQ(words(*texts[i]), words(builtin)) << where;
            }
        }
    }
}

// A value keeps its name in every text of a language: the main window's
// captions, the preview's field names and the messages that name it. The
// name is what stands before the unit.
TEST(Lc3ShippedFile, NamesEachValueWithOneTermInEachLanguage) {
    struct Use {
        const char* caption; // a record of TfrmMain
        platform::TResStringRec words;
        int word;
    };
    // The number is the position of the word in its list. Two captions share word 0 of
    // SCfgChannelFields, so they must also agree with each other. Positions 2 and 4 of
    // SCfgAccessFields have no line here and are not compared.
    const Use uses[] = {
        {"lblChActiveCaption1-Caption", SCfgChannelFields, 0},
        {"cbxChanActiveMon1-Caption", SCfgChannelFields, 0},
        {"lblChMemTimeCaption1-Caption", SCfgChannelFields, 1},
        {"lblChDumpingCaption1-Caption", SCfgChannelFields, 2},
        {"cbxCheckOppositStd1-Caption", SCfgAccessFields, 0},
        {"cbxCarSensorStd1-Caption", SCfgAccessFields, 1},
        {"cbxGateSensStd1-Caption", SCfgAccessFields, 3},
        {"cbxResetByDcStd1-Caption", SCfgAccessFields, 5},
        {"cbxDelProcessedOne1-Caption", SCfgAccessFields, 6},
        {"cbxLockWhileAccessStd1-Caption", SCfgAccessFields, 7},
        {"cbxUseButtonStd1-Caption", SCfgAccessFields, 8},
        {"lblWaitTagOne1-Caption", SCfgAccessFields, 9},
        {"lblCarWaitTimeStd1-Caption", SCfgAccessFields, 10},
        {"lblAccWaitTimeStd1-Caption", SCfgAccessFields, 11},
        {"lblGateWaitTimeStd1-Caption", SCfgAccessFields, 12},
        {"lblAccDefaultTimeStd1-Caption", SCfgAccessFields, 13},
    };
    // The messages about a channel's value: the same name, in any case.
    const std::pair<const char*, platform::TResStringRec> messages[] = {
        {"lblChMemTimeCaption1-Caption", SNameMemTime},
        {"lblChDumpingCaption1-Caption", SNameDumping},
    };
    // "Wait time, s" gives "Wait time"; a text without a comma is taken whole.
    const auto term = [](const QString& text) {
        return text.section(QLatin1Char(','), 0, 0).trimmed();
    };
    const lc3::TLanguageFile shipped = Shipped();
    const auto& records = shipped.classes.at(QStringLiteral("TFRMMAIN")).records;
    // A missing record or text gives an empty string, which differs from any word that is not
    // empty. This matters for the messages, as every text contains an empty one: both of their
    // captions stand in uses too and are compared there.
    const auto caption = [&](const char* path, std::size_t locale) {
        const auto r = std::find_if(records.begin(), records.end(), [&](const lc3::TRecord& rec) {
            return rec.path == QLatin1String(path);
        });
        return r == records.end() ? QString() : r->texts[locale].value_or(QString());
    };
    const auto text = [&](const platform::TResStringRec& rec, std::size_t locale) {
        return shipped.strings.at(static_cast<std::uint32_t>(rec.Identifier))[locale].value_or(
            QString());
    };
    for (std::size_t i = 0; i < shipped.locales.size(); ++i) {
        SCOPED_TRACE(shipped.locales[i]);
        for (const Use& use : uses) {
            const QString word = PickWord(text(use.words, i), use.word);
            EXPECT_EQ(term(word), term(caption(use.caption, i))) << use.caption;
        }
        for (const auto& [path, message] : messages)
            EXPECT_TRUE(text(message, i).contains(term(caption(path, i)), Qt::CaseInsensitive))
                << text(message, i).toStdString() << " / " << caption(path, i).toStdString();
    }
}

// The text at `path` when it names one the translation can write: a string
// property with a setter, a line of a string list ("Items(1).Strings"), or a
// property of a collection's item ("Columns<0>.Caption").
std::optional<QString> TextAt(const QObject* target, const QString& path) {
    // Tries the list line, then the collection item, then the plain property. The patterns are
    // anchored at both ends and need different brackets, so a path fits at most one. An empty text
    // that exists is returned as an empty string; only a place that cannot be found or written
    // gives nullopt.
    platform::TPropInfo info;
    const QRegularExpressionMatch line =
        QRegularExpression(QStringLiteral(R"(^(\w+)\((\d+)\)\.Strings$)")).match(path);
    if (line.hasMatch()) {
        if (!platform::FindPublishedProperty(target, line.captured(1), &info) ||
            info.kind != platform::TPropKind::Object)
            return std::nullopt;
        // The cast gives null when the property holds some other object or none, which the next
        // check turns into nullopt along with an index past the end.
        const auto* list = qobject_cast<TStrings*>(platform::ObjectProperty(target, info));
        const int index = line.captured(2).toInt();
        if (list == nullptr || index >= list->Count())
            return std::nullopt;
        return list->Get(index);
    }
    const QRegularExpressionMatch item =
        QRegularExpression(QStringLiteral(R"(^(\w+)<(\d+)>\.(\w+)$)")).match(path);
    if (item.hasMatch()) {
        if (!platform::FindPublishedProperty(target, item.captured(1), &info) ||
            info.kind != platform::TPropKind::Object)
            return std::nullopt;
        const auto* items = qobject_cast<TCollection*>(platform::ObjectProperty(target, info));
        const int index = item.captured(2).toInt();
        if (items == nullptr || index >= items->Count())
            return std::nullopt;
        // "Columns<0>.Caption" becomes item 0 with the path "Caption". The last part can hold only
        // word characters, so the call goes one level deep and the item's property must pass the
        // checks for a plain one.
        return TextAt(items->Item(index), item.captured(3));
    }
    // A setter is asked for only here: the lines of a list change through the list object, even
    // when the property that holds it is read-only.
    if (!platform::FindPublishedProperty(target, path, &info) ||
        info.kind != platform::TPropKind::String || !info.writable)
        return std::nullopt;
    return info.property.read(target).toString();
}

// Gives each test the program's real windows under a program path inside a temporary folder. The
// path and the test settings are put in place before the windows are made. TearDown goes the other
// way: the windows first, then the language, then the path and the settings, so that nothing
// carries over to the next test. The folder is a member and outlasts all of this.
class Lc3ShippedWindows : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        platform::SetProgramFilePath(dir.filePath(QStringLiteral("klx45r-setup")));
        klx45r::test::ResetToDefaults();
        klx45r::test::SetTimeout(0);
        klx45r::test::SetTrafficInterval(0);
        CreateProgramWindows();
        // Made on demand by the reader configuration commands; owned by the main window.
        applyConfig = new TfrmApplyConfig(frmMain);
        configProgress = new TfrmConfigProgress(frmMain);
    }
    void TearDown() override {
        DestroyProgramWindows();
        LcFinalize();
        platform::SetProgramFilePath(QString());
        klx45r::test::ResetToDefaults();
    }

    // Each record of the windows checked here, with the object its component
    // name finds (nullptr: none) and its property path.
    struct TTarget {
        // Points into the language file given to Targets, which must therefore outlive the result;
        // a temporary passed there would leave this dangling.
        const lc3::TRecord* record;
        QObject* component;
        QString path;
    };
    std::vector<TTarget> Targets(const lc3::TLanguageFile& file) const {
        // Written in upper case, as the language file's classes are keyed.
        const struct {
            const char* cls;
            QObject* window;
        } windows[] = {{"TFRMMAIN", frmMain},
                       {"TFRMWEBPASSWORD", frmWebPassword},
                       {"TFRMRELAYS", frmRelays},
                       {"TFRMAPPLYCONFIG", applyConfig},
                       {"TFRMCONFIGPROGRESS", configProgress}};
        std::vector<TTarget> targets;
        for (const auto& w : windows) {
            const auto cls = file.classes.find(QString::fromLatin1(w.cls));
            // Notes the missing class as a failure and goes on with the other windows, as a
            // function with a result cannot use ASSERT.
            EXPECT_NE(cls, file.classes.end()) << w.cls;
            if (cls == file.classes.end())
                continue;
            for (const lc3::TRecord& r : cls->second.records) {
                // "frmMain-Caption" gives the component "frmMain" here and the property path
                // "Caption" below.
                const QString name = r.path.section(QLatin1Char('-'), 0, 0);
                // A record may name the window itself, as frmMain-Caption does; other names are
                // looked up among its components. Case does not matter in the comparison.
                QObject* component = name.compare(w.window->objectName(), Qt::CaseInsensitive) == 0
                                         ? w.window
                                         : platform::FindComponent(w.window, name);
                targets.push_back({&r, component, r.path.section(QLatin1Char('-'), 1, 1)});
            }
        }
        return targets;
    }

    QTemporaryDir dir;
    TfrmApplyConfig* applyConfig = nullptr;
    TfrmConfigProgress* configProgress = nullptr;
};

// A record naming a control or property the window lacks would silently
// translate nothing.
TEST_F(Lc3ShippedWindows, NameComponentsAndPropertiesOfTheirWindows) {
    const lc3::TLanguageFile shipped = Shipped();
    for (const TTarget& t : Targets(shipped)) {
        // Ends the test at the first unknown name, since TextAt needs an object to look at.
        ASSERT_NE(t.component, nullptr) << "no component for " << t.record->path.toStdString();
        EXPECT_TRUE(TextAt(t.component, t.path)) << t.record->path.toStdString();
    }
}

// Translation writes only what the file names, so English must follow
// another language in full and put every text back.
TEST_F(Lc3ShippedWindows, EachLanguageAppliesInFull) {
    const lc3::TLanguageFile shipped = Shipped();
    // The image goes to disk because LcLoadLanguage takes a path; the folder is removed with the
    // fixture.
    const QString path = dir.filePath(QStringLiteral("shipped.lc3"));
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    const std::vector<std::uint8_t> image =
        lc3::BuildLanguageFile(shipped, lc3::TImageKind::Pe32Plus);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<qint64>(image.size()));
    // The loader opens the file by its path, so the last buffered bytes have to be written before
    // that.
    out.close();
    for (const std::uint32_t lcid : {1049u, 1031u, 1033u}) {
        ASSERT_EQ(LcLoadLanguage(path, lcid, nullptr, nullptr), 1) << lcid;
        EXPECT_TRUE(LcTranslateComponent(frmMain)) << lcid;
        EXPECT_TRUE(LcTranslateComponent(frmWebPassword)) << lcid;
        EXPECT_TRUE(LcTranslateComponent(frmRelays)) << lcid;
        EXPECT_TRUE(LcTranslateComponent(applyConfig)) << lcid;
        EXPECT_TRUE(LcTranslateComponent(configProgress)) << lcid;
        // Turns the locale into its place in the file's order: 1049 gives 1, 1031 gives 2, 1033
        // gives 0. A locale that is not listed gives the size of the list, at which at() below
        // throws instead of reading past the end.
        const std::size_t index = static_cast<std::size_t>(
            std::find(shipped.locales.begin(), shipped.locales.end(), lcid) -
            shipped.locales.begin());
        for (const TTarget& t : Targets(shipped)) {
            ASSERT_NE(t.component, nullptr) << t.record->path.toStdString();
            // Compares two optionals, so a property that is not there would equal a text that is
            // not given. The tests above rule out both: each record has its texts, and each path
            // leads to a property.
            EXPECT_EQ(TextAt(t.component, t.path), t.record->texts.at(index))
                << t.record->path.toStdString() << "." << lcid;
        }
    }
}

} // namespace
