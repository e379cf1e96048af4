/*
 * Checks how the main window, the tool windows and Qt's own dialogs take their texts from the
 * chosen language. A test first writes the language file and the settings, because Start works
 * from both, and then compares captions, status panels and the language list. The settings hold a
 * locale id, while Pick takes an index into the list, which follows the order of the Locales line.
 * Further tests start with faulty or very large files and expect the program to come up all the
 * same. The last ones let real message boxes and file dialogs open and read their texts.
 */
#include "MainWindowFixture.h"
#include "MessageRecorder.h"
#include "NetConfig.h"
#include "SincClock.h"
#include "StressImage.h"
#include "WebPassword.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

// Russian and English, with texts that show which language is in force.
const char* const kSource = R"([Header]
Options = 0
Locales = 1049 1033

[Strings]
65152.1049 = ОК Неверный_параметр
65152.1033 = Fine Bad_Param
65153.1049 = Статус:
65153.1033 = State:
65155.1049 = Нет Да
65155.1033 = Nope Yep
65156.1033 = Link:

[TfrmMain]
frmMain-Caption.1049 = Настройка считывателя
frmMain-Caption.1033 = Reader set-up
actReadReader-Caption.1049 = Прочитать
lblReaderModeCaption-Caption.1033 = Operating mode
rgrInterfaceType-Items(1).Strings.1049 = Шина RS-485

[TfrmWebPassword]
Label1-Caption.1049 = Новый пароль

[TfrmNetConfig]
frmNetConfig-Caption.1049 = Сетевые параметры
frmNetConfig-Caption.1033 = Network set-up
lblIP-Caption.1049 = IP-адрес считывателя
)";

using LanguageTest = MainWindowFixture;

TEST_F(LanguageTest, TheStoredLanguageIsListedSelectedAndApplied) {
    WriteLanguageFile(QString::fromUtf8(kSource));
    WriteSettings("[COMMON]\nLANGUAGE=1033\n");
    Start();
    ASSERT_EQ(Languages()->count(), 2);
    EXPECT_EQ(Languages()->itemText(0), QStringLiteral("Russian (Russia)"));
    EXPECT_EQ(Languages()->Object(1), 1033);
    EXPECT_EQ(Languages()->ItemIndex(), 1);
    EXPECT_EQ(frmMain->Caption(), QStringLiteral("Reader set-up"));
    EXPECT_EQ(Label("lblReaderModeCaption"), QStringLiteral("Operating mode"));
    // Entry 65155 is a list split at the space, with the word for no first: "Nope Yep" gives Yep
    // for an active channel.
    EXPECT_EQ(Label("lblChActive1"), QStringLiteral("Yep"));
    EXPECT_EQ(Panel(0), QStringLiteral("Link: Ethernet"));
    // Built from two entries: 65153 gives "State:" and the first word of 65152 gives "Fine".
    EXPECT_EQ(Panel(2), QStringLiteral("State: Fine"));
}

TEST_F(LanguageTest, AnUnlistedLanguageKeepsTheBuiltInTexts) {
    WriteLanguageFile(QString::fromUtf8(kSource));
    WriteSettings("[COMMON]\nLANGUAGE=1031\n");
    Start();
    EXPECT_EQ(Languages()->count(), 2);
    // 1031 is not on the Locales line, so no item is selected and the window shows none of the
    // file's texts, not even those for 1033.
    EXPECT_EQ(Languages()->ItemIndex(), -1);
    EXPECT_EQ(frmMain->Caption(), QStringLiteral("KLX45R reader setup utility"));
    EXPECT_EQ(Panel(2), QStringLiteral("Status: OK"));
}

TEST_F(LanguageTest, NoLanguageFileLeavesAnEmptyList) {
    WriteSettings("[COMMON]\nLANGUAGE=1049\n");
    Start();
    EXPECT_EQ(Languages()->count(), 0);
    EXPECT_EQ(Label("lblChActive1"), QStringLiteral("Yes"));
}

TEST_F(LanguageTest, PickingALanguageSwitchesTheWindowPanelAndStatusBar) {
    WriteLanguageFile(QString::fromUtf8(kSource));
    Start();
    EXPECT_EQ(Languages()->ItemIndex(), -1); // locale 0 names no language of the file
    Pick(0);
    EXPECT_EQ(AppSettings.Language, 1049);
    EXPECT_EQ(frmMain->Caption(), QString::fromUtf8("Настройка считывателя"));
    EXPECT_EQ(Find<TAction>("actReadReader")->Caption(), QString::fromUtf8("Прочитать"));
    EXPECT_EQ(frmMain->findChild<TMenuItem*>(QStringLiteral("miReadReader"))->Caption(),
              QString::fromUtf8("Прочитать"));
    // Items(1) in the language file counts from 0, so the second radio button is the one renamed.
    EXPECT_EQ(Find<TRadioGroup>("rgrInterfaceType")->Items()->Get(1),
              QString::fromUtf8("Шина RS-485"));
    EXPECT_EQ(Label("lblChActive1"), QString::fromUtf8("Да"));
    EXPECT_EQ(Panel(2), QString::fromUtf8("Статус: ОК"));

    Pick(1); // English has no caption for the action: it keeps the Russian one
    EXPECT_EQ(frmMain->Caption(), QStringLiteral("Reader set-up"));
    EXPECT_EQ(Find<TAction>("actReadReader")->Caption(), QString::fromUtf8("Прочитать"));
    // The settings file is read after close(), by which time the picked language has to be stored
    // in it.
    frmMain->close();
    EXPECT_TRUE(ReadFile(SettingsFile()).contains("LANGUAGE=1033"));
}

TEST_F(LanguageTest, ToolWindowsTranslateThemselvesWhenShown) {
    WriteLanguageFile(QString::fromUtf8(kSource));
    WriteSettings("[COMMON]\nLANGUAGE=1049\n");
    Start();
    // Registered before Run, because Run does not return while the modal window is open; the
    // callback is what closes it.
    WhenModal(frmWebPassword,
              [] { frmWebPassword->findChild<TBitBtn*>(QStringLiteral("BitBtn2"))->click(); });
    Run("actSetWebPwd");
    EXPECT_EQ(frmWebPassword->findChild<TLabel*>(QStringLiteral("Label1"))->Caption(),
              QString::fromUtf8("Новый пароль"));

    const auto showNetConfig = [this] {
        WhenModal(frmNetConfig, [] { frmNetConfig->close(); });
        Run("actAddressSetup");
    };
    // 1049 has been in force since Start, yet this window keeps its built-in caption until it is
    // first shown.
    EXPECT_EQ(frmNetConfig->Caption(), QStringLiteral("Network reader configuration"));
    showNetConfig();
    EXPECT_EQ(frmNetConfig->Caption(), QString::fromUtf8("Сетевые параметры"));
    EXPECT_EQ(frmNetConfig->findChild<TLabel*>(QStringLiteral("lblIP"))->Caption(),
              QString::fromUtf8("IP-адрес считывателя"));
    Pick(1);
    EXPECT_EQ(frmNetConfig->Caption(), QString::fromUtf8("Сетевые параметры")); // until shown
    showNetConfig();
    EXPECT_EQ(frmNetConfig->Caption(), QStringLiteral("Network set-up"));
}

TEST_F(LanguageTest, AFaultyRecordIsReportedAndTheStartGoesOn) {
    // The added text opens [TfrmMain] a second time and gives an index, x, that is not a number;
    // the records before it are sound and still have to be applied.
    WriteLanguageFile(QString::fromUtf8(kSource) +
                      QStringLiteral("[TFORM]\nfrmMain-Caption.1049 = x\n[TfrmMain]\n"
                                     "rgrInterfaceType-Items(x).Strings.1049 = y\n"));
    WriteSettings("[COMMON]\nLANGUAGE=1049\n");
    // Has to exist before Start, since the message comes during the start.
    MessageRecorder messages;
    Start();
    EXPECT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(Panel(2), QString::fromUtf8("Статус: ОК")); // connected and read all the same
    EXPECT_EQ(Label("lblReaderVersion"), QStringLiteral("1.12"));
}

// The clock window translates itself while it is made: a faulty record of
// it is reported like any other, and the program starts all the same.
TEST_F(LanguageTest, AFaultyRecordOfAWindowMadeTranslatedIsReportedAtStart) {
    for (const char* path : {"frmSincClock-Caption<x>.Caption", "frmSincClock-Caption(1x).Text"}) {
        SCOPED_TRACE(path);
        WriteLanguageFile(
            QString::fromUtf8(kSource) +
            QStringLiteral("[TfrmSincClock]\n%1.1049 = y\n").arg(QLatin1String(path)));
        WriteSettings("[COMMON]\nLANGUAGE=1049\n");
        MessageRecorder messages;
        Start();
        EXPECT_EQ(messages.texts.size(), 1u);
        ASSERT_NE(frmSincClock, nullptr);
        EXPECT_EQ(frmMain->Caption(), QString::fromUtf8("Настройка считывателя"));
        EXPECT_EQ(Panel(2), QString::fromUtf8("Статус: ОК"));
        // The next round starts the program again within the same test, so the windows and the
        // loaded language have to go first.
        frmMain->hide();
        DestroyProgramWindows();
        LcFinalize();
    }
}

// A file of 2 MB built to be costly (shared and overlapping records,
// overlapping names, 20,000 locale ids) opens, lists and translates.
TEST_F(LanguageTest, AHostileFileStartsTheProgram) {
    const std::vector<std::uint8_t> bytes = lc3::BuildStressLanguageFile(1049);
    // Holds the builder to a file of about 1.8 to 2 MB, so that the test cannot shrink to a cheap
    // one unnoticed.
    EXPECT_GT(bytes.size(), 1800u * 1024u);
    EXPECT_LE(bytes.size(), 2u * 1024u * 1024u);
    WriteFile(QStringLiteral("klx45r-setup.lc3"),
              QByteArray(reinterpret_cast<const char*>(bytes.data()),
                         static_cast<qsizetype>(bytes.size())));
    WriteSettings("[COMMON]\nLANGUAGE=1049\n");
    Start();
    ASSERT_EQ(Languages()->count(), 20000);
    EXPECT_EQ(Languages()->itemText(0), QStringLiteral("<unknown>")) << "0x10000";
    // The ids run up from 0x10000, so index 0x419 is id 0x10419, whose low 16 bits equal 1049,
    // Russian. It must stay unknown, which shows that ids are not cut to 16 bits. The real 1049 is
    // the last item, index 19999.
    EXPECT_EQ(Languages()->itemText(0x419), QStringLiteral("<unknown>")) << "0x10419";
    EXPECT_EQ(Languages()->itemText(19999), QStringLiteral("Russian (Russia)"));
    EXPECT_EQ(Languages()->ItemIndex(), 19999);
    EXPECT_EQ(frmMain->Caption(), QStringLiteral("Hostile"));
}

// Qt's own texts, in a message box's buttons and the file dialog, follow the
// interface language, at start and when the user picks another.
struct QtTextsRow {
    const char* name;
    std::uint32_t locale;
    const char* yes;
    const char* no;
    const char* saveAs;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of its raw
// bytes; it has to stay in the namespace of the row type.
void PrintTo(const QtTextsRow& row, std::ostream* os) {
    *os << row.name;
}

class QtTextsTest : public LanguageTest, public testing::WithParamInterface<QtTextsRow> {
protected:
    // Sets both hooks before the base class tears down, so that a test which stopped halfway does
    // not leave the message hook removed.
    void TearDown() override {
        TOpenDialog::SetHook(nullptr);
        platform::Application()->SetMessageHook(MessageRecorder::FailOnMessage);
        LanguageTest::TearDown();
    }

    // The captions of the reset question's buttons; answers No.
    QStringList ResetQuestionButtons() {
        // With no hook the real QMessageBox opens, and its buttons can be read.
        platform::Application()->SetMessageHook(nullptr);
        QStringList captions;
        // Queued before Run, which blocks in the box's own event loop; the zero timer fires inside
        // that loop, when the box is the active modal widget.
        QTimer::singleShot(0, frmMain, [&captions] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            captions << box->button(QMessageBox::Yes)->text()
                     << box->button(QMessageBox::No)->text();
            box->button(QMessageBox::No)->click();
        });
        Run("actSetDefaultParams");
        platform::Application()->SetMessageHook(MessageRecorder::FailOnMessage);
        return captions;
    }

    // The title of the "Save settings" dialog; cancels it.
    QString SaveDialogTitle() {
        TOpenDialog::SetHook(nullptr);
        QString title;
        QTimer::singleShot(0, frmMain, [&title] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // The title then stays empty and the caller's comparison fails.
            if (dialog == nullptr)
                return;
            title = dialog->windowTitle();
            dialog->reject();
        });
        Run("actSaveSettings");
        return title;
    }
};

TEST_P(QtTextsTest, MessageBoxesAndFileDialogsSpeakTheInterfaceLanguage) {
    const QtTextsRow& row = GetParam();
    // No button or dialog text is in this file, so the words compared below have to come from Qt's
    // own translations. The list items are 0 Russian, 1 German and 2 English.
    WriteLanguageFile(QStringLiteral("[Header]\nOptions = 0\nLocales = 1049 1031 1033\n"
                                     "[Strings]\n65153.1049 = Статус:\n"));
    WriteSettings(QByteArray("[COMMON]\nLANGUAGE=") + QByteArray::number(row.locale) + "\n");
    Start();
    EXPECT_EQ(ResetQuestionButtons(),
              (QStringList{QString::fromUtf8(row.yes), QString::fromUtf8(row.no)}));
    EXPECT_EQ(SaveDialogTitle(), QString::fromUtf8(row.saveAs));
    Pick(2); // English
    EXPECT_EQ(ResetQuestionButtons(), (QStringList{QStringLiteral("&Yes"), QStringLiteral("&No")}));
    EXPECT_EQ(SaveDialogTitle(), QStringLiteral("Save As"));
    // Goes from English to the language the run did not start with: a Russian run picks 1, German,
    // and a German run picks 0, Russian. Qt's texts have to change again after English.
    Pick(row.locale == 1049 ? 1 : 0);
    EXPECT_NE(ResetQuestionButtons().value(0), QStringLiteral("&Yes"));
}

INSTANTIATE_TEST_SUITE_P(
    Languages, QtTextsTest,
    testing::Values(QtTextsRow{"Russian", 1049, "&Да", "&Нет", "Сохранить как"},
                    QtTextsRow{"German", 1031, "&Ja", "&Nein", "Speichern unter"}),
    [](const testing::TestParamInfo<QtTextsRow>& info) { return std::string(info.param.name); });

} // namespace
