/*
 * Drives the audit window against a simulated reader and checks its list, log file, status panels
 * and calls to the reader. A test starts the program, queues transactions with Push, shows the
 * window and calls Idle; showing puts the window's polling handler in force, and a poll moves at
 * most one transaction into the list and the log. Settings have to be written before the start,
 * since the log is prepared there. The counter earlierIdleCalls tells whether the handler from
 * before the window was shown is in force again, as it must be once the window is hidden or
 * closed.
 */
#include "Audit.h"
#include "MainWindowFixture.h"
#include "MessageRecorder.h"
#include "RUtils.h"

#include <QAccessible>
#include <QDir>
#include <QTest>

namespace {

// The time is fixed, so expected rows and log lines share the text 05-11-14 09:07:03 and differ
// only in channel, tag and event.
TTransactionRec Transaction(std::uint16_t event, std::uint32_t tag, std::uint8_t channel = 1) {
    TTransactionRec t{};
    t.Channel = channel;
    t.EventCode = event;
    t.Year = 2014;
    t.Month = 11;
    t.Day = 5;
    t.Hour = 9;
    t.Minute = 7;
    t.Second = 3;
    t.TagCode = tag;
    return t;
}

class AuditTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // The handler in force before the window is shown: counts its calls.
        platform::Application()->SetOnIdle([this](QObject*, bool& done) {
            ++earlierIdleCalls;
            done = true;
        });
    }
    // The handler captures this fixture and must not outlive it. It is removed after the base
    // tear-down, so that nothing done there can leave it installed.
    void TearDown() override {
        MainWindowFixture::TearDown();
        platform::Application()->SetOnIdle(nullptr);
    }

    // The argument holds the lines of the AUDIT section, each with its own line end. The order
    // matters: settings written after Start would come too late for the preparation of the log.
    void StartWithLog(const QByteArray& audit) {
        WriteSettings("[COMMON]\nAUTOSAVE=0\n[AUDIT]\n" + audit);
        Start();
    }
    QString LogFile() const { return dir.filePath(QStringLiteral("klx45r-setup.log")); }

    // A failed assertion here leaves Push only; the calling test goes on.
    void Push(const TTransactionRec& t) { ASSERT_TRUE(klx45r::test::PushTransaction(1, t)); }

    // Runs the application's idle handler as an idle moment does.
    void Idle(int times = 1) {
        // The handler is fetched anew on each pass, so whichever is in force at that moment runs:
        // the window's while it is shown, the counting one otherwise. Calling it directly, not
        // through the event loop, makes the number of polls exact.
        for (int i = 0; i < times; ++i) {
            bool done = true;
            platform::Application()->OnIdle()(platform::Application(), done);
        }
    }
    // Counts the polls since the last Mark, which restarts the list of operations.
    int AskCount() const {
        const std::vector<std::string> ops = Operations();
        return static_cast<int>(std::count(ops.begin(), ops.end(), "AskTransaction"));
    }
    // Row 0 is the newest transaction; the cells are channel, time, tag and event.
    QStringList Row(int i) const { return frmAudit->lvAudit->Row(i); }
    int Rows() const { return frmAudit->lvAudit->RowCount(); }

    int earlierIdleCalls = 0;
};

TEST_F(AuditTest, PollsWhileShownFromItsActionAndStopsWhenClosed) {
    Start();
    Push(Transaction(0x3003, 0));
    Push(Transaction(0x3004, 0));
    Mark();
    // Run does not return until the modal window closes, so the steps to take inside it must be
    // arranged beforehand.
    WhenModal(frmAudit, [this] {
        // Real idle moments poll; Enter presses "Close" once both are listed.
        auto* timer = new QTimer(frmAudit);
        QObject::connect(timer, &QTimer::timeout, frmAudit, [this, timer] {
            if (Rows() == 2) {
                // Stopped before the key is sent, so that a further tick cannot press Enter twice.
                timer->stop();
                QTest::keyClick(frmAudit, Qt::Key_Return);
            }
        });
        timer->start(1);
    });
    Run("actAudit");
    EXPECT_EQ(frmAudit->ModalResult(), mrClose);
    EXPECT_FALSE(frmAudit->isVisible());
    EXPECT_EQ(Row(0).at(3), QStringLiteral("Gate closed"));
    EXPECT_EQ(Row(1).at(3), QStringLiteral("Gate opened"));
    // A poll pauses for 100 ms. Real idle moments may add polls that find nothing before Enter
    // arrives, hence a lower bound and no exact count.
    EXPECT_TRUE(std::count(sleeps.begin(), sleeps.end(), 100u) >= 2);

    // The earlier handler is back; the library is asked nothing more.
    const int asked = AskCount();
    earlierIdleCalls = 0;
    // Three direct calls must reach the earlier handler. The waits after them give the event loop
    // real idle moments, which may raise the count further but must not add a request to the
    // reader.
    Idle(3);
    for (int i = 0; i < 20; ++i)
        QTest::qWait(1);
    EXPECT_GE(earlierIdleCalls, 3);
    EXPECT_EQ(AskCount(), asked);
}

TEST_F(AuditTest, ListAndLogHoldTheSameTransactionsInOppositeOrders) {
    StartWithLog("TO_FILE=1\n");
    Push(Transaction(0x3001, 0x1A2B));
    Push(Transaction(0x3005, 0, 2));
    Push(Transaction(0x3103, 0xDEADBEEF));
    frmAudit->show();
    Idle(4); // the last poll finds nothing
    ASSERT_EQ(Rows(), 3);
    // The last one pushed, 0xDEADBEEF, is on top. The transaction without a tag has an empty cell
    // here but 0x00000000 in the log, where the time also comes before the channel.
    EXPECT_EQ(Row(0), (QStringList{"1", "05-11-14 09:07:03", "0xDEADBEEF", "Controller on"}));
    EXPECT_EQ(Row(1), (QStringList{"2", "05-11-14 09:07:03", "", "Car on sensor"}));
    EXPECT_EQ(Row(2), (QStringList{"1", "05-11-14 09:07:03", "0x00001A2B", "New tag found"}));
    EXPECT_EQ(ReadFile(LogFile()), "05-11-14 09:07:03\t1\t0x00001A2B\tNew tag found\r\n"
                                   "05-11-14 09:07:03\t2\t0x00000000\tCar on sensor\r\n"
                                   "05-11-14 09:07:03\t1\t0xDEADBEEF\tController on\r\n");
    // Panel 0 reports log trouble and panel 2 the status of the last call. A poll that finds no
    // transaction still counts as OK.
    EXPECT_TRUE(frmAudit->sbrStatus->Panel(0)->Text().isEmpty());
    EXPECT_EQ(frmAudit->sbrStatus->Panel(2)->Text(), QStringLiteral("Status: OK"));
}

TEST_F(AuditTest, ListAndLogAgreeUnderGateTraffic) {
    StartWithLog("TO_FILE=1\n");
    klx45r::test::SetTrafficInterval(2);
    frmAudit->show();
    // The simulated clock moves only when told to, so each pass gives the traffic one second to
    // produce events and then polls once.
    for (int i = 0; i < 60; ++i) {
        klx45r::test::AdvanceClock(1000);
        Idle();
    }
    // Guards the comparison below, which would pass without checking anything if the list were
    // empty.
    ASSERT_GT(Rows(), 5);
    const QList<QByteArray> lines = ReadFile(LogFile()).split('\n');
    ASSERT_EQ(lines.size(), Rows() + 1); // the last line ends the file
    EXPECT_TRUE(lines.last().isEmpty());
    for (int i = 0; i < Rows(); ++i) {
        const QByteArray& line = lines.at(Rows() - 1 - i);
        ASSERT_TRUE(line.endsWith('\r')) << i;
        // Splitting at the line feed leaves the carriage return on the line; it is cut off here so
        // that it does not end up in the event text.
        const QList<QByteArray> f = line.chopped(1).split('\t');
        ASSERT_EQ(f.size(), 4);
        const QStringList row = Row(i);
        EXPECT_EQ(QString::fromUtf8(f[0]), row[1]);
        EXPECT_EQ(QString::fromUtf8(f[1]), row[0]);
        EXPECT_TRUE(row[2].isEmpty() ? f[2] == "0x00000000" : QString::fromUtf8(f[2]) == row[2]);
        EXPECT_EQ(QString::fromUtf8(f[3]), row[3]);
    }
}

struct LogCase {
    const char* name;
    // Lines for the AUDIT section, passed to StartWithLog as they are.
    QByteArray settings;
    bool existing;     // a log from an earlier run lies beside the program
    const char* after; // the log once the windows are created; null: no file
};

class AuditLogPreparation : public AuditTest, public ::testing::WithParamInterface<LogCase> {};

TEST_P(AuditLogPreparation, FollowsTheSettingsAtStart) {
    if (GetParam().existing)
        WriteFile(QStringLiteral("klx45r-setup.log"), "earlier\r\n");
    StartWithLog(GetParam().settings);
    // A null text means that the start must leave the log alone: an old one keeps its content, and
    // the window holds no log name.
    if (GetParam().after == nullptr) {
        EXPECT_EQ(ReadFile(LogFile()), GetParam().existing ? "earlier\r\n" : "");
        EXPECT_TRUE(frmAudit->AuditFileName.isEmpty());
        return;
    }
    // Existence is checked separately because an empty text does not tell an empty log from a
    // missing one.
    EXPECT_TRUE(QFile::exists(LogFile()));
    EXPECT_EQ(frmAudit->AuditFileName, LogFile());
    EXPECT_EQ(ReadFile(LogFile()), GetParam().after);
}

// REWRITE counts only while TO_FILE is on: with TO_FILE=0 an old log survives even REWRITE=1. A
// null and an empty last value differ: the first expects an untouched log, the second a log that
// exists and is empty.
INSTANTIATE_TEST_SUITE_P(
    Settings, AuditLogPreparation,
    ::testing::Values(LogCase{"Off", "TO_FILE=0\n", false, nullptr},
                      LogCase{"OffKeepsAnOldLog", "TO_FILE=0\nREWRITE=1\n", true, nullptr},
                      LogCase{"CreatesAMissingLog", "TO_FILE=1\n", false, ""},
                      LogCase{"AppendsToAnOldLog", "TO_FILE=1\nREWRITE=0\n", true, "earlier\r\n"},
                      LogCase{"EmptiesAnOldLog", "TO_FILE=1\nREWRITE=1\n", true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// REWRITE is left out, which means appending. The second Start finds the settings file of the
// first, so the log is still switched on and gains a line, while the list belongs to the window
// and begins anew.
TEST_F(AuditTest, LinesAccumulateAcrossRunsWhenNotRewritten) {
    StartWithLog("TO_FILE=1\n");
    Push(Transaction(0x3003, 0));
    frmAudit->show();
    Idle();
    frmAudit->hide();
    DestroyProgramWindows();
    Start();
    Push(Transaction(0x3004, 0));
    frmAudit->show();
    Idle();
    EXPECT_EQ(ReadFile(LogFile()), "05-11-14 09:07:03\t1\t0x00000000\tGate opened\r\n"
                                   "05-11-14 09:07:03\t1\t0x00000000\tGate closed\r\n");
    EXPECT_EQ(Rows(), 1); // a new run starts with an empty list
}

TEST_F(AuditTest, ALineThatCannotBeWrittenIsListedAndReported) {
    StartWithLog("TO_FILE=1\n");
    // The log's place is taken by a folder.
    QFile::remove(LogFile());
    // A folder cannot be opened as a file, so the append fails whatever rights the test runs with.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("klx45r-setup.log")));
    Push(Transaction(0x3003, 0));
    Push(Transaction(0x3004, 0));
    frmAudit->show();
    Idle(2);
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(frmAudit->sbrStatus->Panel(0)->Text(), "Unable to write to " + LogFile());
    // One request per transaction: a failed write neither stops the polling nor makes the window
    // ask again.
    EXPECT_EQ(AskCount(), 2);

    // Once the log can be written again the report goes.
    ASSERT_TRUE(QDir(dir.path()).rmdir(QStringLiteral("klx45r-setup.log")));
    Push(Transaction(0x3005, 0));
    Idle();
    EXPECT_TRUE(frmAudit->sbrStatus->Panel(0)->Text().isEmpty());
    // The two lines that failed earlier are not made up for; the log starts with the first
    // transaction after the repair.
    EXPECT_EQ(ReadFile(LogFile()), "05-11-14 09:07:03\t1\t0x00000000\tCar on sensor\r\n");
}

// The log name is set at the start, and only if TO_FILE is on then. Switching it on later leaves
// no prepared log, so the window lists the transaction and reports the path instead of creating
// the file.
TEST_F(AuditTest, ALogSwitchedOnAfterStartIsNotWrittenAndSaysSo) {
    StartWithLog("TO_FILE=0\n");
    AppSettings.AuditToFile = true; // as a settings file loaded later would
    Push(Transaction(0x3003, 0));
    frmAudit->show();
    Idle();
    EXPECT_EQ(Rows(), 1);
    EXPECT_FALSE(QFile::exists(LogFile()));
    EXPECT_EQ(frmAudit->sbrStatus->Panel(0)->Text(), "Unable to write to " + LogFile());
}

TEST_F(AuditTest, AFailedPollShowsItsStatusAndAddsNothing) {
    Start();
    Push(Transaction(0x3003, 0));
    // The last argument limits the fault to one call: the first poll times out and the second gets
    // the transaction, which is still queued in the reader.
    klx45r::test::InjectFault("AskTransaction", dsTimeout, 1);
    frmAudit->show();
    Idle();
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(frmAudit->sbrStatus->Panel(2)->Text(), QStringLiteral("Status: Timeout"));
    Idle();
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(frmAudit->sbrStatus->Panel(2)->Text(), QStringLiteral("Status: OK"));
    // The failed poll pauses just as the successful one does.
    EXPECT_EQ(sleeps, (std::vector<unsigned>{100, 100}));
}

TEST_F(AuditTest, RowsSurviveHidingAndPollingRestartsWhenShownAgain) {
    Start();
    Push(Transaction(0x3003, 0));
    frmAudit->show();
    Idle();
    frmAudit->hide();
    earlierIdleCalls = 0;
    Idle();
    // While hidden, the idle moment goes to the earlier handler. The count must still be 1 at the
    // end, which shows that the polling handler replaces the earlier one and does not call it as
    // well.
    EXPECT_EQ(earlierIdleCalls, 1);
    Push(Transaction(0x3004, 0));
    frmAudit->show();
    Idle();
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(Row(0).at(3), QStringLiteral("Gate closed"));
    EXPECT_EQ(earlierIdleCalls, 1);
}

TEST_F(AuditTest, EscClearsOnlyTheListWhenNotToldToClearTheReader) {
    Start();
    Push(Transaction(0x3003, 0));
    frmAudit->show();
    Idle();
    ASSERT_EQ(Rows(), 1);
    // Mark and the cleared sleeps drop what the poll above left behind, so the checks below see
    // only the effect of Esc. Esc empties the list and must not close the window.
    Mark();
    sleeps.clear();
    QTest::keyClick(frmAudit, Qt::Key_Escape);
    EXPECT_EQ(Rows(), 0);
    EXPECT_TRUE(frmAudit->isVisible());
    EXPECT_TRUE(Operations().empty());
    EXPECT_TRUE(sleeps.empty());
}

TEST_F(AuditTest, ClearingTheReaderPausesPollingAroundTheCall) {
    Start();
    Push(Transaction(0x3003, 0));
    frmAudit->show();
    Idle();
    frmAudit->cbxClearReaderTransactions->setFocus();
    QTest::keyClick(frmAudit->cbxClearReaderTransactions, Qt::Key_Space);
    ASSERT_TRUE(frmAudit->cbxClearReaderTransactions->Checked());
    Mark();
    sleeps.clear();
    // At each pause of the clearing the earlier handler is in force.
    int pausesWithoutPolling = 0;
    // Idle is run from inside the pause. If polling were still on, it would ask the reader in the
    // middle of the clearing; instead the earlier handler must be called exactly once per pause.
    platform::SetSleepFunction([&](unsigned ms) {
        sleeps.push_back(ms);
        const int before = earlierIdleCalls;
        Idle();
        pausesWithoutPolling += earlierIdleCalls == before + 1 ? 1 : 0;
    });
    // The clearing fails on purpose: the list must be emptied all the same, and polling must come
    // back after a failure too.
    klx45r::test::InjectFault("ClearTransactions", dsBadCrc, 1);
    // Records the message that a failed clearing shows.
    MessageRecorder messages;
    QTest::mouseClick(frmAudit->btnClearAudit, Qt::LeftButton);
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(Operations(), std::vector<std::string>{"ClearTransactions"});
    EXPECT_EQ(sleeps, (std::vector<unsigned>{100, 100}));
    EXPECT_EQ(pausesWithoutPolling, 2);
    EXPECT_EQ(frmAudit->sbrStatus->Panel(2)->Text(), QStringLiteral("Status: Bad CRC"));
    // The function above refers to local variables, so it is replaced before they go out of scope.
    platform::SetSleepFunction([this](unsigned ms) { sleeps.push_back(ms); });
    Idle(); // polling is back
    EXPECT_EQ(Operations().back(), "AskTransaction");
}

// The polls that follow answer OK: the failure stays told beside them until
// the next clearing.
TEST_F(AuditTest, AFailedClearInTheReaderStaysShownAcrossThePolls) {
    Start();
    Push(Transaction(0x3003, 0));
    frmAudit->show();
    frmAudit->cbxClearReaderTransactions->SetChecked(true);
    klx45r::test::InjectFault("ClearTransactions", dsTimeout, 1);
    std::vector<QString> told;
    {
        MessageRecorder messages;
        QTest::keyClick(frmAudit, Qt::Key_Escape);
        // The texts are copied out because the recorder ends with this block.
        told = messages.texts;
    }
    const QString failure = QStringLiteral("Clearing the reader's transaction log failed: Timeout");
    EXPECT_EQ(told, std::vector<QString>{failure});
    EXPECT_EQ(klx45r::test::FindReader(1)->pendingTransactions, 1u); // the reader kept its log
    // The first poll takes the transaction that the reader kept and the next two find nothing. All
    // answer OK, which overwrites panel 2 but must leave the failure in panel 1.
    Idle(3);
    EXPECT_EQ(frmAudit->sbrStatus->Panel(2)->Text(), QStringLiteral("Status: OK"));
    EXPECT_EQ(frmAudit->sbrStatus->Panel(1)->Text(), failure);

    // The box is still ticked but the single fault is used up, so this clearing succeeds and wipes
    // the report.
    QTest::keyClick(frmAudit, Qt::Key_Escape);
    EXPECT_EQ(frmAudit->sbrStatus->Panel(1)->Text(), QString());
}

// Clearing suspends polling and then resumes it. With the window hidden there is nothing to
// resume, and switching polling on here would make the reader be asked with no window to show the
// answers.
TEST_F(AuditTest, ClearingWhileHiddenLeavesTheEarlierHandler) {
    Start();
    frmAudit->show();
    frmAudit->hide();
    frmAudit->cbxClearReaderTransactions->SetChecked(true);
    frmAudit->btnClearAudit->click();
    earlierIdleCalls = 0;
    Idle();
    EXPECT_EQ(earlierIdleCalls, 1);
}

TEST_F(AuditTest, ReadableByAScreenReader) {
    Start();
    Push(Transaction(0x3001, 0x42));
    frmAudit->show();
    Idle();
    // Asks through Qt's accessibility interfaces, the way a screen reader does, so cells, list and
    // controls have to supply their own names.
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(frmAudit->lvAudit);
    ASSERT_NE(list, nullptr);
    QAccessibleTableInterface* table = list->tableInterface();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->columnCount(), 4);
    EXPECT_EQ(table->cellAt(0, 2)->text(QAccessible::Name), QStringLiteral("0x00000042"));
    EXPECT_EQ(table->cellAt(0, 3)->text(QAccessible::Name), QStringLiteral("New tag found"));
    EXPECT_EQ(list->text(QAccessible::Name), QStringLiteral("On-line Audit"));
    const auto name = [](QWidget* w) {
        return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
    };
    EXPECT_EQ(name(frmAudit->cbxClearReaderTransactions), QStringLiteral("Clear in reader"));
    EXPECT_EQ(name(frmAudit->btnClearAudit), QStringLiteral("Clear"));
    EXPECT_EQ(name(frmAudit->btnAuditClose), QStringLiteral("Close"));
}

TEST_F(AuditTest, ColumnsAsDesigned) {
    Start();
    frmAudit->show();
    const QAbstractItemModel* model = frmAudit->lvAudit->model();
    QStringList captions;
    for (int c = 0; c < model->columnCount(); ++c)
        captions << model->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(captions, (QStringList{"Channel", "Date, time", "Tag", "Event"}));
    // Captions come from the model but widths belong to the view, so both are checked, in the same
    // column order. The three panels below hold the log report, the clearing failure and the last
    // status.
    const int widths[] = {65, 150, 110, 260};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(frmAudit->lvAudit->columnWidth(c), widths[c]) << c;
    EXPECT_EQ(frmAudit->sbrStatus->Panels()->Count(), 3);
    EXPECT_FALSE(frmAudit->cbxClearReaderTransactions->Checked());
}

} // namespace
