// The language-file tools: the source format, the builder and the dumper.
#include "LcsSource.h"
#include "ResModule.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

lc3::TLanguageFile Parse(const QString& text, QStringList* problems = nullptr) {
    lc3::TLanguageFile file;
    QStringList own;
    lc3::ParseLcs(text, QStringLiteral("t.lcs"), file, problems ? *problems : own);
    return file;
}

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
    const lc3::TClass& main = f.classes.at(QStringLiteral("TFRMMAIN"));
    EXPECT_EQ(main.name, QStringLiteral("TfrmMain"));
    ASSERT_EQ(main.records.size(), 2u);
    EXPECT_EQ(main.records[0].path, QStringLiteral("frmMain-Caption"));
    EXPECT_EQ(main.records[0].texts[0], QStringLiteral("  Окно "));
    EXPECT_EQ(main.records[0].texts[1], QStringLiteral("Fenster"));
    EXPECT_EQ(main.records[1].path, QStringLiteral("rgrInterfaceType-Items(1).Strings"));
}

TEST(LcsSource, ReportsEachProblemWithItsLine) {
    const struct {
        const char* text;
        const char* problem;
    } cases[] = {
        {"[Header]\nLocales = 1049\n[Strings]\n65166.1031 = x\n", "t.lcs:4: locale 1031"},
        {"[Header]\nLocales = 1049\n[Strings]\n70000.1049 = x\n", "t.lcs:4: \"70000\""},
        {"[Header]\nLocales = 1049\n[Strings]\n65166 = x\n", "t.lcs:4: expected \"name.locale\""},
        {"[Header]\nLocales = 1049\n[T]\na-B.1049 = \\q\n", "t.lcs:4: bad escape"},
        {"[Header]\nLocales = 1049 1049\n", "t.lcs:2: locale 1049 listed twice"},
        {"[Header]\nLocales = 1049\n[T]\na.1049 = x\na.1049 = y\n",
         "t.lcs:5: translation given twice"},
        {"x.1049 = y\n", "t.lcs:1: a key before the first section"},
        {"[Header]\nOptions = one\n", "t.lcs:2: Options is no number"},
        {"[Bad Name]\n", "t.lcs:1: \"Bad Name\" is no class name"},
    };
    for (const auto& c : cases) {
        QStringList problems;
        Parse(QString::fromUtf8(c.text), &problems);
        ASSERT_FALSE(problems.isEmpty()) << c.text;
        EXPECT_TRUE(problems.first().startsWith(QString::fromUtf8(c.problem)))
            << problems.first().toStdString();
    }
}

TEST(LcsSource, EscapesRoundTrip) {
    for (const QString& v :
         {QStringLiteral("  lead"), QStringLiteral("trail "), QStringLiteral("a\\b"),
          QStringLiteral("x\ny\r\tz"), QString(QChar(0x01)) + QStringLiteral("\u00A0"), QString(),
          QStringLiteral(" ")}) {
        QString back;
        ASSERT_TRUE(lc3::UnescapeValue(lc3::EscapeValue(v), back));
        EXPECT_EQ(back, v);
        EXPECT_EQ(lc3::EscapeValue(v).trimmed(), lc3::EscapeValue(v)) << "survives trimming";
    }
}

class BuildAndRead : public testing::TestWithParam<lc3::TImageKind> {};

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

INSTANTIATE_TEST_SUITE_P(Kinds, BuildAndRead,
                         testing::Values(lc3::TImageKind::Pe32, lc3::TImageKind::Pe32Plus));

QString RunTool(const char* program, const QStringList& args, int* exitCode) {
    QProcess p;
    p.start(QString::fromLocal8Bit(program), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

TEST(Lc3Programs, ShippedSourceBuildsAndDumpsBackToTheSameTranslations) {
    QFile source(QStringLiteral(KLX_SHIPPED_LCS));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QStringList problems;
    const lc3::TLanguageFile shipped = Parse(QString::fromUtf8(source.readAll()), &problems);
    ASSERT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(shipped.locales, (std::vector<std::uint32_t>{1049, 1031}));

    QTemporaryDir dir;
    const QString lc3 = dir.filePath(QStringLiteral("out.lc3"));
    int code = -1;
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
    f.close();
    int code = 0;
    const QString out = RunTool(KLX_LC3BUILD, {bad, dir.filePath(QStringLiteral("x.lc3"))}, &code);
    EXPECT_NE(code, 0);
    EXPECT_TRUE(out.contains(QStringLiteral("bad.lcs:4:"))) << out.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.lc3"))));
    RunTool(KLX_LC3DUMP, {bad}, &code);
    EXPECT_NE(code, 0);
}

} // namespace
