// klx45r fleet report, run as the installed tool runs: a process that opens
// its report module. Its PDF says what the window's saved report says, in the
// commissioning's own language, on SQLite and on a PostgreSQL server.
#include "CommissioningReport.h"
#include "Inventory.h"
#include "PostgresServer.h"
#include "SampleCommissioning.h"
#include "report/ReportFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

enum class Engine { SQLite, PostgreSQL };

// The status stays -1 when the tool did not finish, which matches no expected exit status. Output
// is kept as bytes because it may be a PDF.
struct ToolRun {
    int status = -1;
    QByteArray out;
    QString err;
};

// The test writes commissionings through its own open inventory, and the tool, a separate process,
// reads them from the same database through --db.
class FleetReport : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        if (GetParam() == Engine::SQLite) {
            db_ = dir_.filePath(QStringLiteral("fleet.sqlite"));
        } else {
            klx_tests::PostgresServer& server = klx_tests::PostgresServer::Shared();
            ASSERT_TRUE(server.Running()) << server.Error().toStdString();
            // The server is shared by the tests in this process, so the counter gives each its own
            // database: cli_report_1, cli_report_2 and so on. Commissioning numbers can then be
            // expected to start at 1.
            static int count = 0;
            const QString name = QStringLiteral("cli_report_%1").arg(++count);
            ASSERT_TRUE(server.CreateDatabase(name)) << server.Error().toStdString();
            db_ = server.Url(name);
        }
        const fleet::Result<fleet::Location> where = fleet::ParseLocation(db_, QString());
        ASSERT_TRUE(where.Ok()) << where.error.toStdString();
        auto opened = fleet::Inventory::Open(where.value);
        ASSERT_TRUE(opened.Ok()) << opened.error.toStdString();
        inventory_ = std::move(opened.value);
    }

    // Returns the commissioning's number. It uses EXPECT because a fatal ASSERT can only stand in
    // a function that returns void.
    int Record(const fleet::Commissioning& c) {
        const fleet::Result<int> n = inventory_->RecordCommissioning(c, QString());
        EXPECT_TRUE(n.Ok()) << n.error.toStdString();
        return n.value;
    }

    // klx45r with these arguments and --db; its environment speaks English.
    ToolRun Klx45r(QStringList args) const {
        args << QStringLiteral("--db") << db_;
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Fixed to English so that a German report can only get its language from the record, not
        // from the machine that runs the tests.
        env.insert(QStringLiteral("LANG"), QStringLiteral("en_GB.UTF-8"));
        env.insert(QStringLiteral("LANGUAGE"), QStringLiteral("en"));
        // A platform chosen for the test process must not be inherited: the tool has to draw
        // without that help.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        p.setProcessEnvironment(env);
        // The install test names the installed tool; else the build's.
        const QString tool = qEnvironmentVariable("KLX45R_UNDER_TEST", QStringLiteral(KLX45R_PATH));
        p.start(tool, args);
        ToolRun r;
        // Also true when the tool could not be started. A run that hangs is given up after 60
        // seconds, and p's destructor then kills it.
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) {
            ADD_FAILURE() << "klx45r did not finish: " << p.errorString().toStdString();
            return r;
        }
        r.status = p.exitCode();
        r.out = p.readAllStandardOutput();
        r.err = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    // The text of the report the window saves, drawn here in c's language.
    QString SavedText(const fleet::Commissioning& c) {
        // Kept in scope until the text has been read back, since the report is drawn in this
        // process and in this language.
        const reporttest::Language language(c.language);
        EXPECT_TRUE(language.Loaded());
        const QString path = Path("saved.pdf");
        const fleet::Outcome saved = report::SaveCommissioningReport(c, path);
        EXPECT_TRUE(saved.Ok()) << saved.error.toStdString();
        return reporttest::PdfText(path);
    }

    QString Path(const char* name) const { return dir_.filePath(QLatin1String(name)); }
    static QString SerialArg(const fleet::Commissioning& c) { return fleet::SerialHex(c.serial); }

    QTemporaryDir dir_;
    QString db_;
    std::unique_ptr<fleet::Inventory> inventory_;
};

TEST_P(FleetReport, GivesTheTextOfTheReportTheWindowSaves) {
    const fleet::Commissioning c = sample::SampleCommissioning();
    ASSERT_EQ(Record(c), 1);

    const ToolRun r = Klx45r({QStringLiteral("fleet"), QStringLiteral("report"), SerialArg(c),
                              QStringLiteral("-o"), Path("drawn.pdf")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    // A successful run must be silent on standard error, so even a warning from the drawing
    // library fails here.
    EXPECT_EQ(r.err, QString());
    EXPECT_TRUE(r.out.contains("commissioning 1")) << r.out.toStdString();
    const QString drawn = reporttest::PdfText(Path("drawn.pdf"));
    EXPECT_TRUE(drawn.contains(QStringLiteral("Commissioning report"))) << drawn.toStdString();
    // Texts are compared, not bytes, because two PDFs of the same report can differ in details
    // such as their creation date.
    EXPECT_EQ(drawn, SavedText(c));

    // Standard output takes the same PDF.
    const ToolRun piped = Klx45r({QStringLiteral("fleet"), QStringLiteral("report"), SerialArg(c),
                                  QStringLiteral("--commissioning"), QStringLiteral("1"),
                                  QStringLiteral("-o"), QStringLiteral("-")});
    ASSERT_EQ(piped.status, 0) << piped.err.toStdString();
    // With "-" the PDF must be the first thing on standard output; the "commissioning 1" message
    // seen above would break it.
    EXPECT_TRUE(piped.out.startsWith("%PDF-"));
    QFile file(Path("piped.pdf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(piped.out);
    file.close();
    // The first run named no commissioning and this one names 1. With a single one recorded, both
    // must give the same report.
    EXPECT_EQ(reporttest::PdfText(Path("piped.pdf")), drawn);
}

TEST_P(FleetReport, IsDrawnInTheCommissioningsLanguageNotTheEnvironments) {
    fleet::Commissioning english = sample::SampleCommissioning();
    fleet::Commissioning german = english;
    german.language = 1031;
    ASSERT_EQ(Record(german), 1);
    // The English one is recorded last, so a run that ignored --commissioning 1 and took the
    // latest would draw the wrong language and fail.
    ASSERT_EQ(Record(english), 2);

    const ToolRun r = Klx45r({QStringLiteral("fleet"), QStringLiteral("report"), SerialArg(german),
                              QStringLiteral("--commissioning"), QStringLiteral("1"),
                              QStringLiteral("-o"), Path("german.pdf")});
    ASSERT_EQ(r.status, 0) << r.err.toStdString();
    const QString text = reporttest::PdfText(Path("german.pdf"));
    EXPECT_TRUE(text.contains(QStringLiteral("Inbetriebnahmeprotokoll"))) << text.toStdString();
    // Page numbering is checked besides the title, since a report could have a translated heading
    // and still count its pages in English.
    EXPECT_TRUE(text.contains(QStringLiteral("Seite 1 von"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Commissioning report"))) << text.toStdString();
    EXPECT_EQ(text, SavedText(german));
}

TEST_P(FleetReport, ShowListsTheCommissioningsWithTheirCounts) {
    const fleet::Commissioning c = sample::SampleCommissioning();
    Record(c);
    // The second argument is the saved PDF's hash; 64 characters is the length of a SHA-256 in
    // hex. Record passes none, so the two rows differ in this field.
    ASSERT_TRUE(inventory_->RecordCommissioning(c, QString(64, QLatin1Char('a'))).Ok());
    const ToolRun json = Klx45r(
        {QStringLiteral("fleet"), QStringLiteral("show"), SerialArg(c), QStringLiteral("--json")});
    ASSERT_EQ(json.status, 0) << json.err.toStdString();
    const QJsonArray rows = QJsonDocument::fromJson(json.out)
                                .object()
                                .value(QStringLiteral("commissionings"))
                                .toArray();
    ASSERT_EQ(rows.size(), 2) << json.out.toStdString();
    // Rows come newest first, so number 2, the one with the hash, is at index 0 and the one
    // without is at index 1.
    const QJsonObject newest = rows.at(0).toObject();
    EXPECT_EQ(newest.value(QStringLiteral("number")).toInt(), 2);
    EXPECT_EQ(newest.value(QStringLiteral("pdf_sha256")).toString(), QString(64, QLatin1Char('a')));
    EXPECT_TRUE(rows.at(1).toObject().value(QStringLiteral("pdf_sha256")).isNull());
    // Counted from the sample's own steps, so the expectation follows when the sample changes. A
    // true comparison adds 1.
    int passed = 0;
    for (const fleet::CommissioningStep& s : c.steps)
        passed += s.result == fleet::StepResult::Passed;
    EXPECT_EQ(newest.value(QStringLiteral("passed")).toInt(), passed);

    const ToolRun text = Klx45r({QStringLiteral("fleet"), QStringLiteral("show"), SerialArg(c)});
    ASSERT_EQ(text.status, 0) << text.err.toStdString();
    EXPECT_TRUE(text.out.contains("COMMISSIONINGS")) << text.out.toStdString();
    // The text form of the null hash, from the commissioning that was recorded without one.
    EXPECT_TRUE(text.out.contains("not saved")) << text.out.toStdString();
}

struct Refusal {
    const char* name;
    QStringList args; // after "fleet report"; SERIAL stands for the recorded reader's
    const char* output;
    const char* message;
};

// Each refused run exits 3, says why and leaves the file it was to write as
// it was: absent, or the old bytes.
TEST_P(FleetReport, UnknownReadersNumbersAndUnwritableFilesAreRefused) {
    const fleet::Commissioning c = sample::SampleCommissioning();
    Record(c);
    // Opening a FIFO for writing blocks until someone reads it. The tool must therefore look at
    // the kind of file before it opens it, or the run would hang until the time limit.
    ASSERT_EQ(mkfifo(QFile::encodeName(Path("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("folder")));
    QFile old(Path("old.pdf"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // Known contents, so that a file emptied or rewritten by a refused run can be told from one
    // left alone.
    old.write("old bytes");
    old.close();

    // The first two cases fail on what is asked for and the other three on where it should go. The
    // unknown number names an existing file, which shows that the lookup comes before the output
    // is touched.
    const std::vector<Refusal> cases = {
        {"unknown serial", {QStringLiteral("01 02 03 04 05 06 07")}, "new.pdf", "no reader"},
        {"unknown number",
         {QStringLiteral("SERIAL"), QStringLiteral("--commissioning"), QStringLiteral("9")},
         "old.pdf",
         "no commissioning 9"},
        {"missing folder", {QStringLiteral("SERIAL")}, "none/new.pdf", "cannot write"},
        {"a folder", {QStringLiteral("SERIAL")}, "folder", "not a regular file"},
        {"a FIFO", {QStringLiteral("SERIAL")}, "fifo", "not a regular file"},
    };
    for (const Refusal& x : cases) {
        SCOPED_TRACE(x.name);
        QStringList args{QStringLiteral("fleet"), QStringLiteral("report")};
        // The placeholder is replaced here because the table's arguments are fixed text, while the
        // serial comes from the sample.
        for (const QString& a : x.args)
            args << (a == QLatin1String("SERIAL") ? SerialArg(c) : a);
        args << QStringLiteral("-o") << Path(x.output);
        const QFileInfo before(Path(x.output));
        const ToolRun r = Klx45r(args);
        EXPECT_EQ(r.status, 3) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(x.message))) << r.err.toStdString();
        const QFileInfo after(Path(x.output));
        EXPECT_EQ(after.exists(), before.exists());
        // Holds for old.pdf. The folder and the FIFO are not regular files, and reading the FIFO
        // would block.
        if (after.isFile()) {
            QFile f(Path(x.output));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), QByteArray("old bytes"));
        }
    }
    // Covers the unknown serial, whose output did not exist before the run.
    EXPECT_FALSE(QFileInfo::exists(Path("new.pdf")));
}

TEST_P(FleetReport, AToolWithoutItsReportModuleSaysSoAndWritesNothing) {
    const fleet::Commissioning c = sample::SampleCommissioning();
    Record(c);
    // The tool and its device library, copied without the module.
    const QString tool = QStringLiteral(KLX45R_PATH);
    const QString folder = Path("alone");
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const QString& name : {QStringLiteral("klx45r"), QStringLiteral("libKLX45R.so")})
        ASSERT_TRUE(
            QFile::copy(QFileInfo(tool).dir().filePath(name), folder + QLatin1Char('/') + name));
    // Klx45r takes the tool's path from this variable, so it points at the copy for one run. It is
    // put back before the checks, so that a failure cannot leave later tests using the copy. Unset
    // and empty are treated alike.
    const QByteArray named = qgetenv("KLX45R_UNDER_TEST");
    qputenv("KLX45R_UNDER_TEST", (folder + QStringLiteral("/klx45r")).toUtf8());
    const ToolRun r = Klx45r({QStringLiteral("fleet"), QStringLiteral("report"), SerialArg(c),
                              QStringLiteral("-o"), Path("new.pdf")});
    if (named.isEmpty())
        qunsetenv("KLX45R_UNDER_TEST");
    else
        qputenv("KLX45R_UNDER_TEST", named);
    EXPECT_EQ(r.status, 3);
    // The message must name the missing module, so that it cannot be mistaken for a tool that
    // failed to start or for an unknown reader, which also exits 3.
    EXPECT_TRUE(r.err.contains(QStringLiteral("libklx45r-report.so is missing")))
        << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Path("new.pdf")));
}

INSTANTIATE_TEST_SUITE_P(Engines, FleetReport, testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const testing::TestParamInfo<Engine>& info) {
                             // Gives the engine's name to the test, so a failure shows which
                             // database it happened on.
                             return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
                         });

} // namespace
