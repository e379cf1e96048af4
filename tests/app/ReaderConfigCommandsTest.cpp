// The File menu's reader configuration commands, driven as a user drives
// them, against two simulated readers on one RS-485 bus.
#include "ReaderConfigCommands.h"
#include "ApplyConfig.h"
#include "ConfigProgress.h"
#include "MainWindowFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>

namespace {

// The RS-485 address of the second reader; the one at address 1 comes from the defaults.
constexpr std::uint16_t kSecond = 5;

// Lets the commands run without a person at the screen. Hooks take the place of message boxes and
// the file dialog: they hand out `file` and `answer` and collect the texts in `messages`. A test
// sets these members before it runs a command, because the hooks read them while the command is
// running.
class ReaderConfigCommands : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        klx45r::ReaderState second = klx45r::test::DefaultReader();
        second.address = kSecond;
        // The last byte of the address, so that the two readers differ in their network values as
        // well.
        second.network.ReaderIp[3] = 199;
        ASSERT_TRUE(klx45r::test::AddReader(second));
        // The bus, the settings and the hooks must be in place before Start, which creates the
        // windows and with them the first read-out.
        WriteSettings("[INTERFACE]\nINT_RS_485=1\nRS485_ADDR=1\n");
        platform::Application()->SetMessageHook([this](const TMessageRequest& m) {
            messages.push_back(m.text);
            // A Yes/No question gets the test's answer, anything else OK.
            return m.buttons == mbYesNo ? answer : mrOk;
        });
        TOpenDialog::SetHook([this](const TOpenDialog&, QString& fileName) {
            fileName = file;
            // An empty name acts as Cancel in the file dialog.
            return !file.isEmpty();
        });
        Start();
    }
    void TearDown() override {
        // The hooks hold a pointer to this fixture, so they are removed before the base class
        // takes the windows down.
        TOpenDialog::SetHook(nullptr);
        platform::Application()->SetMessageHook(nullptr);
        MainWindowFixture::TearDown();
    }

    // Runs `action` on the preview once it is shown modally.
    void WhenPreviewShown(std::function<void(TfrmApplyConfig*)> action) {
        // Must be called before the command is run, since Run does not return until the modal
        // preview is closed. The timer looks again on each turn of the event loop, because the
        // command may run other event loops before the preview is up; a single shot could fire too
        // early.
        auto* timer = new QTimer(frmMain);
        QObject::connect(timer, &QTimer::timeout, frmMain, [timer, action] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* preview = qobject_cast<TfrmApplyConfig*>(w);
                    preview != nullptr && preview->InModal() && preview->isVisible()) {
                    // Stopped before the action, which may itself process events and would
                    // otherwise be entered a second time.
                    timer->stop();
                    timer->deleteLater();
                    action(preview);
                    return;
                }
        });
        timer->start(0);
    }

    // The trace lines of the recorded calls whose operation starts with "Set", that is, the writes
    // sent to a reader since the last Mark.
    std::vector<std::string> Sets() const {
        std::vector<std::string> out;
        for (const klx45r::CallRecord& c : klx45r::test::Calls())
            if (c.operation.rfind("Set", 0) == 0)
                out.push_back(c.text);
        return out;
    }

    // Saves the reader at address 1 and edits the saved file.
    void SaveAndEdit(const QByteArray& from, const QByteArray& to) {
        // Set before the command, as the dialog hook hands it out. It still names the edited file
        // when the test applies it.
        file = dir.filePath(QStringLiteral("gate.ini"));
        Run("actSaveReaderConfig");
        QByteArray text = ReadFile(file);
        // Without a match the replacement would change nothing, and the test would apply an
        // unedited file.
        ASSERT_TRUE(text.contains(from)) << text.toStdString();
        // Replaces each occurrence of `from`. A test that means one channel therefore includes a
        // section heading in the text: "[channel1]" before the value or "[channel2]" after it.
        WriteFile(QStringLiteral("gate.ini"), text.replace(from, to));
        // Drops the message about the save, so the tests count only what the apply says.
        messages.clear();
    }

    QString file;
    std::vector<QString> messages;
    // The reply to Yes/No questions; a test sets mrNo to refuse.
    int answer = mrYes;
};

TEST_F(ReaderConfigCommands, SavedEditedAndAppliedToTheSecondReaderWritesThatGroupOnly) {
    SaveAndEdit("[channel1]\nactive = yes\ntag_memory_s = 3\n",
                "[channel1]\nactive = yes\ntag_memory_s = 7\n");
    // Changed after the save: the file comes from the reader at address 1 and is applied to the
    // one at address 5. The values compared are otherwise equal, so the edit is the only
    // difference.
    AppSettings.Rs485Addr = kSecond;
    Mark();
    std::vector<QStringList> rows;
    WhenPreviewShown([&rows](TfrmApplyConfig* preview) {
        for (int i = 0; i < preview->lvDifferences->RowCount(); ++i)
            rows.push_back(preview->lvDifferences->Row(i));
        // Nothing is sent before the user confirms.
        const std::vector<klx45r::CallRecord> calls = klx45r::test::Calls(); // a copy
        EXPECT_TRUE(std::none_of(calls.begin(), calls.end(), [](const klx45r::CallRecord& c) {
            return c.operation.rfind("Set", 0) == 0;
        }));
        // Return on the window, not on a button, confirms through the preview's default button.
        QTest::keyClick(preview, Qt::Key_Return);
    });
    Run("actApplyReaderConfig");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0], (QStringList{QStringLiteral("Channel 1: Tag memory time, s"),
                                    QStringLiteral("3"), QStringLiteral("7")}));
    // Address 5, channel 1, 70 tenths for the 7 s of the file, status 0. An untouched group would
    // show up here as a further line.
    EXPECT_EQ(Sets(), std::vector<std::string>{"SetTagMemTime 5 1 70 -> 0"});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], QStringLiteral("1 group(s) written; every value of the file reads "
                                          "back from the reader."));
    EXPECT_EQ(Label("lblChMemTime1"), QStringLiteral("7"));
    // The reader the file was saved from keeps its 30 tenths, or 3 s.
    EXPECT_EQ(klx45r::test::FindReader(1)->params.channels[0].memTime, 30);
}

TEST_F(ReaderConfigCommands, AFailedWriteStopsThereAndTheMessageSaysWhatWasNotWritten) {
    SaveAndEdit("tag_memory_s = 3\ndumping_db = 0\n\n[channel2]",
                "tag_memory_s = 4\ndumping_db = 9\n\n[channel2]");
    AppSettings.Rs485Addr = kSecond;
    // The fault is bound to the second reader's address and to the first of the two groups to be
    // written.
    klx45r::test::InjectFault("SetTagMemTime", dsBadCrc, 0, kSecond);
    Mark();
    WhenPreviewShown([](TfrmApplyConfig* preview) { preview->btnApply->click(); });
    Run("actApplyReaderConfig");
    // 40 is the 4 s of the file and 3 the status of a bad CRC. No line for the dumping follows, so
    // the apply ended at the failed write.
    EXPECT_EQ(Sets(), std::vector<std::string>{"SetTagMemTime 5 1 40 -> 3"});
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              QStringLiteral("Writing Channel 1: Tag memory time, s failed (Bad CRC); nothing "
                             "after it was sent.\nNot written: Channel 1: Tag memory time, s; "
                             "Channel 1: Dumping, dB"));
    // The read-out that refreshes the window does not hide the failure.
    EXPECT_EQ(Panel(2), QStringLiteral("Status: Bad CRC"));
}

// "Stop" while the apply reads back: the values not read back are not
// reported as different.
TEST_F(ReaderConfigCommands, StopWhileVerifyingSaysWhatWasWrittenAndThatItIsNotVerified) {
    // Two values change, so there are two groups to write before the read-back starts.
    SaveAndEdit("tag_memory_s = 3\ndumping_db = 0\n\n[channel2]",
                "tag_memory_s = 4\ndumping_db = 9\n\n[channel2]");
    WhenPreviewShown([this](TfrmApplyConfig* preview) {
        QTest::keyClick(preview, Qt::Key_Return);
        // The progress window shows the read-back; its Stop button ends it.
        auto* timer = new QTimer(frmMain);
        // Set up from within the preview's action, since the progress window of the apply comes
        // after the preview. It waits for a caption that starts with "Reading back:", because a
        // Stop during the writing would lead to a different message.
        QObject::connect(timer, &QTimer::timeout, frmMain, [timer] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* progress = qobject_cast<TfrmConfigProgress*>(w);
                    progress != nullptr && progress->isVisible() &&
                    progress->lblStep->Caption().startsWith(QStringLiteral("Reading back:"))) {
                    timer->stop();
                    timer->deleteLater();
                    // Space presses the button as a keyboard user would.
                    QTest::keyClick(progress->btnStop, Qt::Key_Space);
                    return;
                }
        });
        timer->start(0);
    });
    Run("actApplyReaderConfig");
    // Both writes were sent before the stop, which agrees with the count in the message.
    EXPECT_EQ(Sets().size(), 2u);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], QStringLiteral("2 group(s) written; stopped while reading them back, so "
                                          "they are not verified."));
}

TEST_F(ReaderConfigCommands, EscInThePreviewSendsNothing) {
    SaveAndEdit("dumping_db = 0", "dumping_db = 5");
    Mark();
    // The key goes to the list, so this also shows that the list does not keep Esc from reaching
    // the window.
    WhenPreviewShown(
        [](TfrmApplyConfig* preview) { QTest::keyClick(preview->lvDifferences, Qt::Key_Escape); });
    Run("actApplyReaderConfig");
    EXPECT_TRUE(Sets().empty());
    // Cancelling is silent: no message follows.
    EXPECT_TRUE(messages.empty());
}

TEST_F(ReaderConfigCommands, ThePreviewIsUsableByKeyboardAndScreenReader) {
    SaveAndEdit("reader_ip = 192.168.0.198", "reader_ip = 10.1.1.1");
    // Set within the preview's action and checked at the end. If the preview never came up, none
    // of the checks inside would run and the test would pass without them.
    bool checked = false;
    WhenPreviewShown([&checked](TfrmApplyConfig* preview) {
        // The name that a screen reader is given for a control.
        const auto name = [](QWidget* w) {
            return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name);
        };
        EXPECT_EQ(name(preview->lvDifferences), QStringLiteral("Differences:"));
        EXPECT_EQ(name(preview->btnApply), QStringLiteral("Apply"));
        // The network values are left out until asked for: nothing to write.
        EXPECT_EQ(preview->lvDifferences->RowCount(), 0);
        EXPECT_FALSE(preview->btnApply->isEnabled());
        EXPECT_TRUE(preview->lblSummary->Caption().contains(QStringLiteral("tick the box")));
        preview->cbxIncludeNetwork->setFocus();
        // Space ticks the box. The list is filled again at once: the changed address becomes its
        // one row, and Apply can be pressed.
        QTest::keyClick(preview->cbxIncludeNetwork, Qt::Key_Space);
        EXPECT_TRUE(preview->btnApply->isEnabled());
        ASSERT_EQ(preview->lvDifferences->RowCount(), 1);
        EXPECT_EQ(preview->lvDifferences->Row(0).at(0), QStringLiteral("Reader IP address"));
        checked = true;
        QTest::keyClick(preview, Qt::Key_Escape);
    });
    Run("actApplyReaderConfig");
    EXPECT_TRUE(checked);
}

TEST_F(ReaderConfigCommands, ABadFileIsRefusedWithItsLineAndKey) {
    file = WriteFile(QStringLiteral("bad.ini"),
                     "[file]\nformat_version = 1\n[channel1]\ntag_memory_s = soon\n");
    Mark();
    Run("actApplyReaderConfig");
    // The file is checked before the reader is asked for anything, so a bad one causes no calls.
    EXPECT_TRUE(klx45r::test::Calls().empty());
    ASSERT_EQ(messages.size(), 1u);
    // Only the end is compared, as other text may stand before the problem.
    EXPECT_TRUE(messages[0].endsWith(
        QStringLiteral("Line 4, key tag_memory_s: 'soon' is not a time in seconds from 0 to "
                       "6553.5 with at most one decimal")))
        << messages[0].toStdString();
}

TEST_F(ReaderConfigCommands, ASilentReaderSavesNothingAndSaysSo) {
    // No reader has address 9, so the calls of the save get no answer.
    AppSettings.Rs485Addr = 9;
    file = dir.filePath(QStringLiteral("none.ini"));
    Run("actSaveReaderConfig");
    // The file must not be left behind empty or in part when there is nothing to save.
    EXPECT_FALSE(QFile::exists(file));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("The reader did not answer")));
}

TEST_F(ReaderConfigCommands, APartlyReadReaderIsSavedOnlyWhenTheUserAgrees) {
    // The fault has to last over both saves below; if it ended after one call, the second file
    // could hold the radio section.
    klx45r::test::InjectFault("GetRadioConfig", dsInvalidCommand, 0);
    file = dir.filePath(QStringLiteral("part.ini"));
    answer = mrNo;
    Run("actSaveReaderConfig");
    // With No the command ends without creating the file.
    EXPECT_FALSE(QFile::exists(file));
    answer = mrYes;
    Run("actSaveReaderConfig");
    const QByteArray text = ReadFile(file);
    // A group that was read is in the file, and the one that failed is left out instead of being
    // written with made-up values.
    EXPECT_TRUE(text.contains("[channel1_access]"));
    EXPECT_FALSE(text.contains("[channel1_radio]"));
    // The last message, because the question about the missing part comes before it.
    EXPECT_TRUE(messages.back().startsWith(QStringLiteral("The reader configuration was saved")));
}

// A file of 300 bad lines: the message box that refuses it fits the screen,
// its OK button on it, and the whole list lies in its details.
TEST_F(ReaderConfigCommands, ALongProblemListFitsTheScreenAndKeepsEveryLineInTheDetails) {
    QByteArray text = "[file]\nformat_version = 1\n[channel1]\n";
    for (int i = 0; i < 300; ++i)
        text += "tag_memory_s = soon\n";
    file = WriteFile(QStringLiteral("long.ini"), text);
    // The real message box is needed here, as its size and position are what is tested.
    platform::Application()->SetMessageHook(nullptr);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    bool shown = false;
    // Queued before the command and run by the message box's own event loop; the command does not
    // return until the box is closed.
    QTimer::singleShot(0, frmMain, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        shown = true;
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        ASSERT_NE(ok, nullptr);
        EXPECT_LE(box->frameGeometry().height(), screen.height());
        // The button's corner is turned into screen coordinates first, since its own position is
        // relative to its parent.
        EXPECT_TRUE(screen.contains(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size())))
            << "OK at " << ok->mapToGlobal(QPoint(0, 0)).y() << ", screen height "
            << screen.height();
        // At most 15 line breaks, so the visible text has 16 lines at the most.
        EXPECT_LE(box->text().count(QLatin1Char('\n')), 15);
        EXPECT_TRUE(box->detailedText().contains(QStringLiteral("Line 103, key tag_memory_s")));
        EXPECT_TRUE(box->detailedText().contains(QStringLiteral("200 more problem")))
            << box->detailedText().right(200).toStdString();
        // Closes the box, which lets the command return.
        QTest::keyClick(box, Qt::Key_Return);
    });
    Run("actApplyReaderConfig");
    EXPECT_TRUE(shown);
}

// Saving over an existing file asks first; No leaves the file as it was and
// goes back to the file dialog, where Cancel ends the command.
TEST_F(ReaderConfigCommands, SavingOverAnExistingFileAsksFirst) {
    file = WriteFile(QStringLiteral("gate.ini"), "keep me\n");
    int dialogs = 0;
    TOpenDialog::SetHook([&](const TOpenDialog&, QString& fileName) {
        fileName = file;
        // The first dialog gives the name and later ones are cancelled. After a No the command
        // opens the dialog again, so a hook that went on giving the same name would keep it going
        // round.
        return ++dialogs == 1;
    });
    answer = mrNo;
    Run("actSaveReaderConfig");
    EXPECT_EQ(ReadFile(file), QByteArray("keep me\n"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], QStringLiteral("The file %1 already exists. Replace it?").arg(file));
    // One dialog that named the file and one after the No.
    EXPECT_EQ(dialogs, 2);

    messages.clear();
    // Counted from zero again, or the hook would cancel the first dialog of the second run.
    dialogs = 0;
    answer = mrYes;
    Run("actSaveReaderConfig");
    EXPECT_TRUE(ReadFile(file).startsWith("; KLX45R reader configuration"));
    // The question about replacing, then the report of the save.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_TRUE(messages[1].startsWith(QStringLiteral("The reader configuration was saved")));
}

// A file that cannot be written is named with the reason, in a sentence.
TEST_F(ReaderConfigCommands, AFileThatCannotBeWrittenIsNamedWithTheReason) {
    // The folder is not created, so the file cannot be opened for writing.
    file = dir.filePath(QStringLiteral("no-such-folder/gate.ini"));
    Run("actSaveReaderConfig");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(
        messages[0].startsWith(QStringLiteral("The file %1 could not be written: ").arg(file)))
        << messages[0].toStdString();
    EXPECT_TRUE(messages[0].endsWith(QLatin1Char('.'))) << messages[0].toStdString();
}

// The file dialog opens in the user's documents folder, then in the folder
// last used, never in the program's folder.
TEST_F(ReaderConfigCommands, TheSaveDialogStartsInTheDocumentsFolderThenInTheLastFolderUsed) {
    const QByteArray home = qgetenv("HOME"), config = qgetenv("XDG_CONFIG_HOME");
    // Puts the environment back however the test ends, also when an ASSERT returns early; later
    // tests run in the same process.
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", home);
        qputenv("XDG_CONFIG_HOME", config);
    });
    // Qt finds the documents folder through these variables on Linux. Pointing them into the
    // temporary folder makes the result independent of the user who runs the test.
    qputenv("HOME", dir.filePath(QStringLiteral("home")).toUtf8());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("home/.config")).toUtf8());
    const QString documents = dir.filePath(QStringLiteral("home/Documents"));
    const QString gates = dir.filePath(QStringLiteral("gates"));
    ASSERT_TRUE(QDir().mkpath(documents));
    ASSERT_TRUE(QDir().mkpath(gates));
    // The real file dialog is used here, because the hook would bypass the choice of the starting
    // folder.
    TOpenDialog::SetHook(nullptr);
    std::vector<QString> folders;
    // Runs one save: waits for the dialog, notes the folder it opened in, then accepts it with the
    // chosen file.
    const auto saveIn = [&](const QString& chosen) {
        auto* timer = new QTimer(frmMain);
        QObject::connect(timer, &QTimer::timeout, frmMain, [timer, &folders, chosen] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            timer->deleteLater();
            // Noted before selectFile, which may change the folder. Both sides of the later
            // comparison are canonical, so a symbolic link in the temporary path does not make
            // them differ.
            folders.push_back(QFileInfo(dialog->directory().absolutePath()).canonicalFilePath());
            dialog->selectFile(chosen);
            // accept is protected in QFileDialog but public in QDialog. It is virtual, so the file
            // dialog's own version still runs.
            static_cast<QDialog*>(dialog)->accept(); // as "Save" does
        });
        timer->start(0);
        Run("actSaveReaderConfig");
    };
    saveIn(gates + QStringLiteral("/gate.ini"));
    saveIn(gates + QStringLiteral("/gate2.ini"));
    // The first dialog opens in the documents folder, the second in the folder the first save went
    // to.
    EXPECT_EQ(folders, (std::vector<QString>{QFileInfo(documents).canonicalFilePath(),
                                             QFileInfo(gates).canonicalFilePath()}));
    EXPECT_TRUE(QFile::exists(gates + QStringLiteral("/gate2.ini")));
}

} // namespace
