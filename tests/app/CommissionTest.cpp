// The commissioning wizard driven through its controls on the simulated
// reader, with the program's inventory in an SQLite file of the test's folder
// or on a PostgreSQL server the test starts.
#include "Commission.h"
#include "ApplyConfig.h"
#include "CommissionClockPage.h"
#include "CommissionConfigurationPage.h"
#include "CommissionIdentityPage.h"
#include "CommissionRadioPage.h"
#include "CommissionSummaryPage.h"
#include "CommissioningReport.h"
#include "Inventory.h"
#include "MainWindowFixture.h"
#include "MessageRecorder.h"
#include "PostgresServer.h"
#include "ReportDocument.h"
#include "ReportFixture.h"
#include "TxtConst.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

namespace {

using klx_tests::PostgresServer;

// The serial the simulated reader answers with: the tests expect it on the Identity page, in the
// report, and as the key of the inventory's records.
const QString kSerialHex = QStringLiteral("39 30 12 45 01 02 01");

// Types text as a keyboard does into the input, replacing what it holds.
void Type(QWidget* input, const QString& text) {
    // Select all and Delete empty the input first, so a prefilled value is not mixed with the new
    // one. Each character goes out as text under Key_unknown, which lets through letters such as ü
    // that have no plain key to press.
    input->setFocus();
    QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(input, Qt::Key_Delete);
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, input, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

QString AccessibleName(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a != nullptr ? a->text(QAccessible::Name) : QString();
}

// A line of pdftotext's layout holds both: a row of the report's tables.
bool HasRow(const QString& text, const QString& name, const QString& value) {
    // Both texts are matched as substrings, in either order, so text must keep its line breaks:
    // after simplified() the whole report would count as one row.
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (line.contains(name) && line.contains(value))
            return true;
    return false;
}

// Runs the event loop while waiting, so timers and queued results are handled. The 20 s must stay
// longer than the step time limits the fixtures set, 2 s and 8 s, or a step failing at its limit
// would look like a hang.
bool WaitFor(const std::function<bool()>& done) {
    return QTest::qWaitFor(done, 20000);
}

class CommissionWizard : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        // Message boxes are answered here instead of being shown: Yes to a yes/no question, OK to
        // the rest. Their texts are kept so that a test can check what was said, or that nothing
        // was.
        platform::Application()->SetMessageHook([this](const TMessageRequest& m) {
            messages.push_back(m.text);
            return m.buttons == mbYesNo ? mrYes : mrOk;
        });
        // One hook serves both file dialogs, told apart by their default extension: pdf gets the
        // report's path, anything else gets configFile. A test that sets no configFile makes the
        // hook return false, as no file is chosen.
        TOpenDialog::SetHook([this](const TOpenDialog& d, QString& fileName) {
            fileName = d.DefaultExt() == QLatin1String("pdf") ? pdf : configFile;
            return !fileName.isEmpty();
        });
        WriteSettings(settings);
        pdf = dir.filePath(QStringLiteral("gate 3.pdf"));
    }
    // Both hooks capture this fixture, so they must be replaced before it is gone. The variable is
    // cleared as well, or a later test in the same process would write to the PostgreSQL inventory
    // instead of its own file.
    void TearDown() override {
        MainWindowFixture::TearDown();
        qunsetenv("KLX45R_FLEET_DB");
        TOpenDialog::SetHook(nullptr);
        platform::Application()->SetMessageHook(MessageRecorder::FailOnMessage);
    }

    // Opens the wizard from the Actions menu; `script` runs once the wizard
    // waits for the installer. Answers when the wizard has closed.
    int Commission(const std::function<void(TfrmCommission*)>& script) {
        // Queued before the action is run, because Run comes back only after the wizard has
        // closed. The script therefore runs inside the wizard's own event loop, and closedWith is
        // set by the time it is returned.
        QTimer::singleShot(0, frmMain, [this, script] { WhenShown(script, 200); });
        Run("actCommission");
        return closedWith;
    }
    void WhenShown(const std::function<void(TfrmCommission*)>& script, int tries) {
        auto* w = frmMain->findChild<TfrmCommission*>();
        // Being visible is not enough: the scripts send keys to the focused control, so the wizard
        // must also be the active window. Each try waits 10 ms, so 200 tries allow about two
        // seconds.
        if (w == nullptr || !w->isVisible() || QApplication::activeWindow() != w) {
            if (w != nullptr && w->isVisible())
                w->activateWindow();
            if (tries > 0)
                QTimer::singleShot(10, frmMain, [=] { WhenShown(script, tries - 1); });
            else
                ADD_FAILURE() << "the wizard was not shown";
            return;
        }
        // Connected before the script runs, so the result is caught whichever way the script
        // closes the wizard.
        QObject::connect(w, &QDialog::finished, frmMain, [this](int r) { closedWith = r; });
        script(w);
        // A script that returns early, for example through a failed ASSERT, leaves the wizard
        // open. Rejecting it ends the event loop that Run waits in, so the test fails instead of
        // hanging.
        if (w->isVisible()) {
            ADD_FAILURE() << "the wizard was left open on page " << w->currentId();
            w->reject();
        }
    }

    template <class Page> static Page* PageOf(TfrmCommission* w) {
        // A wrong page is recorded as a failure with its id, and the answer is then null.
        auto* p = qobject_cast<Page*>(w->currentPage());
        EXPECT_NE(p, nullptr) << "page " << w->currentId();
        return p;
    }
    // A key as the keyboard sends it to the control that has the focus.
    static void Key(TfrmCommission* w, Qt::Key key) {
        // With no control focused the key goes to the wizard itself, so Esc and Return still
        // arrive.
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus != nullptr ? focus : w, key);
    }
    static void Enter(TfrmCommission* w) { Key(w, Qt::Key_Return); }
    static QString StepLine(QWidget* page, int n) {
        // Steps count from 1 here. A missing line gives a text naming its number, which then shows
        // in the failed comparison.
        auto* l = page->findChild<TLabel*>(QStringLiteral("lblStepResult%1").arg(n));
        return l != nullptr ? l->Caption() : QStringLiteral("(no step %1)").arg(n);
    }
    // Types the people and the place on the Identity page and goes on.
    static void FillIdentity(TfrmCommission* w) {
        auto* p = PageOf<TCommissionIdentityPage>(w);
        // Angle brackets, an ampersand, quotes and an umlaut: characters that markup or a wrong
        // encoding would spoil. The summary test looks for the same text in the PDF and in the
        // inventory.
        Type(p->edtSite, QStringLiteral("Depot <Nord> & \"Süd\""));
        Type(p->edtGate, QStringLiteral("Gate 3"));
        Type(p->edtInstaller, QStringLiteral("Anna Schmidt"));
    }

    // Skips the pages that watch the gate, with a reason typed as the
    // installer types it: no traffic comes to the readers of these tests.
    static void SkipLivePages(TfrmCommission* w) {
        // Each Enter moves on one page, so the loop ends at the first page that is not one of the
        // three. Skipping ends all the steps still open on a page, so one reason per page is
        // enough.
        while (w->currentId() == TfrmCommission::pgSensors ||
               w->currentId() == TfrmCommission::pgRadio ||
               w->currentId() == TfrmCommission::pgVehicle) {
            auto* p = qobject_cast<TCommissionPage*>(w->currentPage());
            Type(p->edtSkipReason, QStringLiteral("no vehicle today"));
            QTest::mouseClick(p->btnSkip, Qt::LeftButton);
            Enter(w);
        }
    }

    // From the start to the Clock page, the live pages skipped.
    static void ToClockPage(TfrmCommission* w) {
        FillIdentity(w);
        // The first Enter leaves Identity for Configuration, the second leaves Configuration for
        // the first live page.
        Enter(w);
        Enter(w);
        SkipLivePages(w);
    }

    // Ends the program, so every queued record is written, and opens the
    // inventory the program wrote to.
    std::unique_ptr<fleet::Inventory> ClosedInventory() {
        frmMain->hide();
        DestroyProgramWindows();
        fleet::Location where;
        where.path = dir.filePath(QStringLiteral("fleet.sqlite"));
        // A failed open is reported here, but the value is returned all the same, so callers
        // assert that it is not null before using it.
        fleet::Result<std::unique_ptr<fleet::Inventory>> opened = fleet::Inventory::Open(where);
        EXPECT_TRUE(opened.Ok()) << opened.error.toStdString();
        return std::move(opened.value);
    }

    // COMMISSIONING has to stay the last section: tests append bare keys such as LAST_SITE to this
    // text and rely on their landing in it. Keys for another section bring their own header.
    QByteArray settings =
        "[INTERFACE]\nINT_RS_485=1\nRS485_ADDR=1\n[FLEET]\nDATABASE=fleet.sqlite\n"
        "[COMMISSIONING]\nSTEP_TIME_LIMIT_S=2\n";
    QString pdf;
    QString configFile;
    // Neither QDialog::Rejected (0) nor QDialog::Accepted (1), so a wizard that never closed
    // cannot pass for either.
    int closedWith = -1;
    std::vector<QString> messages;
};

// ------------------------------------------------------------ Identity

TEST_F(CommissionWizard, IdentityIsReadFreshAndThePeopleAndPlaceArePrefilled) {
    // The site and gate here differ from those put in the inventory below, which shows that the
    // inventory's labels win. The installer is not among the labels set, so that name can come
    // from the settings alone.
    settings += "LAST_SITE=Old site\nLAST_GATE=Old gate\nLAST_INSTALLER=Anna Schmidt\n";
    WriteSettings(settings);
    {
        // The inventory knows this reader's site and gate.
        fleet::Location where;
        where.path = dir.filePath(QStringLiteral("fleet.sqlite"));
        // Opened in a block of its own, so the test's connection is closed before the program
        // opens the same file.
        auto inventory = fleet::Inventory::Open(where);
        ASSERT_TRUE(inventory.Ok()) << inventory.error.toStdString();
        const fleet::Serial serial = *fleet::ParseSerialHex(kSerialHex);
        // The reader is recorded as seen first, so that the labels have a known serial to attach
        // to.
        ASSERT_TRUE(inventory.value
                        ->RecordSeen(
                            {serial, QString(), QStringLiteral("1.12"), QStringLiteral("RS-485 1")})
                        .Ok());
        ASSERT_TRUE(inventory.value
                        ->SetLabels(serial, {QStringLiteral("Depot Nord"), QStringLiteral("Gate 7"),
                                             std::nullopt})
                        .Ok());
    }
    Start();
    // Marked after the program has started, so that Operations below lists what opening the wizard
    // sent, not the requests of the start.
    Mark();
    Commission([&](TfrmCommission* w) {
        auto* p = PageOf<TCommissionIdentityPage>(w);
        EXPECT_EQ(Operations(), (std::vector<std::string>{"GetVersion", "ReadSerial"}));
        EXPECT_EQ(p->edtSerial->text(),
                  fleet::SerialReadOutText(*fleet::ParseSerialHex(kSerialHex)));
        EXPECT_EQ(p->edtModel->text(), QStringLiteral("KLX45R"));
        EXPECT_EQ(p->edtFirmware->text(), QStringLiteral("1.12"));
        // The labels may arrive after the page is shown, hence the wait. The gate is checked
        // without one, as it is expected to come together with the site.
        EXPECT_TRUE(WaitFor([p] { return p->edtSite->text() == QLatin1String("Depot Nord"); }))
            << p->edtSite->text().toStdString();
        EXPECT_EQ(p->edtGate->text(), QStringLiteral("Gate 7"));
        EXPECT_EQ(p->edtInstaller->text(), QStringLiteral("Anna Schmidt"));
        EXPECT_EQ(StepLine(p, 1), QStringLiteral("Identity: passed"));
        // Named by their labels for a screen reader.
        EXPECT_EQ(AccessibleName(p->edtSite), QStringLiteral("Site"));
        EXPECT_EQ(AccessibleName(p->edtInstaller), QStringLiteral("Installer"));
        EXPECT_EQ(AccessibleName(p->edtSkipReason), QStringLiteral("Reason for skipping"));
        // Tab in reading order, from the first field to the wizard's buttons.
        p->edtSerial->setFocus();
        QStringList order;
        // The name is noted before Tab is sent, so the nine entries run from edtSerial itself to
        // the Next button.
        for (int i = 0; i < 9; ++i) {
            order << QApplication::focusWidget()->objectName();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        EXPECT_EQ(order, QStringList({"edtSerial", "edtModel", "edtFirmware", "edtSite", "edtGate",
                                      "edtInstaller", "btnReadAgain", "edtSkipReason",
                                      w->button(QWizard::NextButton)->objectName()}));
        // Enter goes on.
        p->edtInstaller->setFocus();
        Enter(w);
        EXPECT_EQ(w->currentId(), TfrmCommission::pgConfiguration);
        Key(w, Qt::Key_Escape);
    });
    EXPECT_EQ(closedWith, QDialog::Rejected);
}

TEST_F(CommissionWizard, AFailedReadOutFailsTheStepWithItsStatus) {
    Start();
    // The fault is in place before the reconnect, so the wizard's own read of the serial meets it.
    // The same status has to appear in the step's reason and in the main window's status panel.
    WriteFault("ReadSerial", dsTimeout);
    Reconnect();
    Commission([&](TfrmCommission* w) {
        auto* p = PageOf<TCommissionIdentityPage>(w);
        EXPECT_EQ(StepLine(p, 1),
                  QStringLiteral("Identity: failed (Serial number could not be read: Timeout)"));
        EXPECT_EQ(Panel(2), QStringLiteral("Status: Timeout"));
        EXPECT_TRUE(p->edtSerial->text().isEmpty());
        // Without the reader's identity the report can be saved, but no
        // commissioning is kept under a serial never read.
        ToClockPage(w);
        // The clock was not synchronised, so its step has failed. A failed step has ended too, and
        // that is all the page needs to let Enter go on.
        Enter(w);
        auto* summary = PageOf<TCommissionSummaryPage>(w);
        EXPECT_TRUE(summary->lblNotIdentified->isVisible());
        EXPECT_FALSE(w->button(QWizard::FinishButton)->isEnabled());
        QTest::mouseClick(summary->btnSaveReport, Qt::LeftButton);
        EXPECT_TRUE(QFile::exists(pdf));
        Key(w, Qt::Key_Escape);
    });
}

// ------------------------------------------------------------ Configuration

TEST_F(CommissionWizard, AFileAppliedInTheConfigurationStepIsTheConfigurationCommissioned) {
    Start();
    // The file dialog's hook hands out this path when the Apply button asks for a file. Channel 2
    // is switched off and channel 1 gets a memory time of 7 s, so both the channel list and a
    // value must change.
    configFile =
        WriteFile(QStringLiteral("gate.ini"),
                  "[file]\nformat_version = 1\n[channel1]\nactive = yes\ntag_memory_s = 7\n"
                  "[channel2]\nactive = no\n");
    Commission([&](TfrmCommission* w) {
        FillIdentity(w);
        Enter(w);
        auto* p = PageOf<TCommissionConfigurationPage>(w);
        EXPECT_EQ(StepLine(p, 1), QStringLiteral("Configuration: passed"));
        EXPECT_EQ(p->lblChannels->Caption(), QStringLiteral("Active channels: 1, 2"));
        // Confirms the preview once it is shown.
        auto* timer = new QTimer(w);
        // The click on btnApplyFile does not return while the modal preview is open, so the
        // preview has to be confirmed from a timer started beforehand. With an interval of 0 it
        // looks on every pass of the event loop.
        QObject::connect(timer, &QTimer::timeout, w, [timer] {
            for (QWidget* top : QApplication::topLevelWidgets())
                if (auto* preview = qobject_cast<TfrmApplyConfig*>(top);
                    preview != nullptr && preview->InModal() && preview->isVisible()) {
                    // Stopped before the key is sent: handling Return may run the event loop
                    // again, and another tick would press Return a second time.
                    timer->stop();
                    QTest::keyClick(preview, Qt::Key_Return);
                    return;
                }
        });
        timer->start(0);
        QTest::mouseClick(p->btnApplyFile, Qt::LeftButton);
        // Deleted now rather than with the wizard, so that it stops looking even if no preview
        // ever came.
        delete timer;
        EXPECT_TRUE(p->memConfig->toPlainText().contains(
            QStringLiteral("Channel 1: Tag memory time, s: 7")))
            << p->memConfig->toPlainText().toStdString();
        // The page has to show the reader's new state, not the one read on entry, when both
        // channels were active.
        EXPECT_EQ(p->lblChannels->Caption(), QStringLiteral("Active channels: 1"));
        EXPECT_EQ(StepLine(p, 1), QStringLiteral("Configuration: passed"));
        EXPECT_EQ(w->Run().active, (std::array<bool, 2>{true, false}));
        // The field counts tenths of a second: the file's 7 s are held as 70.
        EXPECT_EQ(w->Run().commissioning.config.Get(reader::fMemTime1)->number, 70u);
        Key(w, Qt::Key_Escape);
    });
    // Exactly one message: the outcome of applying the file. Leaving the wizard with Esc adds
    // none.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].contains(QStringLiteral("every value of the file reads back")))
        << messages[0].toStdString();
}

// ------------------------------------------------------------ Clock

TEST_F(CommissionWizard, AClockFarOffFailsUntilSynchronised) {
    Start();
    Commission([&](TfrmCommission* w) {
        ToClockPage(w);
        auto* p = PageOf<TCommissionClockPage>(w);
        // The simulated reader's clock stands in December 2014.
        EXPECT_TRUE(
            StepLine(p, 1).startsWith(QStringLiteral("Clock: failed (The reader's clock is -")))
            << StepLine(p, 1).toStdString();
        EXPECT_TRUE(p->edtReaderClock->text().startsWith(QStringLiteral("2014-12-08")));
        Mark();
        QTest::mouseClick(p->btnSynchronise, Qt::LeftButton);
        // The clock is set and then read back, so the step passes on what the reader reports, not
        // on the request alone.
        EXPECT_EQ(Prefix(Operations(), 2),
                  (std::vector<std::string>{"SetDateTime", "GetDateTime"}));
        EXPECT_EQ(StepLine(p, 1), QStringLiteral("Clock: passed"));
        // Seconds may tick over between setting, reading back and comparing, so up to 2 s either
        // way is accepted.
        EXPECT_LE(std::abs(p->edtDifference->text().toInt()), 2);
        const std::vector<fleet::Measurement>& values = p->Steps().at(0).values;
        // A missing key gives a text that matches none of the expected values, so its absence
        // shows as a failed comparison.
        const auto value = [&](const char* key) {
            for (const fleet::Measurement& m : values)
                if (m.key == QLatin1String(key))
                    return m.value;
            return QStringLiteral("(none)");
        };
        EXPECT_EQ(value(fleet::kMeasureSynchronised), QStringLiteral("yes"));
        // The measurements kept for the report must be the very texts the page shows, not values
        // taken at another moment.
        EXPECT_EQ(value(fleet::kMeasureReaderClock), p->edtReaderClock->text());
        EXPECT_EQ(value(fleet::kMeasureComputerClock), p->edtComputerClock->text());
        EXPECT_EQ(value(fleet::kMeasureClockDifference), p->edtDifference->text());
        Key(w, Qt::Key_Escape);
    });
}

// ------------------------------------------------------------ Summary

// Through every page: the report saved holds what was commissioned, and
// Finish records it with the report's SHA-256.
TEST_F(CommissionWizard, SummarySavesTheReportAndFinishRecordsItWithItsHash) {
    Start();
    // Declared outside the script, because it is compared with the PDF and the stored record after
    // the wizard has closed.
    fleet::Commissioning committed;
    Commission([&](TfrmCommission* w) {
        ToClockPage(w);
        QTest::mouseClick(PageOf<TCommissionClockPage>(w)->btnSynchronise, Qt::LeftButton);
        Enter(w);
        auto* p = PageOf<TCommissionSummaryPage>(w);
        // An ASSERT inside the script leaves only the script. WhenShown then rejects the open
        // wizard, and the test carries on after Commission.
        ASSERT_NE(p, nullptr);
        const QStringList lines = p->memSteps->toPlainText().split(QLatin1Char('\n'));
        // Ten lines: identity, configuration, a car and a gate sensor for each of two channels,
        // radio for each of two channels, vehicle and clock, so 1 + 1 + 4 + 2 + 1 + 1.
        ASSERT_EQ(lines.size(), 10) << p->memSteps->toPlainText().toStdString();
        EXPECT_EQ(lines.front(), QStringLiteral("Identity: passed"));
        EXPECT_EQ(lines[2], QStringLiteral("Car sensor, channel 1: skipped (no vehicle today)"));
        EXPECT_EQ(lines.back(), QStringLiteral("Clock: passed"));
        QTest::mouseClick(p->btnSaveReport, Qt::LeftButton);
        EXPECT_EQ(p->lblReport->Caption(), QStringLiteral("Report saved: ") + pdf);
        // Copied after the report is saved and before Enter finishes the wizard, so it holds what
        // the report was drawn from.
        committed = w->Run().commissioning;
        Enter(w);
    });
    EXPECT_EQ(closedWith, QDialog::Accepted);
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(messages.empty()) << messages.front().toStdString();

    const QString text = reporttest::PdfText(pdf);
    // Line breaks and runs of blanks become single blanks, so a value wrapped over two lines is
    // still found. The row checks below need the lines and use text instead.
    const QString flat = text.simplified();
    for (const QString& expected :
         {QStringLiteral("Depot <Nord> & \"Süd\""), QStringLiteral("Gate 3"),
          QStringLiteral("Anna Schmidt"), kSerialHex, QStringLiteral("KLX45R")})
        EXPECT_TRUE(flat.contains(expected)) << expected.toStdString();
    const fleet::Commissioning& c = committed;
    for (int i = 0; i < reader::kFieldCount; ++i) {
        const auto f = static_cast<reader::Field>(i);
        // Has is asked first, so a field never read fails the check before its value is fetched.
        EXPECT_TRUE(c.config.Has(f) &&
                    HasRow(text, reader::FieldName(f), reader::DisplayText(f, c.config.Get(f))))
            << reader::FieldName(f).toStdString();
    }
    for (const fleet::CommissioningStep& s : c.steps)
        EXPECT_TRUE(HasRow(text, report::StepName(s), fleet::StepResultName(s.result)))
            << report::StepName(s).toStdString() << "\n"
            << text.toStdString();
    // pdffonts prints two heading lines and then a row per font. Without the size check, a PDF
    // with no fonts would pass the loop below unexamined.
    const QString fonts = reporttest::Poppler(QStringLiteral("pdffonts"), pdf);
    const QStringList lines = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_GT(lines.size(), 2) << fonts.toStdString();
    for (const QString& line : lines.mid(2)) {
        const QStringList columns = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        ASSERT_GE(columns.size(), 6) << line.toStdString();
        // Counted from the end, since a font type such as CID TrueType is two words and shifts the
        // front columns. The last five are emb, sub, uni and the two numbers of the object ID, so
        // this one says whether the font is embedded.
        EXPECT_EQ(columns.at(columns.size() - 5), QStringLiteral("yes")) << line.toStdString();
    }

    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Hashed from the bytes on disk, as anyone holding the file could do, and compared in
    // lower-case hex.
    const QString sha = QString::fromLatin1(
        QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex());
    // The program is closed first: until then the record may still be queued and the query would
    // find no row.
    const std::unique_ptr<fleet::Inventory> inventory = ClosedInventory();
    ASSERT_NE(inventory, nullptr);
    const fleet::Serial serial = *fleet::ParseSerialHex(kSerialHex);
    const auto rows = inventory->Commissionings(serial);
    ASSERT_TRUE(rows.Ok()) << rows.error.toStdString();
    ASSERT_EQ(rows.value.size(), 1u);
    EXPECT_EQ(rows.value[0].pdfSha256, sha);
    EXPECT_EQ(rows.value[0].site, QStringLiteral("Depot <Nord> & \"Süd\""));
    const auto stored = inventory->LoadCommissioning(serial);
    ASSERT_TRUE(stored.Ok()) << stored.error.toStdString();
    EXPECT_EQ(stored.value.installer, QStringLiteral("Anna Schmidt"));
    // The settings of this test name no LANGUAGE, and the record still carries 1033, the id the
    // language tests use for English.
    EXPECT_EQ(stored.value.language, 1033u);
    EXPECT_EQ(stored.value.steps, committed.steps);
    EXPECT_EQ(stored.value.at, committed.at);
    // The record draws the same report as the window saved.
    const QString again = dir.filePath(QStringLiteral("again.pdf"));
    ASSERT_TRUE(report::SaveCommissioningReport(stored.value, again).Ok());
    // Compared as text rather than bytes, because two PDF files of the same content can differ in
    // details such as their creation time.
    EXPECT_EQ(reporttest::PdfText(again), text);
}

TEST_F(CommissionWizard, EscRecordsNoCommissioning) {
    Start();
    Commission([&](TfrmCommission* w) {
        ToClockPage(w);
        Enter(w);
        // The wizard is taken as far as the last page, so only the missing Finish separates this
        // run from one that is recorded.
        EXPECT_EQ(w->currentId(), TfrmCommission::pgSummary);
        Key(w, Qt::Key_Escape);
    });
    EXPECT_EQ(closedWith, QDialog::Rejected);
    const std::unique_ptr<fleet::Inventory> inventory = ClosedInventory();
    ASSERT_NE(inventory, nullptr);
    const auto rows = inventory->Commissionings(*fleet::ParseSerialHex(kSerialHex));
    ASSERT_TRUE(rows.Ok()) << rows.error.toStdString();
    EXPECT_TRUE(rows.value.empty());
}

} // namespace

namespace {

// ------------------------------------------------------------ languages

struct LanguageCase {
    // Written to the settings as LANGUAGE. The two texts are UTF-8 and have to match the shipped
    // language file.
    int id;
    const char* caption;
    const char* identityTitle;
};

// WithParamInterface adds only GetParam. TestWithParam would bring in a second ::testing::Test
// beside the one CommissionWizard already has.
class CommissionLanguage : public CommissionWizard,
                           public ::testing::WithParamInterface<LanguageCase> {};

// What a control needs to show its whole text; a wrapping label takes lines.
QStringList CutOff(QWidget* page) {
    QStringList cut;
    for (QWidget* c : page->findChildren<QWidget*>()) {
        if (!c->isVisible())
            continue;
        auto* label = qobject_cast<QLabel*>(c);
        const bool wraps = label != nullptr && label->wordWrap();
        // Only labels and buttons are measured: a width below the size hint means part of the text
        // is not shown. Wrapping labels are left out, since they grow in height instead.
        if ((label != nullptr || qobject_cast<QAbstractButton*>(c) != nullptr) && !wraps &&
            c->width() < c->sizeHint().width())
            cut << c->objectName() + QLatin1Char(' ') + c->property("text").toString();
    }
    return cut;
}

// Every page in the language of the shipped file, nothing cut off.
TEST_P(CommissionLanguage, EveryPageShowsItsTextsWhole) {
    QFile shipped(QStringLiteral(KLX_SHIPPED_LCS));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    WriteLanguageFile(QString::fromUtf8(shipped.readAll()));
    settings += "[COMMON]\nLANGUAGE=" + QByteArray::number(GetParam().id) + "\n";
    WriteSettings(settings);
    Start();
    // The ampersand marks the menu's shortcut letter and is no part of the caption, so it is
    // removed before comparing.
    EXPECT_EQ(Find<TAction>("actCommission")->text().remove(QLatin1Char('&')),
              QString::fromUtf8(GetParam().caption));
    // When the variable names a folder, each page is also saved as a picture: the second page in
    // Russian becomes commission-1049-1.png. Unset, nothing is written.
    const QString shots = qEnvironmentVariable("KLX_COMMISSION_SHOTS");
    Commission([&](TfrmCommission* w) {
        EXPECT_EQ(w->currentPage()->title(), QString::fromUtf8(GetParam().identityTitle));
        FillIdentity(w);
        // The loop normally ends at the summary. The bound of 12, more than the wizard has pages,
        // stops it if Enter no longer moves on.
        for (int n = 0; w->isVisible() && n < 12; ++n) {
            EXPECT_EQ(CutOff(w), QStringList()) << "page " << w->currentId();
            if (!shots.isEmpty())
                w->grab().save(
                    QStringLiteral("%1/commission-%2-%3.png").arg(shots).arg(GetParam().id).arg(n));
            if (w->currentId() == TfrmCommission::pgSummary)
                break;
            if (auto* p = qobject_cast<TCommissionPage*>(w->currentPage());
                w->currentId() != TfrmCommission::pgClock && !p->isComplete()) {
                Type(p->edtSkipReason, QStringLiteral("x"));
                QTest::mouseClick(p->btnSkip, Qt::LeftButton);
            }
            Enter(w);
        }
        Key(w, Qt::Key_Escape);
    });
}

INSTANTIATE_TEST_SUITE_P(
    Shipped, CommissionLanguage,
    ::testing::Values(LanguageCase{1033, "Commission reader...", "Identity"},
                      LanguageCase{1049, "Ввод в эксплуатацию...", "Идентификация"},
                      LanguageCase{1031, "Lesegerät in Betrieb nehmen...", "Identität"}));

} // namespace

namespace {

// ------------------------------------------------------------ at a scripted gate

// The simulated reader's clock runs ten times as fast as the test's, so a
// vehicle every six seconds comes every 600 ms, each input on long enough
// for the sensor page's polls to see it.
constexpr std::int64_t kClockSpeed = 10;

class CommissionAtGate : public CommissionWizard {
protected:
    void SetUp() override {
        CommissionWizard::SetUp();
        // Two seconds would leave little time for a vehicle on each channel, so the limit is
        // raised. The replacement depends on the exact text in settings: if that changes, the
        // limit silently stays at 2.
        settings.replace("STEP_TIME_LIMIT_S=2", "STEP_TIME_LIMIT_S=8");
        // English from the shipped language file, as an installed program speaks it.
        QFile shipped(QStringLiteral(KLX_SHIPPED_LCS));
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
        WriteLanguageFile(QString::fromUtf8(shipped.readAll()));
        settings += "[COMMON]\nLANGUAGE=1033\n";
        WriteSettings(settings);
        // Started before the clock function is installed, since that function reads it on each
        // call.
        elapsed.start();
        // Taken once, before the clock is replaced: asking Now() inside the function would make it
        // call itself. After 600 ms of the test the reader's clock has moved on 6000 ms, one
        // traffic interval.
        const std::int64_t origin = klx45r::test::Now();
        klx45r::test::UseClock([this, origin] { return origin + elapsed.elapsed() * kClockSpeed; });
    }

    // Vehicles on both channels in turn; `keys` add to the reader's script.
    void Script(const std::string& keys) {
        // Has to be written before Start. The address matches RS485_ADDR in the settings, or the
        // program would not find the reader.
        WriteReaderConfig(QByteArray::fromStdString(
            "[bus]\ntimeout_ms = 20\ntraffic_interval_s = 6\n[reader1]\naddress = 1\n"
            "traffic_channels = 1,2\n" +
            keys + "\n"));
    }

    // `klx45r fleet report` of the recorded commissioning gives the text of
    // the report the window saved; `options` name the inventory.
    void ExpectTheCommandLineDrawsTheSavedReport(const fleet::Commissioning& c,
                                                 const QStringList& options) {
        const QString drawn = dir.filePath(QStringLiteral("drawn.pdf"));
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The tool must not inherit the platform plugin chosen for the tests. The rest of the
        // environment is passed on, including KLX45R_FLEET_DB when a test has set it.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral(KLX45R_PATH),
                   QStringList{QStringLiteral("fleet"), QStringLiteral("report"),
                               fleet::SerialHex(c.serial), QStringLiteral("-o"), drawn} +
                       options);
        ASSERT_TRUE(tool.waitForFinished(60000));
        // Checked before the PDFs are compared, so a failing tool shows its own error text rather
        // than a missing file.
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        EXPECT_EQ(reporttest::PdfText(drawn), reporttest::PdfText(pdf));
    }

    // Every page as the installer works it at the gate, the report saved:
    // answers the commissioning as the report drew it.
    fleet::Commissioning WorkThrough(TfrmCommission* w) {
        FillIdentity(w);
        Enter(w);
        Enter(w);
        auto* sensors = qobject_cast<TCommissionPage*>(w->currentPage());
        EXPECT_EQ(w->currentId(), TfrmCommission::pgSensors);
        // Complete means ended, not passed: a sensor that never changes fails at the limit of 8 s,
        // well within the wait, and the work goes on.
        EXPECT_TRUE(WaitFor([sensors] { return sensors->isComplete(); }));
        Enter(w);
        auto* radio = PageOf<TCommissionRadioPage>(w);
        radio->SetCycleMs(300);
        // The channels are worked in turn: start the cycles, wait until at least one is recorded,
        // finish, and wait for the end time. Finishing before a cycle is in would leave the step
        // nothing to be judged by.
        for (std::size_t channel = 0; channel < radio->Steps().size(); ++channel) {
            QTest::mouseClick(radio->findChild<TButton*>(QStringLiteral("btnStartCycles")),
                              Qt::LeftButton);
            EXPECT_TRUE(WaitFor([&] { return !radio->Steps()[channel].cycles.empty(); }));
            QTest::mouseClick(radio->findChild<TButton*>(QStringLiteral("btnFinishChannel")),
                              Qt::LeftButton);
            EXPECT_TRUE(WaitFor([&] { return radio->Steps()[channel].finished.isValid(); }));
        }
        Enter(w);
        auto* vehicle = qobject_cast<TCommissionPage*>(w->currentPage());
        EXPECT_EQ(w->currentId(), TfrmCommission::pgVehicle);
        EXPECT_TRUE(WaitFor([vehicle] { return vehicle->isComplete(); }));
        Enter(w);
        QTest::mouseClick(PageOf<TCommissionClockPage>(w)->btnSynchronise, Qt::LeftButton);
        Enter(w);
        auto* summary = PageOf<TCommissionSummaryPage>(w);
        QTest::mouseClick(summary->btnSaveReport, Qt::LeftButton);
        EXPECT_EQ(summary->lblReport->Caption(), QStringLiteral("Report saved: ") + pdf);
        // Copied before the last Enter, which finishes and closes the wizard.
        const fleet::Commissioning c = w->Run().commissioning;
        Enter(w);
        return c;
    }

    // The result each step's row of the report shows.
    static std::vector<QString> ReportResults(const QString& text, const fleet::Commissioning& c) {
        std::vector<QString> results;
        // The commissioning gives only the steps' names and order; the result is read from the
        // report's text. So a report that disagrees with the record is noticed, and a step it
        // leaves out shows as (no row).
        for (const fleet::CommissioningStep& s : c.steps) {
            QString found = QStringLiteral("(no row)");
            for (const char* word : {"passed", "failed", "skipped"})
                if (HasRow(text, report::StepName(s), QString::fromLatin1(word)))
                    found = QString::fromLatin1(word);
            results.push_back(report::StepName(s) + QStringLiteral(": ") + found);
        }
        return results;
    }

    QElapsedTimer elapsed;
};

// Builds the same name and result texts as ReportResults, so that a whole run is compared at once
// and a failure prints both lists.
std::vector<QString> Expected(const std::vector<std::pair<const char*, const char*>>& rows) {
    std::vector<QString> out;
    for (const auto& [step, result] : rows)
        out.push_back(QString::fromLatin1(step) + QStringLiteral(": ") +
                      QString::fromLatin1(result));
    return out;
}

TEST_F(CommissionAtGate, BothChannelsDrivenEveryStepPassesAndTheReportSaysSo) {
    // Both shares lie above 80 percent, the pass mark that holds when the settings give no
    // RADIO_PASS_PERCENT, as here.
    Script("radio_share1 = 90\nradio_share2 = 95");
    Start();
    fleet::Commissioning c;
    Commission([&](TfrmCommission* w) { c = WorkThrough(w); });
    EXPECT_EQ(closedWith, QDialog::Accepted);
    EXPECT_EQ(ReportResults(reporttest::PdfText(pdf), c),
              Expected({{"Identity", "passed"},
                        {"Configuration", "passed"},
                        {"Car sensor, channel 1", "passed"},
                        {"Gate sensor, channel 1", "passed"},
                        {"Car sensor, channel 2", "passed"},
                        {"Gate sensor, channel 2", "passed"},
                        {"Radio, channel 1", "passed"},
                        {"Radio, channel 2", "passed"},
                        {"Vehicle", "passed"},
                        {"Clock", "passed"}}));
    const std::unique_ptr<fleet::Inventory> inventory = ClosedInventory();
    ASSERT_NE(inventory, nullptr);
    const auto stored = inventory->LoadCommissioning(c.serial);
    ASSERT_TRUE(stored.Ok()) << stored.error.toStdString();
    EXPECT_EQ(stored.value.steps, c.steps);
    ExpectTheCommandLineDrawsTheSavedReport(
        c, {QStringLiteral("--db"), dir.filePath(QStringLiteral("fleet.sqlite"))});
}

// On a PostgreSQL server the program records the commissioning there, and
// the command line draws the saved report's text from that record.
TEST_F(CommissionAtGate, OnPostgreSqlTheCommandLineDrawsTheReportTheWindowSaved) {
    PostgresServer& server = PostgresServer::Shared();
    ASSERT_TRUE(server.Running()) << server.Error().toStdString();
    ASSERT_TRUE(server.CreateDatabase(QStringLiteral("commissioning")))
        << server.Error().toStdString();
    // Set before Start, so the program finds it when it opens its inventory. TearDown removes it
    // again.
    qputenv("KLX45R_FLEET_DB", server.Url(QStringLiteral("commissioning")).toUtf8());
    // The DATABASE key is taken out, so that the variable alone names the inventory. The edit is
    // made on a copy; the member settings keeps its text.
    WriteSettings(QByteArray(settings).replace("[FLEET]\nDATABASE=fleet.sqlite\n", ""));
    Script("radio_share1 = 90\nradio_share2 = 95");
    Start();
    fleet::Commissioning c;
    Commission([&](TfrmCommission* w) { c = WorkThrough(w); });
    EXPECT_EQ(closedWith, QDialog::Accepted);
    // Closing the program writes what its recorder still holds.
    frmMain->hide();
    DestroyProgramWindows();
    // No --db is passed: the tool finds the server through KLX45R_FLEET_DB, which it inherits from
    // this process.
    ExpectTheCommandLineDrawsTheSavedReport(c, {});
    // No SQLite file may appear beside it, which shows that the record went to the server alone.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("fleet.sqlite"))));
}

TEST_F(CommissionAtGate, AGateSensorThatNeverChangesFailsItsStepAndTheReportSaysFailed) {
    Script("frozen_inputs = 1");
    Start();
    fleet::Commissioning c;
    Commission([&](TfrmCommission* w) { c = WorkThrough(w); });
    const std::vector<QString> results = ReportResults(reporttest::PdfText(pdf), c);
    ASSERT_EQ(results.size(), 10u);
    // Results follow the order of the steps: 2 and 3 are the car and gate sensor of channel 1, 4
    // and 5 those of channel 2. Only index 3 is expected to fail, so one stuck input must not
    // spoil its neighbours.
    EXPECT_EQ(results[2], QStringLiteral("Car sensor, channel 1: passed"));
    EXPECT_EQ(results[3], QStringLiteral("Gate sensor, channel 1: failed"));
    EXPECT_EQ(results[5], QStringLiteral("Gate sensor, channel 2: passed"));
    // The 8 s come from the raised STEP_TIME_LIMIT_S, so this also shows that the setting reached
    // the page.
    EXPECT_EQ(c.steps[3].reason, QStringLiteral("No result came within 8 s."));
}

} // namespace
