// The fleet inventory as the desktop program keeps and shows it: records left
// by the reader commands, and the window driven through its controls, on an
// SQLite file and on a PostgreSQL server of the test's own.
#include "FleetInventory.h"
#include "ApplyConfig.h"
#include "MainWindowFixture.h"
#include "MessageRecorder.h"
#include "PostgresServer.h"
#include "TxtConst.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTest>

#include <csignal>

namespace {

using klx_tests::PostgresServer;

enum class Engine { SQLite, PostgreSQL };

// The reader's memory time as saved, and as the edited file has it.
const QByteArray kSaved = "[channel1]\nactive = yes\ntag_memory_s = 3\n";
const QByteArray kEdited = "[channel1]\nactive = yes\ntag_memory_s = 7\n";

class FleetInventoryFixture : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        platform::Application()->SetMessageHook([this](const TMessageRequest& m) {
            messages.push_back(m.text);
            return m.buttons == mbYesNo ? mrYes : mrOk;
        });
        TOpenDialog::SetHook([this](const TOpenDialog&, QString& fileName) {
            fileName = file;
            return !file.isEmpty();
        });
    }
    void TearDown() override {
        MainWindowFixture::TearDown();
        TOpenDialog::SetHook(nullptr);
        platform::Application()->SetMessageHook(MessageRecorder::FailOnMessage);
        qunsetenv("KLX45R_FLEET_DB");
    }

    // The inventory in the program's folder, named by the settings key.
    void UseSQLite() {
        WriteSettings("[INTERFACE]\nINT_RS_485=1\nRS485_ADDR=1\n[FLEET]\nDATABASE=fleet.sqlite\n");
    }

    // Ends the program: every record still queued is written first.
    void Restart() {
        frmMain->hide();
        DestroyProgramWindows();
        ForgetProgramState();
        Start();
    }

    TfrmFleetInventory* OpenWindow() {
        Run("actFleetInventory");
        auto* w = frmMain->findChild<TfrmFleetInventory*>();
        EXPECT_NE(w, nullptr);
        EXPECT_TRUE(w != nullptr && w->isVisible());
        return w;
    }

    static bool WaitFor(const std::function<bool()>& done) { return QTest::qWaitFor(done, 20000); }

    // The status bar's note that records are not written, said once.
    ::testing::AssertionResult WaitForUnrecordedNote() const {
        const QString note = QStringLiteral(
            "The fleet inventory could not be reached; what is done now is not recorded.");
        if (WaitFor([this, &note] { return Panel(2) == note; }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << Panel(2).toStdString();
    }
    // The window's answer that the inventory cannot be reached, and why.
    static ::testing::AssertionResult WaitForUnreachable(TfrmFleetInventory* w) {
        if (WaitFor([w] {
                return w->lblState->Caption().startsWith(
                    QStringLiteral("The fleet inventory cannot be reached: "));
            }))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << w->lblState->Caption().toStdString();
    }

    static void Click(QTableWidget* table, int row, int column,
                      Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        const QRect cell = table->visualItemRect(table->item(row, column));
        QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, cell.center());
    }

    static QStringList Column(QTableWidget* table, int column) {
        QStringList out;
        for (int row = 0; row < table->rowCount(); ++row)
            out << (table->item(row, column) ? table->item(row, column)->text() : QString());
        return out;
    }

    // Saves the reader, edits the file and applies it, confirming the preview.
    void SaveEditAndApply() {
        file = dir.filePath(QStringLiteral("gate.ini"));
        Run("actSaveReaderConfig");
        QByteArray text = ReadFile(file);
        ASSERT_TRUE(text.contains(kSaved)) << text.toStdString();
        WriteFile(QStringLiteral("gate.ini"), text.replace(kSaved, kEdited));
        // Confirms the preview once it is shown, after the read before it.
        auto* timer = new QTimer(frmMain);
        QObject::connect(timer, &QTimer::timeout, frmMain, [timer] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* preview = qobject_cast<TfrmApplyConfig*>(w);
                    preview != nullptr && preview->InModal() && preview->isVisible()) {
                    timer->stop();
                    timer->deleteLater();
                    QTest::keyClick(preview, Qt::Key_Return);
                    return;
                }
        });
        timer->start(0);
        Run("actApplyReaderConfig");
        messages.clear();
    }

    // A save and an apply, then the window on the reader's history: the
    // apply, the version it read back and the saved one.
    void OpenHistoryOfSaveAndApply(TfrmFleetInventory*& w) {
        SaveEditAndApply();
        w = OpenWindow();
        ASSERT_TRUE(WaitFor([w] { return w->tblReaders->rowCount() == 1; }));
        Click(w->tblReaders, 0, 0);
        ASSERT_TRUE(WaitFor([w] { return w->tblHistory->rowCount() == 3; }));
    }

    // The program started on a database of a server of the test's own.
    void StartOn(PostgresServer& server, const QString& database) {
        ASSERT_TRUE(server.Running()) << server.Error().toStdString();
        ASSERT_TRUE(server.CreateDatabase(database)) << server.Error().toStdString();
        qputenv("KLX45R_FLEET_DB", server.Url(database).toUtf8());
        WriteSettings("[INTERFACE]\nINT_RS_485=1\nRS485_ADDR=1\n");
        Start();
    }

    // The program's SQLite inventory on a connection of the test's own.
    void WithInventoryFile(const std::function<void(QSqlDatabase&)>& use) {
        WithConnection(QStringLiteral("QSQLITE"), dir.filePath(QStringLiteral("fleet.sqlite")),
                       QString(), use);
    }

    // `use` on a connection of the test's own, closed and removed after;
    // host: a PostgreSQL server's socket folder, empty for SQLite.
    static void WithConnection(const QString& driver, const QString& database, const QString& host,
                               const std::function<void(QSqlDatabase&)>& use) {
        const QString name = QStringLiteral("test");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(driver, name);
            db.setDatabaseName(database);
            if (!host.isEmpty()) {
                db.setHostName(host);
                db.setUserName(PostgresServer::User());
            }
            if (db.open())
                use(db);
            else
                ADD_FAILURE() << db.lastError().text().toStdString();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    // Types `text` into the cell as a keyboard does: F2 opens it, Enter stores.
    static void TypeInto(QTableWidget* table, int row, int column, const QString& text) {
        Click(table, row, column);
        QTest::keyClick(table, Qt::Key_F2);
        QWidget* editor = QApplication::focusWidget();
        ASSERT_NE(editor, table);
        // Named by its column for a screen reader.
        EXPECT_EQ(QAccessible::queryAccessibleInterface(editor)->text(QAccessible::Name),
                  table->horizontalHeaderItem(column)->text());
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        // As a keyboard layout sends them: letters beyond ASCII come as text.
        for (const QChar c : text) {
            if (c.unicode() < 0x80)
                QTest::keyClick(editor, static_cast<char>(c.unicode()));
            else
                QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_unknown, QString(c),
                                    Qt::NoModifier);
        }
        QTest::keyClick(editor, Qt::Key_Return);
    }

    QString file;
    std::vector<QString> messages;
};

// ------------------------------------------------------------ both engines

class FleetInventoryWindow : public FleetInventoryFixture,
                             public ::testing::WithParamInterface<Engine> {
protected:
    void SetUp() override {
        FleetInventoryFixture::SetUp();
        if (GetParam() == Engine::SQLite) {
            UseSQLite();
            return;
        }
        PostgresServer& server = PostgresServer::Shared();
        ASSERT_TRUE(server.Running()) << server.Error().toStdString();
        ASSERT_TRUE(server.CreateDatabase(QStringLiteral("desktop")))
            << server.Error().toStdString();
        qputenv("KLX45R_FLEET_DB", server.Url(QStringLiteral("desktop")).toUtf8());
        WriteSettings("[INTERFACE]\nINT_RS_485=1\nRS485_ADDR=1\n");
    }
};

TEST_P(FleetInventoryWindow, ASaveAndAnApplyListTheReaderWithBothVersionsAndTheApplyEvent) {
    Start();
    SaveEditAndApply();
    TfrmFleetInventory* w = OpenWindow();
    ASSERT_TRUE(WaitFor([w] { return w->tblReaders->rowCount() == 1; }));
    EXPECT_EQ(w->tblReaders->item(0, TfrmFleetInventory::colSerial)->text(),
              QStringLiteral("39 30 12 45 01 02 01"));
    EXPECT_EQ(w->tblReaders->item(0, TfrmFleetInventory::colFirmware)->text(),
              QStringLiteral("1.12"));

    Click(w->tblReaders, 0, TfrmFleetInventory::colSerial);
    ASSERT_TRUE(WaitFor([w] { return w->tblHistory->rowCount() == 3; }));
    // Newest first: the apply's event, the version it read back, the saved one.
    EXPECT_EQ(Column(w->tblHistory, 1),
              (QStringList{QStringLiteral("Apply"), QStringLiteral("Configuration version 2"),
                           QStringLiteral("Configuration version 1")}));
    EXPECT_EQ(w->tblHistory->item(0, 4)->text(), QStringLiteral("done"));
    EXPECT_TRUE(
        w->tblHistory->item(0, 2)->text().contains(QStringLiteral("channel1.tag_memory_s = 7")))
        << w->tblHistory->item(0, 2)->text().toStdString();
    EXPECT_TRUE(w->tblHistory->item(0, 2)->text().contains(QStringLiteral("verified")));
    EXPECT_EQ(w->tblHistory->item(2, 2)->text(), QStringLiteral("read for: save"));

    // Two versions chosen in the history, compared with Enter.
    Click(w->tblHistory, 1, 0);
    Click(w->tblHistory, 2, 0, Qt::ControlModifier);
    QTest::keyClick(w->tblHistory, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([w] { return w->tblCompare->rowCount() == 1; }));
    EXPECT_EQ(Column(w->tblCompare, 0),
              QStringList{QStringLiteral("Channel 1: Tag memory time, s")});
    EXPECT_EQ(w->tblCompare->item(0, 1)->text(), QStringLiteral("3"));
    EXPECT_EQ(w->tblCompare->item(0, 2)->text(), QStringLiteral("7"));
    EXPECT_TRUE(messages.empty());
}

TEST_P(FleetInventoryWindow, ALabelTypedInTheTableIsShownAfterARestart) {
    Start();
    TfrmFleetInventory* w = OpenWindow();
    ASSERT_TRUE(WaitFor([w] { return w->tblReaders->rowCount() == 1; }));
    const QString site = QStringLiteral("Nord \"A\" 'x'); DROP TABLE fleet_readers;-- Север");
    TypeInto(w->tblReaders, 0, TfrmFleetInventory::colSite, site);
    TypeInto(w->tblReaders, 0, TfrmFleetInventory::colGate, QStringLiteral("Gate 3"));
    // Stored and read back: the site filter offers it.
    ASSERT_TRUE(WaitFor([w] { return w->cbxSite->count() == 2; }));
    ASSERT_TRUE(WaitFor(
        [w] { return w->tblReaders->item(0, TfrmFleetInventory::colGate)->text() == "Gate 3"; }));
    // The keyboard stays on the cell just typed.
    EXPECT_EQ(w->tblReaders->currentColumn(), TfrmFleetInventory::colGate);
    EXPECT_TRUE(messages.empty()) << messages.front().toStdString();

    Restart();
    w = OpenWindow();
    ASSERT_TRUE(WaitFor([w] { return w->tblReaders->rowCount() == 1; }));
    EXPECT_EQ(w->tblReaders->item(0, TfrmFleetInventory::colSite)->text(), site);
    EXPECT_EQ(w->tblReaders->item(0, TfrmFleetInventory::colGate)->text(),
              QStringLiteral("Gate 3"));
    EXPECT_EQ(w->cbxSite->itemText(1), site);
}

INSTANTIATE_TEST_SUITE_P(Engines, FleetInventoryWindow,
                         ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const ::testing::TestParamInfo<Engine>& info) {
                             return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
                         });

// ------------------------------------------------------------ the window itself

using FleetInventoryUse = FleetInventoryFixture;

TEST_F(FleetInventoryUse, TablesAreNamedByTheirLabelsAndEscClosesTheWindow) {
    UseSQLite();
    Start();
    TfrmFleetInventory* w = OpenWindow();
    const auto name = [](QWidget* widget) {
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
    };
    EXPECT_EQ(name(w->tblReaders), QStringLiteral("Readers:"));
    EXPECT_EQ(name(w->tblHistory), QStringLiteral("History of the selected reader:"));
    EXPECT_EQ(name(w->cbxSite), QStringLiteral("Site:"));
    EXPECT_EQ(name(w->btnExport), QStringLiteral("Export configuration..."));
    // Modeless: the main window stays in use.
    EXPECT_FALSE(w->InModal());
    EXPECT_TRUE(frmMain->isEnabled());
    QTest::keyClick(w->tblReaders, Qt::Key_Escape);
    EXPECT_FALSE(w->isVisible());
}

// A record written while a version is chosen refreshes the history: the
// choice stays on that version, wherever the new entry puts it.
TEST_F(FleetInventoryUse, AStoredVersionIsExportedAsAFileThatAppliesAfterConfirmingTheReplace) {
    UseSQLite();
    Start();
    TfrmFleetInventory* w = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenHistoryOfSaveAndApply(w));
    Click(w->tblHistory, 2, 0); // version 1, as saved
    Run("actActivate");
    ASSERT_TRUE(WaitFor([w] { return w->tblHistory->rowCount() == 4; }));
    EXPECT_EQ(w->tblHistory->item(0, 1)->text(), QStringLiteral("Activate"));
    EXPECT_EQ(w->tblHistory->currentRow(), 3);
    file = WriteFile(QStringLiteral("old.ini"), "stale");
    w->btnExport->click();
    ASSERT_TRUE(WaitFor([this] { return messages.size() == 2; }));
    EXPECT_EQ(messages[0], QStringLiteral("The file %1 exists. Replace it?").arg(file));
    EXPECT_EQ(
        messages[1],
        QStringLiteral("Version 1 of reader 39 30 12 45 01 02 01 was exported to %1.").arg(file));
    EXPECT_TRUE(ReadFile(file).contains(kSaved)) << ReadFile(file).toStdString();
}

// Records queued while the worker is busy are written in one burst, in the
// same millisecond at times: the history still lists the newest first.
TEST_F(FleetInventoryUse, RecordsWrittenInTheSameMomentAreListedNewestFirst) {
    UseSQLite();
    Start();
    TfrmFleetInventory* w = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenHistoryOfSaveAndApply(w));
    WithInventoryFile([](QSqlDatabase& db) {
        for (const char* table : {"fleet_versions", "fleet_events"}) {
            QSqlQuery q(db);
            EXPECT_TRUE(q.exec(QStringLiteral("UPDATE %1 SET recorded_at = "
                                              "'2026-12-15T10:20:27.123Z'")
                                   .arg(QLatin1String(table))))
                << q.lastError().text().toStdString();
        }
    });
    w->tblHistory->setRowCount(0);
    w->btnRefresh->click();
    ASSERT_TRUE(WaitFor([w] { return w->tblHistory->rowCount() == 3; }));
    EXPECT_EQ(Column(w->tblHistory, 1),
              (QStringList{QStringLiteral("Apply"), QStringLiteral("Configuration version 2"),
                           QStringLiteral("Configuration version 1")}));
}

// The start-up opens no inventory: its read-out is written a while after the
// main window shows, and a program closed before then opens nothing.
TEST_F(FleetInventoryUse, TheStartUpOpensNoInventoryAndItsReadOutIsWrittenAfterTheWindowShows) {
    UseSQLite();
    const QString inventory = dir.filePath(QStringLiteral("fleet.sqlite"));
    Start();
    Restart();
    EXPECT_FALSE(QFile::exists(inventory));
    EXPECT_TRUE(WaitFor([&inventory] { return QFile::exists(inventory); }));
    TfrmFleetInventory* w = OpenWindow();
    ASSERT_TRUE(WaitFor([w] { return w->tblReaders->rowCount() == 1; }));
}

// A write after a read-out that did not reach the serial names the
// connection only: the reader answering now may not be the one read before.
TEST_F(FleetInventoryUse, AnActivateAfterAFailedReadOutIsRecordedWithTheConnectionOnly) {
    UseSQLite();
    Start();
    ASSERT_TRUE(klx45r::test::InjectFault("GetDeviceMode", dsTimeout, 1));
    Run("actReadReader");
    Run("actActivate");
    frmMain->hide();
    DestroyProgramWindows();

    WithInventoryFile([](QSqlDatabase& db) {
        QSqlQuery q(QStringLiteral("SELECT serial, connection, succeeded FROM fleet_events WHERE "
                                   "kind = 'activate'"),
                    db);
        ASSERT_TRUE(q.next()) << "no activation recorded";
        EXPECT_TRUE(q.value(0).isNull()) << q.value(0).toString().toStdString();
        EXPECT_EQ(q.value(1).toString(), QStringLiteral("RS-485 address 1"));
        EXPECT_EQ(q.value(2).toInt(), 1);
        EXPECT_FALSE(q.next());
    });
}

// A server that goes away while the window is open: the window says so, the
// reader commands go on, the status bar tells once that nothing is recorded.
TEST_F(FleetInventoryUse, AStoppedPostgreSqlServerLeavesTheProgramResponsiveAndIsReported) {
    PostgresServer server;
    ASSERT_NO_FATAL_FAILURE(StartOn(server, QStringLiteral("gone")));
    TfrmFleetInventory* w = OpenWindow();
    ASSERT_TRUE(WaitFor([w] { return w->tblReaders->rowCount() == 1; }));

    ASSERT_TRUE(server.Stop());
    w->btnRefresh->click();
    // The click returned at once; the answer comes when the worker has it.
    EXPECT_EQ(w->lblState->Caption(), QStringLiteral("Reading the fleet inventory..."));
    ASSERT_TRUE(WaitForUnreachable(w));

    // A reader operation is not held up, and its result stands.
    Mark();
    Run("actActivate");
    EXPECT_FALSE(Operations().empty());
    ASSERT_TRUE(WaitForUnrecordedNote());
    // Said once: the next command's status shows, and is not covered again.
    Run("actActivate");
    QTest::qWait(300);
    EXPECT_EQ(Panel(2), QStringLiteral("Status: OK"));
    EXPECT_TRUE(messages.empty());
}

// A program whose inventory module is missing (a broken install) runs its
// reader commands as ever and opens no inventory; the status bar says once
// that nothing is recorded, and the window names the missing file.
TEST_F(FleetInventoryUse, AMissingInventoryModuleIsReportedAsAnUnreachableInventory) {
    UseSQLite();
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("libklx45r-fleet.so"))));
    Start();
    Mark();
    Run("actActivate");
    EXPECT_FALSE(Operations().empty());
    ASSERT_TRUE(WaitForUnrecordedNote());

    TfrmFleetInventory* w = OpenWindow();
    ASSERT_TRUE(WaitForUnreachable(w));
    EXPECT_TRUE(w->lblState->Caption().contains(
        QStringLiteral("libklx45r-fleet.so is missing; reinstall klx45r-setup")))
        << w->lblState->Caption().toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("fleet.sqlite"))));
    EXPECT_TRUE(messages.empty());
}

// The processes of a test's own server: its postmaster (named by the lock
// file beside its socket) and the backends it started.
std::vector<pid_t> ServerProcesses(const PostgresServer& server) {
    std::vector<pid_t> pids;
    const QDir sockets(server.SocketFolder());
    for (const QString& lock :
         sockets.entryList({QStringLiteral(".s.PGSQL.*.lock")}, QDir::Files | QDir::Hidden)) {
        QFile file(sockets.filePath(lock));
        if (file.open(QIODevice::ReadOnly))
            pids.push_back(file.readLine().trimmed().toInt());
    }
    if (pids.size() != 1)
        return {};
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks.
        const QByteArray text = stat.readAll();
        const QList<QByteArray> rest = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1 && rest[1].toInt() == pids.front())
            pids.push_back(entry.toInt());
    }
    return pids;
}

// Stops a server's processes without ending them, and lets them go on at
// the end, whatever the test found.
class StalledServer {
public:
    explicit StalledServer(const PostgresServer& server) : pids_(ServerProcesses(server)) {
        for (pid_t pid : pids_)
            kill(pid, SIGSTOP);
    }
    ~StalledServer() {
        for (pid_t pid : pids_)
            kill(pid, SIGCONT);
    }
    StalledServer(const StalledServer&) = delete;
    StalledServer& operator=(const StalledServer&) = delete;
    bool Stalled() const { return pids_.size() > 1; } // the postmaster and a backend at least

private:
    std::vector<pid_t> pids_;
};

// A server that stops answering while records wait for it: the program
// closes after its bounded wait for them, and nothing is left running once
// the server answers again.
TEST_F(FleetInventoryUse, AStalledPostgreSqlServerDoesNotKeepTheProgramFromClosing) {
    PostgresServer server;
    ASSERT_NO_FATAL_FAILURE(StartOn(server, QStringLiteral("stalled")));
    TfrmFleetInventory* w = OpenWindow();
    ASSERT_TRUE(WaitFor([w] { return w->tblReaders->rowCount() == 1; }));
    {
        const StalledServer stalled(server);
        ASSERT_TRUE(stalled.Stalled());
        Run("actActivate");
        Run("actActivate");
        w->btnRefresh->click();
        QElapsedTimer closing;
        closing.start();
        frmMain->hide();
        DestroyProgramWindows();
        EXPECT_LT(closing.elapsed(), 8000);
    }
    // The records given up end with their connection once the server answers.
    WithConnection(QStringLiteral("QPSQL"), QStringLiteral("postgres"), server.SocketFolder(),
                   [](QSqlDatabase& db) {
                       EXPECT_TRUE(WaitFor([&db] {
                           QSqlQuery q(QStringLiteral("SELECT count(*) FROM pg_stat_activity "
                                                      "WHERE datname = 'stalled'"),
                                       db);
                           return q.next() && q.value(0).toInt() == 0;
                       }));
                   });
}

// The window in the languages the program ships, captions and column titles
// alike. KLX_FLEET_SHOTS names a folder to keep a picture of each.
class FleetInventoryLanguage
    : public FleetInventoryFixture,
      public ::testing::WithParamInterface<std::tuple<int, const char*, const char*, const char*>> {
};

TEST_P(FleetInventoryLanguage, TheWindowSpeaksTheChosenLanguage) {
    const auto [id, caption, serialTitle, exportCaption] = GetParam();
    QFile shipped(QStringLiteral(KLX_SHIPPED_LCS));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    WriteLanguageFile(QString::fromUtf8(shipped.readAll()));
    WriteSettings("[INTERFACE]\nINT_RS_485=1\nRS485_ADDR=1\n[COMMON]\nLANGUAGE=" +
                  QByteArray::number(id) + "\n[FLEET]\nDATABASE=fleet.sqlite\n");
    Start();
    TfrmFleetInventory* w = nullptr;
    ASSERT_NO_FATAL_FAILURE(OpenHistoryOfSaveAndApply(w));
    Click(w->tblHistory, 1, 0);
    Click(w->tblHistory, 2, 0, Qt::ControlModifier);
    w->btnCompare->click();
    ASSERT_TRUE(WaitFor([w] { return w->tblCompare->rowCount() == 1; }));
    EXPECT_EQ(w->Caption(), QString::fromUtf8(caption));
    EXPECT_EQ(w->tblReaders->horizontalHeaderItem(0)->text(), QString::fromUtf8(serialTitle));
    EXPECT_EQ(w->btnExport->text(), QString::fromUtf8(exportCaption));
    if (const QString shots = qEnvironmentVariable("KLX_FLEET_SHOTS"); !shots.isEmpty())
        w->grab().save(shots + QStringLiteral("/fleet-%1.png").arg(id));
}

INSTANTIATE_TEST_SUITE_P(
    Shipped, FleetInventoryLanguage,
    ::testing::Values(
        std::make_tuple(1033, "Fleet inventory", "Serial", "E&xport configuration..."),
        std::make_tuple(1031, "Lesegeräteinventar", "Seriennummer",
                        "Konfiguration e&xportieren..."),
        std::make_tuple(1049, "Реестр считывателей", "Серийный номер", "&Экспорт конфигурации...")),
    [](const auto& info) { return std::to_string(std::get<0>(info.param)); });

} // namespace
