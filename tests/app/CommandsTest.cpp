/*
 * Runs the main window's commands for settings files, default parameters and the web password, and
 * checks the calls made to the reader library. Dialogs are answered in advance: a hook stands in
 * for the file dialog, and a prepared action fills in the modal password dialog. These answers
 * must be in place before Run, as the command does not return until its dialog is closed. Mark
 * separates the calls of the tested command from those of the start.
 */
#include "MainWindowFixture.h"
#include "MessageRecorder.h"
#include "WebPassword.h"

#include <QTextStream>

namespace {

class CommandsTest : public MainWindowFixture {
protected:
    // The hook is static and captures this fixture, so it has to go before the fixture does, or a
    // later dialog would call into a destroyed object.
    void TearDown() override {
        TOpenDialog::SetHook(nullptr);
        MainWindowFixture::TearDown();
    }

    // The next file dialog answers with `path`, or is cancelled when it is empty.
    void AnswerFileDialog(const QString& path) {
        // Also keeps the dialog's filter and extension for later checks. The hook stays in place
        // until it is replaced, so one answer serves several commands in a row.
        TOpenDialog::SetHook([this, path](const TOpenDialog& d, QString& chosen) {
            dialogFilter = d.Filter();
            dialogExt = d.DefaultExt();
            chosen = path;
            return !path.isEmpty();
        });
    }

    // Enters `password` in the password dialog and confirms it.
    void SetPassword(const QString& password) {
        WhenModal(frmWebPassword, [password] {
            auto* edit = frmWebPassword->findChild<TEdit*>(QStringLiteral("edtPassword"));
            EXPECT_TRUE(edit->Text().isEmpty()); // emptied at every showing
            edit->setText(password);
            frmWebPassword->findChild<TBitBtn*>(QStringLiteral("BitBtn1"))->click();
            // A refused password leaves the dialog open with no result. Without this cancel the
            // modal loop would never end and the test would hang.
            if (frmWebPassword->ModalResult() == mrNone) // refused: give up
                frmWebPassword->findChild<TBitBtn*>(QStringLiteral("BitBtn2"))->click();
        });
        Run("actSetWebPwd");
    }

    QString dialogFilter;
    QString dialogExt;
};

TEST_F(CommandsTest, LoadingRs485SettingsRestartsTheLibraryOnTheBus) {
    Start();
    const QString other =
        WriteFile(QStringLiteral("bus.set"),
                  "[COMMON]\nAUTOSAVE=0\n[INTERFACE]\nINT_RS_485=1\nRS485_ADDR=1\n");
    AnswerFileDialog(other);
    Mark();
    Run("actLoadSettings");
    EXPECT_EQ(dialogFilter, QStringLiteral("Options file|*.set"));
    EXPECT_EQ(dialogExt, QStringLiteral("set"));
    // The library is stopped and started twice, and the trace line checked next shows that the
    // first start reports success.
    const std::vector<std::string> expected = {"DllStarted", "DllStop",   "DllStart",
                                               "DllStarted", "DllStop",   "DllStart",
                                               "DllStarted", "DllStarted"};
    EXPECT_EQ(Operations(), expected);
    EXPECT_EQ(Lines().at(2), "DllStart 0 -> 0");
    EXPECT_EQ(Panel(0), QStringLiteral("Interface: RS-485"));
    EXPECT_TRUE(Find<TAction>("actFindReaders")->isEnabled());
    // The loaded file says AUTOSAVE=0, yet the box stays checked, and closing the window writes
    // AUTOSAVE=1 together with the newly loaded interface.
    EXPECT_TRUE(Find<TCheckBox>("cbxAutoStoreSettings")->Checked()); // not refreshed
    frmMain->close();
    const QByteArray text = ReadFile(SettingsFile());
    EXPECT_TRUE(text.contains("AUTOSAVE=1"));
    EXPECT_TRUE(text.contains("INT_RS_485=1"));
}

TEST_F(CommandsTest, LoadingABadHostAddressStopsTheLibraryAndNamesTheFile) {
    Start();
    const QString other =
        WriteFile(QStringLiteral("site.set"), "[INTERFACE]\nHOST_IP=10.0.0.400\n");
    AnswerFileDialog(other);
    MessageRecorder messages;
    Mark();
    Run("actLoadSettings");
    ASSERT_EQ(messages.texts.size(), 1u);
    for (const QString& part : {QStringLiteral("HOST_IP"), other, QStringLiteral("10.0.0.400")})
        EXPECT_TRUE(messages.texts[0].contains(part)) << messages.texts[0].toStdString();
    EXPECT_EQ(Operations(), (std::vector<std::string>{"DllStarted", "DllStop", "DllStarted"}));
    EXPECT_EQ(Panel(2), QStringLiteral("Status: Interface Error"));
}

TEST_F(CommandsTest, LoadingANewFileNameGivesTheDefaults) {
    // Starts from RS-485, so the Ethernet interface seen afterwards must come from the defaults
    // and not from settings left in memory.
    WriteSettings("[INTERFACE]\nINT_RS_485=1\n");
    Start();
    AnswerFileDialog(dir.filePath(QStringLiteral("new.set")));
    Run("actLoadSettings");
    EXPECT_EQ(AppSettings.InterfaceType, 0);
    EXPECT_EQ(Panel(0), QStringLiteral("Interface: Ethernet"));
    EXPECT_EQ(Find<TRadioGroup>("rgrInterfaceType")->ItemIndex(), 0);
}

TEST_F(CommandsTest, CancelledDialogsChangeNothing) {
    // The program's folder holds its modules from the start.
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);
    Start();
    AnswerFileDialog(QString());
    Mark();
    Run("actLoadSettings");
    Run("actSaveSettings");
    EXPECT_TRUE(Lines().empty());
    // The fleet inventory beside the program records the start's read-out.
    QStringList files = QDir(dir.path()).entryList(QDir::Files);
    // Matches by prefix, because SQLite may keep companion files such as a journal beside the
    // database.
    files.removeIf([](const QString& f) { return f.startsWith(QLatin1String("fleet.sqlite")); });
    EXPECT_EQ(files, before);
}

TEST_F(CommandsTest, SavingKeepsForeignLinesAndAddsTheExtension) {
    Start();
    const QString target =
        WriteFile(QStringLiteral("site.set"),
                  "; site notes\n[COMMON]\nOPERATOR=Anna\nLANGUAGE=1049\n[SITE]\nGATE=North\n");
    // The chosen name has no extension, so finding the changes in site.set proves that it was
    // added. LANGUAGE is replaced where it stands, from 1049 to 0, while the comment and unknown
    // keys keep their places.
    AnswerFileDialog(dir.filePath(QStringLiteral("site")));
    Run("actSaveSettings");
    const QByteArray text = ReadFile(target);
    EXPECT_TRUE(text.startsWith("; site notes\n[COMMON]\nOPERATOR=Anna\nLANGUAGE=0\n"));
    EXPECT_TRUE(text.contains("[SITE]\nGATE=North\n"));
    EXPECT_TRUE(text.contains("READER_IP=192.168.0.198"));

    AnswerFileDialog(target);
    // Sets a value that is not in the file, so the 0 read back can come only from loading it.
    AppSettings.Language = 7;
    Run("actLoadSettings");
    EXPECT_EQ(AppSettings.Language, 0);
}

TEST_F(CommandsTest, DefaultParamsAskFirst) {
    Start();
    // With No the command must send nothing. Both answers run in the same window, and Mark keeps
    // their calls apart.
    for (int answer : {mrNo, mrYes}) {
        MessageRecorder messages(answer);
        Mark();
        Run("actSetDefaultParams");
        ASSERT_EQ(messages.texts.size(), 1u);
        EXPECT_EQ(messages.texts[0],
                  QStringLiteral("All reader senngs will be cleared. Continue?"));
        const std::vector<std::string> expected =
            answer == mrYes ? std::vector<std::string>{"ResetReaderParams 1 -> 0"}
                            : std::vector<std::string>{};
        EXPECT_EQ(Lines(), expected);
    }
}

TEST_F(CommandsTest, WebPasswordBufferAndLength) {
    struct Case {
        QString password;
        std::vector<std::uint8_t> bytes;
    };
    // The length sent counts one more than the characters: "abc" gives 4 and an empty password
    // gives 1. The last case is sent as the single byte E9 and not as two UTF-8 bytes.
    const Case cases[] = {
        {QString(), {}},
        {QStringLiteral("abc"), {'a', 'b', 'c'}},
        {QStringLiteral("123456789012345"),
         {'1', '2', '3', '4', '5', '6', '7', '8', '9', '0', '1', '2', '3', '4', '5'}},
        {QStringLiteral("caf\u00e9"), {'c', 'a', 'f', 0xE9}},
    };
    Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.password.toStdString());
        Mark();
        SetPassword(c.password);
        const std::vector<klx45r::CallRecord> calls = klx45r::test::Calls();
        ASSERT_EQ(calls.size(), 1u);
        // The buffer has a fixed size of 32 and is zero after the password, so stale bytes from a
        // longer earlier password would fail the comparison.
        std::vector<std::uint8_t> buffer(32, 0);
        std::copy(c.bytes.begin(), c.bytes.end(), buffer.begin());
        EXPECT_EQ(calls[0].buffer, buffer);
        // The trace shows asterisks in place of the password, so only the length can be read
        // there.
        EXPECT_EQ(calls[0].text,
                  "SetWebPassword 1 *** " + std::to_string(c.bytes.size() + 1) + " -> 0");
        EXPECT_EQ(klx45r::test::FindReader(1)->webPassword,
                  std::string(c.bytes.begin(), c.bytes.end()));
    }
    EXPECT_EQ(Panel(2), QStringLiteral("Status: OK"));
}

TEST_F(CommandsTest, APasswordCharacterBeyondOneByteIsRefused) {
    Start();
    MessageRecorder messages;
    Mark();
    // The second escape is character 256, one above the largest value that fits in a byte. The
    // whole password is refused and nothing is sent, not even the valid first letters.
    SetPassword(QStringLiteral("ab\u0100"));
    EXPECT_TRUE(Lines().empty());
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_TRUE(messages.texts[0].contains(QStringLiteral("255")));
}

TEST_F(CommandsTest, CancellingThePasswordDialogSendsNothing) {
    Start();
    Mark();
    // Pressing the second button closes the dialog without a password, which must not be taken for
    // an empty one.
    WhenModal(frmWebPassword,
              [] { frmWebPassword->findChild<TBitBtn*>(QStringLiteral("BitBtn2"))->click(); });
    Run("actSetWebPwd");
    EXPECT_TRUE(Lines().empty());
}

TEST_F(CommandsTest, ClearingThePasswordShowsItsStatus) {
    Start();
    Mark();
    // The injected status appears twice: as the number 2 in the trace line and as text in the
    // status panel.
    klx45r::test::InjectFault("ClearWebPassword", dsInvalidCommand, 1);
    MessageRecorder messages;
    Run("actClearWebPwd");
    EXPECT_EQ(Lines(), std::vector<std::string>{"ClearWebPassword 1 -> 2"});
    EXPECT_EQ(Panel(2), QStringLiteral("Status: Invalid Command"));
}

} // namespace
