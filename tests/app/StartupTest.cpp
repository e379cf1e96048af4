/*
 * Runs the whole program against a library whose reader and faults the tests can set, and checks
 * how it starts, switches interface, reports bad settings and closes. A test first writes its
 * settings file or prepares the library, because start-up reads both; it then starts the program
 * and compares the logged library calls, the status panels, the global settings and the saved
 * file. Mark sets a new beginning for the call log, so that later checks see just the calls made
 * after it. The last test starts the program by hand, since it has to put signal handling around
 * the creation of the windows.
 */
#include "MainWindowFixture.h"
#include "MessageRecorder.h"
#include "TerminationSignals.h"

#include <QApplication>
#include <QMessageBox>

#include <csignal>

namespace {

using StartupTest = MainWindowFixture;

TEST_F(StartupTest, DefaultSettingsStartOnEthernetAndReadTheReader) {
    Start();
    EXPECT_EQ(frmMain->Caption(), QStringLiteral("KLX45R reader setup utility"));
    const std::vector<std::string> expected = {"DllStarted -> 0", "SetServerIp 3232235592 -> 0",
                                               "SetReaderIp 3232235718 -> 0", "DllStart 1 -> 0"};
    EXPECT_EQ(Prefix(Lines(), 4), expected);
    EXPECT_EQ(Panel(0), QStringLiteral("Interface: Ethernet"));
    EXPECT_EQ(Panel(1), QStringLiteral("Address: 192.168.0.198"));
    EXPECT_EQ(Panel(2), QStringLiteral("Status: OK"));
    EXPECT_FALSE(Find<TAction>("actFindReaders")->isEnabled());
    const std::vector<std::string> ops = Operations();
    // The call shows that start-up went on to read the reader's configuration and did not stop at
    // starting the library.
    EXPECT_NE(std::find(ops.begin(), ops.end(), "GetAccessConfig"), ops.end());
}

TEST_F(StartupTest, Rs485SettingsStartTheBusWithoutAddresses) {
    WriteSettings("[INTERFACE]\nINT_RS_485=1\nRS485_ADDR=1\n");
    Start();
    const std::vector<std::string> ops = Operations();
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "SetServerIp"), 0);
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "SetReaderIp"), 0);
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "DllStart"), 1); // no restart while created
    // DllStart comes directly after the first DllStarted query, in the place where Ethernet sets
    // its addresses.
    EXPECT_EQ(Lines().at(1), "DllStart 0 -> 0");
    EXPECT_EQ(Panel(0), QStringLiteral("Interface: RS-485"));
    EXPECT_EQ(Panel(1), QStringLiteral("Address: 1"));
    EXPECT_TRUE(Find<TAction>("actFindReaders")->isEnabled());
    EXPECT_EQ(Label("lblReaderVersion"), QStringLiteral("1.12"));
}

TEST_F(StartupTest, SwitchingTheInterfaceRestartsTheLibrary) {
    Start();
    Mark();
    // Button 1 of the group is RS-485. A real click is used so that the change takes the same path
    // as a user's.
    Find<TRadioGroup>("rgrInterfaceType")->findChildren<QAbstractButton*>().at(1)->click();
    // The running library is stopped before it is started on the other interface, and its state is
    // queried before and after.
    const std::vector<std::string> expected = {"DllStarted", "DllStop", "DllStart", "DllStarted"};
    EXPECT_EQ(Operations(), expected);
    EXPECT_EQ(Lines().at(2), "DllStart 0 -> 0");
    EXPECT_EQ(Panel(0), QStringLiteral("Interface: RS-485"));
    EXPECT_EQ(Panel(1), QStringLiteral("Address: 1"));
    EXPECT_EQ(Panel(2), QStringLiteral("Status: OK"));
    EXPECT_TRUE(Find<TAction>("actFindReaders")->isEnabled());
    // The setting still holds the old interface although the bus is running: the radio group is
    // copied into AppSettings on closing, not on a click.
    EXPECT_EQ(AppSettings.InterfaceType, 0);
}

TEST_F(StartupTest, NoReaderLeavesTheLeftPanelUnread) {
    // The reader has to be gone before Start, because the labels are filled by the read made
    // during start-up.
    klx45r::test::RemoveReader(1);
    Start();
    EXPECT_EQ(Label("lblReaderMode"), QStringLiteral("--"));
    EXPECT_EQ(Panel(2), QStringLiteral("Status: Timeout"));
}

TEST_F(StartupTest, ShowStatusNamesTheStatusAndReturnsIt) {
    Start();
    struct Case {
        std::uint16_t stat;
        const char* text;
    };
    // Status 7 stands for a code without a name: the panel then shows the bare prefix, and the
    // code is still returned unchanged.
    const Case cases[] = {{0, "Status: OK"},         {1, "Status: Invalid Param"},
                          {3, "Status: Bad CRC"},    {5, "Status: Interface Error"},
                          {6, "Status: Data Error"}, {7, "Status: "}};
    for (const Case& c : cases) {
        EXPECT_EQ(frmMain->ShowStatus(c.stat), c.stat);
        EXPECT_EQ(Panel(2), QString::fromLatin1(c.text));
    }
}

// The file's lines without blank ones.
QStringList FileLines(const QString& path) {
    QStringList lines;
    // Trimming also takes off a carriage return, so the comparison does not depend on the kind of
    // line ending.
    for (const QByteArray& line : ReadFile(path).split('\n'))
        if (!line.trimmed().isEmpty())
            lines << QString::fromUtf8(line.trimmed());
    return lines;
}

TEST_F(StartupTest, ClosingWritesTheDefaultSettingsInTheirOrder) {
    Start();
    frmMain->close();
    // The whole list is compared, so a key that is added, dropped or moved in the saved file fails
    // here.
    const QStringList expected = {"[COMMON]",
                                  "LANGUAGE=0",
                                  "AUTOSAVE=1",
                                  "DT_CURRENT=1",
                                  "[INTERFACE]",
                                  "INT_RS_485=0",
                                  "RS485_ADDR=1",
                                  "HOST_IP=192.168.0.72",
                                  "READER_IP=192.168.0.198",
                                  "NET_MASK=255.255.255.0",
                                  "NET_GATE=192.168.0.1",
                                  "PRI_DNS_IP=192.168.0.1",
                                  "SEC_DNS_IP=192.168.0.2",
                                  "[TAGS_FOR_TEST]",
                                  "TEST_TAG=00 11 22 33",
                                  "ETALON_TAG=00 11 22 33",
                                  "[AUDIT]",
                                  "TO_FILE=0",
                                  "REWRITE=0"};
    EXPECT_EQ(FileLines(SettingsFile()), expected);
    const std::vector<std::string> ops = Operations();
    // The size is checked first because size() - 2 is unsigned and would wrap round to a huge
    // index on a shorter log.
    ASSERT_GE(ops.size(), 2u);
    EXPECT_EQ(ops[ops.size() - 2], "DllStop");
    EXPECT_EQ(ops.back(), "DllStarted");
    // One pause of 100 ms is enough when the library reports itself stopped at once.
    EXPECT_EQ(sleeps, std::vector<unsigned>{100});
}

TEST_F(StartupTest, ClosingWithAutosaveOffWritesNothingButUpdatesTheSettings) {
    Start();
    // Autosave is on by default, so one click turns it off.
    Find<TCheckBox>("cbxAutoStoreSettings")->click();
    Find<TRadioGroup>("rgrInterfaceType")->SetItemIndex(1);
    frmMain->close();
    EXPECT_FALSE(QFile::exists(SettingsFile()));
    // Closing copies the controls into AppSettings even when no file is written; autosave decides
    // just about the file.
    EXPECT_EQ(AppSettings.InterfaceType, 1);
    EXPECT_FALSE(AppSettings.AutoSave);
}

TEST_F(StartupTest, ClosingAStoppedLibraryStillStopsAndPausesOnce) {
    Start();
    // Stops the library behind the program's back; Mark then hides this call, so the DllStop
    // expected below is the one that closing makes.
    DllStop();
    Mark();
    frmMain->close();
    const std::vector<std::string> expected = {"DllStop", "DllStarted"};
    EXPECT_EQ(Operations(), expected);
    EXPECT_EQ(sleeps, std::vector<unsigned>{100});
}

TEST_F(StartupTest, ALibraryThatNeverStopsHoldsTheClosingOnlyAFewSeconds) {
    Start();
    klx45r::test::InjectFault("DllStarted", 1, 0); // reports itself started for ever
    frmMain->close();
    // The wait gives up after 50 pauses of 100 ms, 5 seconds in all, and closing then still saves
    // the settings.
    EXPECT_EQ(sleeps.size(), 50u);
    EXPECT_TRUE(std::all_of(sleeps.begin(), sleeps.end(), [](unsigned ms) { return ms == 100; }));
    EXPECT_TRUE(QFile::exists(SettingsFile()));
}

TEST_F(StartupTest, ClosingCopiesTheNetworkEditsIntoTheSettings) {
    Start();
    frmMain->findChild<TMaskEdit*>(QStringLiteral("edtIP"))->SetText(QStringLiteral("10.0.0.5"));
    frmMain->close();
    // The mask pads each octet with blanks to three places, so 10 becomes "10 " and 5 becomes "5
    // ". AppSettings keeps that padded text, while the file gets the address without blanks.
    EXPECT_EQ(AppSettings.ReaderIp, QStringLiteral("10 .0  .0  .5  ")); // as the edit shows it
    EXPECT_TRUE(FileLines(SettingsFile()).contains(QStringLiteral("READER_IP=10.0.0.5")));
}

TEST_F(StartupTest, AnUnreadableAddressBecomesAMessageAndTheProgramGoesOn) {
    WriteSettings("[INTERFACE]\nHOST_IP=192.1x8.0.72\n");
    // The recorder must exist before Start, since the message comes up during start-up.
    MessageRecorder messages;
    Start();
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_TRUE(messages.texts[0].contains(QStringLiteral("1x8")))
        << messages.texts[0].toStdString();
    EXPECT_TRUE(frmMain->isVisible());
    // A status shown after the message proves that the main window still responds to calls.
    frmMain->ShowStatus(0);
    EXPECT_EQ(Panel(2), QStringLiteral("Status: OK"));
}

// A settings file with an address that does not read: the message names the
// key, the file and the text; a bad host or reader address keeps the library
// stopped on Ethernet, and the program comes up usable either way.
struct BadAddressRow {
    const char* name;
    const char* settings;
    const char* key;
    const char* text;
    // True where the bad address is one that Ethernet needs to start, the host's or the reader's.
    // A bad mask, gateway or DNS address is reported but does not stop the start, nor does a bad
    // reader address on RS-485, which sets no addresses.
    bool heldBack;
};

// GoogleTest finds this overload by argument lookup and prints the row's name in place of its raw
// bytes, which hold pointers that differ from run to run.
void PrintTo(const BadAddressRow& row, std::ostream* os) {
    *os << row.name;
}

class BadAddressTest : public MainWindowFixture,
                       public testing::WithParamInterface<BadAddressRow> {};

TEST_P(BadAddressTest, NamesTheSettingAndTheFileAndComesUpUsable) {
    const BadAddressRow& row = GetParam();
    WriteSettings(QByteArray("[INTERFACE]\n") + row.settings);
    MessageRecorder messages;
    Start();
    // One bad setting gives exactly one message, even when it also keeps the library stopped; the
    // next line needs that entry to exist.
    ASSERT_EQ(messages.texts.size(), 1u);
    const QString& message = messages.texts[0];
    for (const QString& part :
         {QString::fromLatin1(row.key), SettingsFile(), QString::fromLatin1(row.text)})
        EXPECT_TRUE(message.contains(part)) << message.toStdString();
    EXPECT_EQ(message.contains(QStringLiteral("Set address's")), row.heldBack)
        << message.toStdString();
    EXPECT_TRUE(frmMain->isVisible());
    const std::vector<std::string> ops = Operations();
    if (row.heldBack) {
        // The full log is compared: the library is asked for its state but never given an address
        // or started.
        EXPECT_EQ(ops, (std::vector<std::string>{"DllStarted", "DllStarted", "DllStarted"}));
        EXPECT_EQ(Panel(0), QStringLiteral("Interface: Ethernet"));
        EXPECT_EQ(Panel(2), QStringLiteral("Status: Interface Error"));
    } else {
        EXPECT_EQ(std::count(ops.begin(), ops.end(), "DllStart"), 1);
        EXPECT_EQ(Panel(2), QStringLiteral("Status: OK"));
    }
}

// The row names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Settings, BadAddressTest,
    testing::Values(
        BadAddressRow{"ReaderOctetAbove255", "READER_IP=300.1.1.1\n", "READER_IP", "300.1.1.1",
                      true},
        BadAddressRow{"ReaderNotANumber", "READER_IP=abc\n", "READER_IP", "abc", true},
        BadAddressRow{"HostOctetAbove255", "HOST_IP=192.168.0.256\n", "HOST_IP", "192.168.0.256",
                      true},
        BadAddressRow{"MaskNotANumber", "NET_MASK=255.255.x.0\n", "NET_MASK", "255.255.x.0", false},
        BadAddressRow{"GateOctetAbove255", "NET_GATE=192.168.0.999\n", "NET_GATE", "192.168.0.999",
                      false},
        BadAddressRow{"PrimaryDnsNotANumber", "PRI_DNS_IP=dns\n", "PRI_DNS_IP", "dns", false},
        BadAddressRow{"SecondaryDnsOctetAbove255", "SEC_DNS_IP=1.1.1.256\n", "SEC_DNS_IP",
                      "1.1.1.256", false},
        BadAddressRow{"ReaderOnRs485", "INT_RS_485=1\nREADER_IP=300.1.1.1\n", "READER_IP",
                      "300.1.1.1", false}),
    [](const testing::TestParamInfo<BadAddressRow>& info) { return std::string(info.param.name); });

// A session that ends while the start-up's message about a bad address is
// shown closes that message and the program, saving the settings as any
// SIGTERM does; the desktop's logout does not wait for the user.
TEST_F(StartupTest, ASessionEndWhileTheStartMessageShowsClosesTheProgramAndSavesTheSettings) {
    WriteSettings("[COMMON]\nAUTOSAVE=1\n[INTERFACE]\nREADER_IP=abc\n");
    // Without the hook a real message box opens and runs its own event loop, in which the timers
    // below can fire.
    platform::Application()->SetMessageHook(nullptr);
    bool messageShown = false, stillShownAfterTheSignal = false;
    // The callbacks hold references to this test's locals. Being declared after them, this object
    // is destroyed first and takes pending timers with it, so none can write to a dead variable or
    // end a later test's event loop.
    const QObject scope; // the timers end with the test
    QTimer::singleShot(0, &scope, [&] {
        messageShown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
        std::raise(SIGTERM);
    });
    // Ends what the signal did not, so that a failure does not hang the suite.
    QTimer::singleShot(3000, &scope, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            stillShownAfterTheSignal = true;
            box->button(QMessageBox::Ok)->click();
        }
    });
    // Last resort should the event loop still be running after the box has been dealt with.
    QTimer::singleShot(10000, &scope, [] { QCoreApplication::exit(1); });
    // This has to come before the windows are created: the signal is raised while the start-up
    // message shows, and without a handler SIGTERM would end the test process.
    platform::CatchTerminationSignals();
    CreateProgramWindows();
    platform::CloseOnTerminationSignals(frmMain);
    frmMain->show();
    QApplication::exec();
    // Puts back the hook that makes an unexpected message fail, for the tests that follow.
    platform::Application()->SetMessageHook(MessageRecorder::FailOnMessage);
    EXPECT_TRUE(messageShown);
    EXPECT_FALSE(stillShownAfterTheSignal);
    EXPECT_FALSE(frmMain->isVisible());
    // The file written above has no INT_RS_485 line, so finding one proves that the program saved
    // its settings on the way out.
    EXPECT_TRUE(FileLines(SettingsFile()).contains(QStringLiteral("INT_RS_485=0")))
        << FileLines(SettingsFile()).join(QLatin1Char('|')).toStdString();
}

} // namespace
