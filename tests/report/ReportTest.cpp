// The commissioning report read back with poppler's tools: what it says, in
// which language, on which paper, with which fonts.
#include "ReportFixture.h"
#include "SampleCommissioning.h"

#include "CommissioningReport.h"
#include "ReaderConfig.h"
#include "StrngUtils.h"
#include "TxtConst.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

using fleet::StepResult;

class Report : public testing::Test {
protected:
    QString Draw(const fleet::Commissioning& c, const QPageSize& size = QPageSize(QPageSize::A4)) {
        const QString path = dir_.filePath(QStringLiteral("report.pdf"));
        const fleet::Outcome saved = report::SaveCommissioningReport(c, path, size);
        EXPECT_TRUE(saved.Ok()) << saved.error.toStdString();
        return path;
    }

    QTemporaryDir dir_;
};

// The first line of a table row that starts with `name`: a line that holds
// more than the name, so a heading of the same words is passed over.
QString LineWith(const QString& text, const QString& name) {
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (line.contains(name) && line.simplified() != name)
            return line;
    return QString();
}

QString Simplified(const QString& text) {
    return text.simplified();
}

TEST_F(Report, HoldsTheHeaderIdentityAndEveryConfigurationValue) {
    const fleet::Commissioning c = sample::SampleCommissioning();
    const QString text = reporttest::PdfText(Draw(c));
    const QString flat = Simplified(text);
    // The markup characters of the site stand as typed.
    for (const QString& expected :
         {QStringLiteral("Commissioning report"), c.site, c.gate, c.installer,
          fleet::SerialReadOutText(c.serial), QStringLiteral("39 30 12 45 01 02 01"),
          QStringLiteral("KLX45R"), QStringLiteral("1.12"), QStringLiteral("2026-12-15")})
        EXPECT_TRUE(flat.contains(expected)) << expected.toStdString();
    for (int i = 0; i < reader::kFieldCount; ++i) {
        const auto f = static_cast<reader::Field>(i);
        const QString name = reader::FieldName(f);
        const QString line = LineWith(text, name);
        ASSERT_FALSE(line.isEmpty()) << "no row for " << name.toStdString();
        EXPECT_TRUE(line.contains(reader::DisplayText(f, c.config.Get(f))))
            << name.toStdString() << ": " << line.toStdString();
    }
}

struct LanguageCase {
    std::uint32_t lcid;
    const char* title;
    const char* page;         // the first page's number line
    const char* synchronised; // the clock step's measured value
};

class ReportLanguage : public Report, public testing::WithParamInterface<LanguageCase> {};

// Each step's row says its own result, and a failed step says failed, not
// passed and not skipped: the check takes the failed word out of its row
// first, since "nicht bestanden" holds "bestanden".
TEST_P(ReportLanguage, EachStepSaysItsResultInTheStoredLanguage) {
    const LanguageCase& p = GetParam();
    const reporttest::Language language(p.lcid);
    ASSERT_TRUE(language.Loaded());
    fleet::Commissioning c = sample::SampleCommissioning();
    c.language = p.lcid;
    const QString text = reporttest::PdfText(Draw(c));
    EXPECT_TRUE(text.contains(QString::fromUtf8(p.title))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8(p.page))) << text.toStdString();

    // Only the steps' table: "Fahrzeug" is also in "Kanal 1: Fahrzeugsensor".
    const QString table = text.mid(text.indexOf(ResText(SRptStepsHeading)));
    const QString results = ResText(SRptResultWords);
    const QString steps = ResText(SRptStepNames);
    for (const fleet::CommissioningStep& s : c.steps) {
        QString name = PickWord(steps, static_cast<int>(s.kind));
        if (s.channel != 0)
            name = FormatText(ResText(SRptChannelStep), {name, QString::number(s.channel)});
        QString row = LineWith(table, name);
        ASSERT_FALSE(row.isEmpty()) << name.toStdString();
        const QString own = PickWord(results, static_cast<int>(s.result));
        EXPECT_TRUE(row.contains(own)) << row.toStdString();
        row.remove(own);
        for (int other = 0; other < 3; ++other)
            EXPECT_FALSE(row.contains(PickWord(results, other))) << row.toStdString();
    }
    // The reasons and the measured values come along; a yes in the language.
    EXPECT_TRUE(Simplified(text).contains(QStringLiteral("no change within 120 s")));
    EXPECT_TRUE(Simplified(text).contains(QStringLiteral("tag 00AB12CD: Gate opened")));
    EXPECT_TRUE(Simplified(text).contains(QString::fromUtf8(p.synchronised))) << text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Languages, ReportLanguage,
                         testing::Values(LanguageCase{1033, "Commissioning report", "Page 1 of",
                                                      "Synchronised: Yes"},
                                         LanguageCase{1031, "Inbetriebnahmeprotokoll",
                                                      "Seite 1 von", "Synchronisiert: Ja"},
                                         LanguageCase{1049, "Протокол ввода в эксплуатацию",
                                                      "Страница 1 из", "Синхронизировано: Да"}),
                         [](const testing::TestParamInfo<LanguageCase>& info) {
                             return std::to_string(info.param.lcid);
                         });

TEST_F(Report, EmbedsEveryFont) {
    const reporttest::Language russian(1049);
    const QString fonts =
        reporttest::Poppler(QStringLiteral("pdffonts"), Draw(sample::SampleCommissioning()));
    const QStringList lines = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 2) << fonts.toStdString(); // two header lines, then the fonts
    for (const QString& line : lines.mid(2)) {
        // name type encoding emb sub uni object-id: emb is the fifth from the end.
        const QStringList columns = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ASSERT_GE(columns.size(), 6) << line.toStdString();
        EXPECT_EQ(columns.at(columns.size() - 5), QStringLiteral("yes")) << line.toStdString();
        EXPECT_TRUE(line.contains(QLatin1String("DejaVu"))) << line.toStdString();
    }
}

// Every page carries "Page N of M" with the document's own count.
TEST_F(Report, NumbersEveryPageOfTheTotal) {
    const QString pdf = Draw(sample::SampleCommissioning());
    const QRegularExpression pagesLine(QStringLiteral(R"(Pages:\s+(\d+))"));
    const int pages =
        pagesLine.match(reporttest::Poppler(QStringLiteral("pdfinfo"), pdf)).captured(1).toInt();
    ASSERT_GE(pages, 2);
    const QStringList texts = reporttest::PdfText(pdf).split(QLatin1Char('\f'));
    for (int page = 1; page <= pages; ++page)
        EXPECT_TRUE(
            texts.at(page - 1).contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages)))
            << page;
}

// However long the steps' table grows, both signature blocks stand whole on
// one page: their names and the lines under them.
TEST_F(Report, SignaturesAreNeverCutByAPageBreak) {
    fleet::Commissioning c = sample::SampleCommissioning();
    fleet::CommissioningStep& vehicle = c.steps.at(6);
    for (int extra = 0; extra < 24; ++extra) {
        vehicle.values.push_back(
            {fleet::kMeasureTransaction, QStringLiteral("tag %1: Gate opened").arg(extra)});
        const QStringList pages = reporttest::PdfText(Draw(c)).split(QLatin1Char('\f'));
        for (const QString& page : pages) {
            if (!page.contains(QLatin1String("Customer")) &&
                !page.contains(QLatin1String("Name, date, signature")))
                continue;
            EXPECT_TRUE(page.contains(QLatin1String("Installer: ")) &&
                        page.contains(QLatin1String("Customer")) &&
                        page.count(QLatin1String("Name, date, signature")) == 2)
                << extra << " transactions:\n"
                << page.toStdString();
        }
    }
}

// The plot takes whatever cycles a radio step holds: one, none received,
// the largest counts, hundreds of cycles.
TEST_F(Report, DrawsTheRadioPlotOfAnyCycles) {
    const std::vector<std::vector<fleet::RadioCycle>> cases = {
        {{40, 35}},
        {{0, 0}, {0, 0}},
        {{std::numeric_limits<int>::max(), std::numeric_limits<int>::max() - 1}, {1, 0}},
        std::vector<fleet::RadioCycle>(500, fleet::RadioCycle{40, 30}),
    };
    for (const auto& cycles : cases) {
        fleet::Commissioning c = sample::SampleCommissioning();
        c.steps.at(4).cycles = cycles;
        EXPECT_TRUE(Simplified(reporttest::PdfText(Draw(c)))
                        .contains(QLatin1String("Radio test, channel 1: receptions per cycle")))
            << cycles.size() << " cycles";
    }
}

struct PaperCase {
    QLocale::Country country;
    const char* pdfinfoSize;
};

class ReportPaper : public Report, public testing::WithParamInterface<PaperCase> {};

TEST_P(ReportPaper, FollowsTheLocalesMeasurementSystem) {
    const QLocale locale(QLocale::English, GetParam().country);
    const QString pdf =
        Draw(sample::SampleCommissioning(), report::PageSizeFor(locale.measurementSystem()));
    EXPECT_TRUE(reporttest::Poppler(QStringLiteral("pdfinfo"), pdf)
                    .contains(QLatin1String(GetParam().pdfinfoSize)));
}

INSTANTIATE_TEST_SUITE_P(Countries, ReportPaper,
                         testing::Values(PaperCase{QLocale::UnitedStates, "612 x 792 pts (letter)"},
                                         PaperCase{QLocale::Germany, "(A4)"},
                                         PaperCase{QLocale::UnitedKingdom, "(A4)"}));

struct SystemLocaleCase {
    const char* lcAll;
    const char* paper; // QPageSize::key()
};

class ReportSystemPaper : public testing::TestWithParam<SystemLocaleCase> {};

// The default paper comes from the locale the user's environment sets.
TEST_P(ReportSystemPaper, FollowsTheEnvironmentsLocale) {
    QProcess probe;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QString::fromLatin1(GetParam().lcAll));
    probe.setProcessEnvironment(env);
    probe.start(QStringLiteral(KLX_PAGE_SIZE_PROBE), QStringList());
    ASSERT_TRUE(probe.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(),
              QString::fromLatin1(GetParam().paper));
}

INSTANTIATE_TEST_SUITE_P(Locales, ReportSystemPaper,
                         testing::Values(SystemLocaleCase{"en_US.UTF-8", "Letter"},
                                         SystemLocaleCase{"de_DE.UTF-8", "A4"},
                                         SystemLocaleCase{"ru_RU.UTF-8", "A4"},
                                         SystemLocaleCase{"en_GB.UTF-8", "A4"}));

// A save that cannot write says so and names the path.
TEST_F(Report, FailedSaveNamesThePath) {
    const QString missingFolder = dir_.filePath(QStringLiteral("no-such-folder/report.pdf"));
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder.pdf")));
    for (const QString& path : {missingFolder, dir_.filePath(QStringLiteral("folder.pdf"))}) {
        const fleet::Outcome saved =
            report::SaveCommissioningReport(sample::SampleCommissioning(), path);
        EXPECT_FALSE(saved.Ok()) << path.toStdString();
        EXPECT_TRUE(saved.error.contains(path)) << saved.error.toStdString();
    }
    EXPECT_TRUE(QFileInfo(dir_.filePath(QStringLiteral("folder.pdf"))).isDir());
}

} // namespace
