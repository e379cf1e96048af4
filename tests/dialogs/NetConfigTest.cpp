// The network window against the simulated reader: reading on showing, the
// fallback to the settings, writing the record and the name, the RS-485
// address, the MAC key filter and the address setup's copy into the settings.
#include "ToolWindowFixture.h"

#include "MessageRecorder.h"
#include "NetConfig.h"

#include <QSpinBox>

#include <algorithm>
#include <array>

namespace {

// SetUp does not start the program: a test calls Start itself, after writing the settings and
// faults that the start is to meet.
class NetConfigTest : public MainWindowFixture {
protected:
    // Opens the window by its button on the options page, works it while it is
    // shown, and closes it with "Close".
    void Open(std::function<void()> whileShown = [] {}) {
        // The work is set up before the click, because the click returns only when the window has
        // closed. Code after Open therefore sees what the closing stored, and code in whileShown
        // sees the state before it.
        WhenWaiting(frmNetConfig, [whileShown] {
            whileShown();
            // whileShown may have closed the window itself; "Close" is then not clicked again.
            if (frmNetConfig->isVisible())
                frmNetConfig->btnClose->click();
        });
        Find<TButton>("btnAddressSetup")->click();
    }

    // Gives the full records of one operation in call order, for tests that need the buffer or the
    // number of calls and not just the names.
    static std::vector<klx45r::CallRecord> CallsOf(const std::string& operation) {
        std::vector<klx45r::CallRecord> found;
        for (const klx45r::CallRecord& c : klx45r::test::Calls())
            if (c.operation == operation)
                found.push_back(c);
        return found;
    }

    // The order is that of the labels in NetConfigIpRangeTest, which uses one index for both;
    // change them together. It is not the order in which the addresses are sent.
    static std::array<TMaskEdit*, 6> IpEdits() {
        TfrmNetConfig* f = frmNetConfig;
        return {f->edtIP,        f->edtSrv,        f->edtMask,
                f->edtIntGateIp, f->edtPrimaryDns, f->edtSecondaryDns};
    }
};

TEST_F(NetConfigTest, ShowingReadsTheReaderAndTheSettingsWaitForTheClosing) {
    klx45r::test::UpdateReader(1, [](klx45r::ReaderState& r) {
        // The reader's gate differs from the one in the settings below, so the text in the edit
        // tells which of the two was used.
        const std::uint8_t gate[4] = {10, 0, 0, 254};
        std::copy(std::begin(gate), std::end(gate), r.network.GateIp);
        r.name = "Gate-North";
    });
    WriteSettings("[INTERFACE]\nNET_GATE=192.168.0.1\n");
    Start();
    Mark();
    QString gateWhileShown;
    Open([&] {
        EXPECT_FALSE(frmNetConfig->ErrorReadParams);
        // The mask gives each octet three places and fills the unused ones with blanks on the
        // right: 0 shows as "0  " and 72 as "72 ". Expected texts must carry these blanks.
        EXPECT_EQ(frmNetConfig->edtIP->Text(), QStringLiteral("192.168.0  .198"));
        EXPECT_EQ(frmNetConfig->edtSrv->Text(), QStringLiteral("192.168.0  .72 "));
        EXPECT_EQ(frmNetConfig->edtMask->Text(), QStringLiteral("255.255.255.0  "));
        EXPECT_EQ(frmNetConfig->edtIntGateIp->Text(), QStringLiteral("10 .0  .0  .254"));
        EXPECT_EQ(frmNetConfig->edtSecondaryDns->Text(), QStringLiteral("192.168.0  .2  "));
        EXPECT_EQ(frmNetConfig->edtMAC->Text(), QStringLiteral("00-1E-C0-45-52-01"));
        EXPECT_EQ(frmNetConfig->edtReaderNetName->Text(), QStringLiteral("Gate-North"));
        gateWhileShown = AppSettings.NetGate;
    });
    // Just the first two calls are compared, so calls that follow the showing's read do not matter
    // here.
    EXPECT_EQ(Prefix(Operations(), 2),
              (std::vector<std::string>{"GetNetworkConfig", "GetWebName"}));
    // Reading the reader fills the edits but leaves the settings alone. The closing copies the
    // edit's text, blanks included, into them.
    EXPECT_EQ(gateWhileShown, QStringLiteral("192.168.0.1"));
    EXPECT_EQ(AppSettings.NetGate, QStringLiteral("10 .0  .0  .254"));
    EXPECT_EQ(Panel(2), QStringLiteral("Status: OK"));
}

TEST_F(NetConfigTest, WithoutAReaderOneMessageAndTheSettingsFillTheWindow) {
    WriteSettings("[INTERFACE]\nREADER_IP=10.1.2.3\nRS485_ADDR=9\n");
    // A count of 0 makes the fault last, while 1 makes it hit a single call. This one is set
    // before Start, so the program meets it while connecting.
    klx45r::test::InjectFault("GetDeviceMode", dsTimeout, 0);
    Start();
    klx45r::test::InjectFault("GetNetworkConfig", dsTimeout, 0);
    // Created after Start, so a message told while connecting is not counted with the one from the
    // window.
    MessageRecorder messages;
    Open([&] {
        EXPECT_TRUE(frmNetConfig->ErrorReadParams);
        EXPECT_EQ(frmNetConfig->edtIP->Text(), QStringLiteral("10 .1  .2  .3  "));
        // The settings hold one RS-485 address; without a reader it fills both the current and the
        // new one.
        EXPECT_EQ(frmNetConfig->sedOldRsAddress->Value(), 9);
        EXPECT_EQ(frmNetConfig->sedNewRsAddress->Value(), 9);
    });
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], QStringLiteral("ERROR READ READER NETWORK PARAMS"));
    EXPECT_EQ(Panel(2), QStringLiteral("Status: Timeout"));
    // The name is not asked for once the network record has failed, which also keeps the failure
    // to one message.
    EXPECT_EQ(CallsOf("GetWebName").size(), 0u);
}

TEST_F(NetConfigTest, AFailedNameRequestRefillsTheAddressesFromTheSettings) {
    WriteSettings("[INTERFACE]\nHOST_IP=10.0.0.1\n");
    Start();
    // The network record is read first and succeeds; the name request after it fails once.
    klx45r::test::InjectFault("GetWebName", dsBadCrc, 1);
    MessageRecorder messages;
    Open([&] {
        EXPECT_TRUE(frmNetConfig->ErrorReadParams);
        EXPECT_EQ(frmNetConfig->edtSrv->Text(), QStringLiteral("10 .0  .0  .1  "));
        EXPECT_EQ(frmNetConfig->edtMAC->Text(), QStringLiteral("00-1E-C0-45-52-01"));
    });
    EXPECT_EQ(Panel(2), QStringLiteral("Status: Bad CRC"));
}

TEST_F(NetConfigTest, ReadByTheButtonAfterAFailureLeavesTheEditsAsTheyWere) {
    Start();
    MessageRecorder messages;
    Open([&] {
        // A value found neither in the reader nor in the settings, so a refill from either would
        // show.
        frmNetConfig->edtIP->SetText(QStringLiteral("10.9.9.9"));
        klx45r::test::InjectFault("GetNetworkConfig", dsTimeout, 1);
        frmNetConfig->btnRead->click();
        EXPECT_EQ(frmNetConfig->edtIP->Text(), QStringLiteral("10 .9  .9  .9  "));
        // The flag is set as after a failed showing, but there is no fallback to the settings:
        // that would wipe out what the user has typed.
        EXPECT_TRUE(frmNetConfig->ErrorReadParams);
    });
    EXPECT_EQ(messages.texts.size(), 1u);
}

TEST_F(NetConfigTest, WriteSendsTheRecordInTextOrderThenTheName) {
    Start();
    Open([&] {
        // Six different addresses, so that two fields swapped in the record cannot go unnoticed.
        frmNetConfig->edtIP->SetText(QStringLiteral("192.168.0.198"));
        frmNetConfig->edtIntGateIp->SetText(QStringLiteral("10.0.0.1"));
        frmNetConfig->edtMask->SetText(QStringLiteral("255.255.0.0"));
        frmNetConfig->edtSrv->SetText(QStringLiteral("192.168.0.72"));
        frmNetConfig->edtPrimaryDns->SetText(QStringLiteral("8.8.8.8"));
        frmNetConfig->edtSecondaryDns->SetText(QStringLiteral("1.1.1.1"));
        frmNetConfig->edtReaderNetName->selectAll();
        QTest::keyClicks(frmNetConfig->edtReaderNetName, QStringLiteral("Gate1"));
        // Drops the calls of the start and of the showing's read, so that calls[0] is the first
        // one made by "Write".
        Mark();
        frmNetConfig->btnWrite->click();
    });
    const std::vector<klx45r::CallRecord> calls = klx45r::test::Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].operation, "SetNetworkConfig");
    // The record holds reader, gate, mask, host, primary DNS and secondary DNS, four bytes each
    // with the first octet first, then the six MAC bytes.
    const std::vector<std::uint8_t> record = {192, 168, 0,   198, 10, 0,    0,    1,    255,  255,
                                              0,   0,   192, 168, 0,  72,   8,    8,    8,    8,
                                              1,   1,   1,   1,   0,  0x1E, 0xC0, 0x45, 0x52, 0x01};
    EXPECT_EQ(calls[0].buffer, record); // the MAC as read
    // The call's line ends with the length and the status: 6 addresses of 4 bytes and 6 MAC bytes
    // make 30, and 0 is success.
    EXPECT_EQ(calls[0].text.substr(calls[0].text.size() - 8), " 30 -> 0");
    EXPECT_EQ(calls[1].operation, "SetWebName");
    std::vector<std::uint8_t> name(64, 0);
    const std::string gate1 = "Gate1";
    std::copy(gate1.begin(), gate1.end(), name.begin());
    EXPECT_EQ(calls[1].buffer, name); // five bytes, then 59 zeros
    // The length passed is 6, the five characters and their closing zero, although the buffer is
    // 64 bytes long.
    EXPECT_EQ(calls[1].text.substr(calls[1].text.size() - 7), " 6 -> 0");
    EXPECT_EQ(klx45r::test::FindReader(1)->name, "Gate1");
}

TEST_F(NetConfigTest, AFailedRecordStopsBeforeTheName) {
    Start();
    MessageRecorder messages;
    Open([&] {
        klx45r::test::InjectFault("SetNetworkConfig", dsTimeout, 1);
        Mark();
        frmNetConfig->btnWrite->click();
    });
    // The exact list also rules out a second attempt at the record.
    EXPECT_EQ(Operations(), std::vector<std::string>{"SetNetworkConfig"});
    EXPECT_EQ(Panel(2), QStringLiteral("Status: Timeout"));
}

// After a failed read "Write" asks before sending values the reader did not
// give (No is the default), and the record, which carries the MAC address,
// goes only after this window has read it.
struct UnreadWriteCase {
    const char* name;
    const char* operation; // fails once, at the showing's read
    // What the recorder answers to a question; in the refused case no question comes, so it has no
    // effect.
    int answer;
    bool asked; // else refused with a message
    // The calls expected from the click on, in order.
    std::vector<std::string> sent;
};

// GoogleTest finds this by argument-dependent lookup and prints the case by its name in a failure
// message instead of the bytes of the struct.
void PrintTo(const UnreadWriteCase& c, std::ostream* os) {
    *os << c.name;
}

class NetUnreadWriteTest : public NetConfigTest,
                           public testing::WithParamInterface<UnreadWriteCase> {};

TEST_P(NetUnreadWriteTest, WriteAsksOrRefuses) {
    const UnreadWriteCase& c = GetParam();
    Start();
    klx45r::test::InjectFault(c.operation, dsTimeout, 1);
    MessageRecorder messages(c.answer);
    std::vector<TMessageRequest> told;
    Open([&] {
        // The failed read at the showing has told its own message; without the clearing it would
        // be counted with the one from "Write".
        messages.requests.clear();
        Mark();
        frmNetConfig->btnWrite->click();
        // Copied while the window is open, so that nothing told at the closing gets in.
        told = messages.requests;
    });
    ASSERT_EQ(told.size(), 1u);
    if (c.asked) {
        EXPECT_EQ(told[0].buttons, mbYesNo);
        EXPECT_EQ(told[0].defaultResult, mrNo);
    } else {
        EXPECT_EQ(told[0].text,
                  QStringLiteral("The network configuration was not read from the reader in this "
                                 "window, so its MAC address is unknown; nothing was written. "
                                 "Read it first with \u201cRead\u201d."));
    }
    EXPECT_EQ(Operations(), c.sent);
}

// When the name alone fails, the record with its MAC address has been read, so the user may
// decide. When the record fails, the write is refused; the answer is Yes there to show that
// consent does not get round the refusal.
INSTANTIATE_TEST_SUITE_P(
    EachRead, NetUnreadWriteTest,
    testing::Values(
        UnreadWriteCase{"NameUnreadNo", "GetWebName", mrNo, true, {}},
        UnreadWriteCase{
            "NameUnreadYes", "GetWebName", mrYes, true, {"SetNetworkConfig", "SetWebName"}},
        UnreadWriteCase{"RecordUnread", "GetNetworkConfig", mrYes, false, {}}),
    [](const testing::TestParamInfo<UnreadWriteCase>& info) { return info.param.name; });

TEST_F(NetConfigTest, AReadByTheButtonAllowsTheWrite) {
    Start();
    // The single fault is used up by the read at the showing, so the click on "Read" succeeds and
    // lifts the need to ask.
    klx45r::test::InjectFault("GetNetworkConfig", dsTimeout, 1);
    MessageRecorder messages;
    Open([&] {
        frmNetConfig->btnRead->click();
        messages.texts.clear();
        Mark();
        frmNetConfig->btnWrite->click();
    });
    EXPECT_TRUE(messages.texts.empty());
    EXPECT_EQ(Operations(), (std::vector<std::string>{"SetNetworkConfig", "SetWebName"}));
}

// A stored address the edit cannot show stays stored as it was until the
// user edits the field, and the library is never started on it.
struct StoredAddressCase {
    const char* name;
    // The text as it stands in the settings file, which must come out unchanged.
    const char* stored;
    bool open; // the network window is opened and closed in between
};

void PrintTo(const StoredAddressCase& c, std::ostream* os) {
    *os << c.name;
}

class StoredAddressTest : public NetConfigTest,
                          public testing::WithParamInterface<StoredAddressCase> {};

TEST_P(StoredAddressTest, IsKeptAndNeverConnectedTo) {
    const StoredAddressCase& c = GetParam();
    WriteSettings(QByteArray("[INTERFACE]\nREADER_IP=") + c.stored + "\n");
    // Created before Start, unlike in most tests here, because the message told at the start is
    // the one to be counted.
    MessageRecorder messages;
    Start();
    EXPECT_EQ(messages.texts.size(), 1u); // the address is named at the start
    if (c.open)
        Open();
    EXPECT_NE(Panel(2), QStringLiteral("Status: OK"));
    // The settings file is compared after the main window has closed, so that a value changed on
    // the way out would show.
    frmMain->close();
    const std::vector<std::string> ops = Operations();
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "SetReaderIp"), 0);
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "DllStart"), 0);
    // Either line ending is accepted, but one must follow: without it a stored "abc" would also
    // match a longer value that begins with "abc".
    EXPECT_TRUE(ReadFile(SettingsFile()).contains(QByteArray("READER_IP=") + c.stored + "\r\n") ||
                ReadFile(SettingsFile()).contains(QByteArray("READER_IP=") + c.stored + "\n"))
        << ReadFile(SettingsFile()).toStdString();
}

// "abc" has no digits for the mask, "192.168.0.1985" has a last octet of four digits where the
// mask has three places, and "..." has four empty octets. The first two run with and without the
// window, as opening and closing it copies the edits into the settings.
INSTANTIATE_TEST_SUITE_P(
    EachText, StoredAddressTest,
    testing::Values(StoredAddressCase{"LettersWithoutTheWindow", "abc", false},
                    StoredAddressCase{"LettersThroughTheWindow", "abc", true},
                    StoredAddressCase{"TooManyDigitsWithoutTheWindow", "192.168.0.1985", false},
                    StoredAddressCase{"TooManyDigitsThroughTheWindow", "192.168.0.1985", true},
                    StoredAddressCase{"DotsOnly", "...", true}),
    [](const testing::TestParamInfo<StoredAddressCase>& info) { return info.param.name; });

// An octet above 255 would spill into its neighbour: refused, naming the
// field, before anything is sent.
class NetConfigIpRangeTest : public NetConfigTest, public testing::WithParamInterface<int> {};

TEST_P(NetConfigIpRangeTest, AnOctetAbove255IsRefusedNamingTheField) {
    const char* const labels[] = {"Reader IP address",  "Host IP address",
                                  "Subnet mask",        "Gate IP address",
                                  "Primary DNS server", "Secondary DNS server"};
    Start();
    MessageRecorder messages;
    QWidget* focused = nullptr;
    Open([&] {
        IpEdits()[static_cast<std::size_t>(GetParam())]->SetText(QStringLiteral("192.168.0.300"));
        Mark();
        frmNetConfig->btnWrite->click();
        // Taken before the window closes, since the focus moves on with the closing.
        focused = QApplication::focusWidget();
    });
    EXPECT_TRUE(Lines().empty());
    ASSERT_EQ(messages.texts.size(), 1u);
    // The message gives the address without the mask's blanks, while the edit holds "192.168.0
    // .300".
    EXPECT_TRUE(messages.texts[0].contains(QStringLiteral("192.168.0.300")))
        << messages.texts[0].toStdString();
    EXPECT_TRUE(messages.texts[0].contains(QString::fromLatin1(labels[GetParam()])))
        << messages.texts[0].toStdString();
    // The focus goes to the refused field, so the user can correct it straight away.
    EXPECT_EQ(focused, IpEdits()[static_cast<std::size_t>(GetParam())]);
}

// The end of Range is exclusive: the indices are 0 to 5.
INSTANTIATE_TEST_SUITE_P(EachIpEdit, NetConfigIpRangeTest, testing::Range(0, 6));

TEST_F(NetConfigTest, TheNameTakes63CharactersAndRefusesOnesBeyondOneByte) {
    Start();
    MessageRecorder messages;
    Open([&] {
        TEdit* name = frmNetConfig->edtReaderNetName;
        name->selectAll();
        QTest::keyClicks(name, QString(70, QLatin1Char('n')));
        // 63 characters and the closing zero fill the 64 bytes of the name buffer; the other seven
        // keys are dropped.
        EXPECT_EQ(name->Text().size(), 63);

        name->selectAll();
        // "é" is U+00E9, or 233, and fits one byte; "Ω" is U+03A9, or 937, and does not.
        TypeText(name, QString::fromUtf8("Café-Ω"));
        Mark();
        frmNetConfig->btnWrite->click();
        EXPECT_TRUE(Lines().empty()); // nothing sent, not even the record

        // Removes the "Ω", the last character typed. The refusal has left the text in place, so
        // the second click sends the rest.
        QTest::keyClick(name, Qt::Key_Backspace);
        frmNetConfig->btnWrite->click();
    });
    ASSERT_EQ(messages.texts.size(), 1u);
    // The message names the highest character code that a byte can hold.
    EXPECT_TRUE(messages.texts[0].contains(QStringLiteral("255")))
        << messages.texts[0].toStdString();
    const auto names = CallsOf("SetWebName");
    ASSERT_EQ(names.size(), 1u);
    const std::vector<std::uint8_t> sent(names[0].buffer.begin(), names[0].buffer.begin() + 6);
    // "é" goes out as the single byte 0xE9, not as the two bytes of UTF-8, and a zero follows the
    // five characters.
    EXPECT_EQ(sent, (std::vector<std::uint8_t>{'C', 'a', 'f', 0xE9, '-', 0}));
}

TEST_F(NetConfigTest, ANewRs485AddressIsUsedFromThenOn) {
    Start();
    Open([&] {
        QSpinBox* newAddr = frmNetConfig->sedNewRsAddress;
        // The edit already holds a number; with it selected, the typed 7 replaces it instead of
        // being added to its digits.
        newAddr->selectAll();
        QTest::keyClicks(newAddr, QStringLiteral("7"));
        Mark();
        frmNetConfig->btnWriteRsAddress->click();
        frmNetConfig->btnRead->click();
    });
    ASSERT_GE(Lines().size(), 2u);
    // The change itself is still sent to the old address, 1, with the new one, 7, as its value.
    EXPECT_EQ(Lines()[0], "SetReaderAddr 1 7 -> 0");
    // The next call must go to address 7. A result of 0 from rfind with position 0 means that the
    // line begins with this text.
    EXPECT_EQ(Lines()[1].rfind("GetNetworkConfig 7 [", 0), 0u) << Lines()[1];
    EXPECT_EQ(AppSettings.Rs485Addr, 7);
    EXPECT_EQ(frmNetConfig->sedOldRsAddress->Value(), 7);
    EXPECT_EQ(Label("lblReaderRs485"), QStringLiteral("7"));
}

TEST_F(NetConfigTest, AFailedAddressChangeChangesNothing) {
    Start();
    klx45r::test::InjectFault("SetReaderAddr", dsTimeout, 1);
    MessageRecorder messages;
    Open([&] {
        frmNetConfig->sedNewRsAddress->SetValue(7);
        frmNetConfig->sedOldRsAddress->SetValue(5); // typed, but never used
        frmNetConfig->btnWriteRsAddress->click();
    });
    // The closing copies the IP edits into the settings but not the typed 5: the stored address
    // follows a successful write alone.
    EXPECT_EQ(AppSettings.Rs485Addr, 1);
    EXPECT_EQ(frmNetConfig->sedOldRsAddress->Value(), 5);
    EXPECT_EQ(Label("lblReaderRs485"), QStringLiteral("1"));
    EXPECT_EQ(Panel(2), QStringLiteral("Status: Timeout"));
}

// A failure of the reader, told in the network window itself.
struct NetFailureCase {
    const char* operation; // answers `status` always
    int status;
    // What the user is told while the window is open, in order.
    std::vector<QString> messages;
};

void PrintTo(const NetFailureCase& c, std::ostream* os) {
    *os << c.operation;
}

class NetFailureTest : public NetConfigTest, public testing::WithParamInterface<NetFailureCase> {};

TEST_P(NetFailureTest, IsToldInTheWindowInUse) {
    const NetFailureCase& c = GetParam();
    // The fault is set before Start, so the read at the showing meets it as well as the two
    // clicks.
    WriteFault(c.operation, c.status);
    Start();
    MessageRecorder messages;
    std::vector<QString> toldWhileShown;
    Open([&] {
        // Both write buttons are clicked in each case. A write that succeeds tells nothing, so the
        // list holds the messages of the failing call alone.
        frmNetConfig->btnWrite->click();
        frmNetConfig->btnWriteRsAddress->click();
        toldWhileShown = messages.texts;
    });
    EXPECT_EQ(toldWhileShown, c.messages);
}

// A failing name read gives two messages: one at the showing, then the question asked by "Write".
// A failing record gives one, which also says that the name was not sent.
INSTANTIATE_TEST_SUITE_P(
    EachCall, NetFailureTest,
    testing::Values(
        NetFailureCase{"GetWebName",
                       dsBadCrc,
                       {QStringLiteral("Reader network name could not be read: Bad CRC"),
                        QStringLiteral("The reader's values could not be read, so the window "
                                       "shows values the reader did not give. Write them to the "
                                       "reader all the same?")}},
        NetFailureCase{"SetNetworkConfig",
                       dsTimeout,
                       {QStringLiteral("Network configuration was not written: Timeout\n"
                                       "What was to follow it was not sent.")}},
        NetFailureCase{"SetWebName",
                       dsTimeout,
                       {QStringLiteral("Reader network name was not written: Timeout")}},
        NetFailureCase{"SetReaderAddr",
                       dsDataError,
                       {QStringLiteral("RS-485 address was not written: Data Error")}}));

TEST_F(NetConfigTest, TheAddressSpinEditsHold1To240) {
    Start();
    for (QSpinBox* s : {static_cast<QSpinBox*>(frmNetConfig->sedOldRsAddress),
                        static_cast<QSpinBox*>(frmNetConfig->sedNewRsAddress)}) {
        EXPECT_EQ(s->minimum(), 1);
        EXPECT_EQ(s->maximum(), 240);
    }
}

// The MAC edit lets through hexadecimal digits, in upper case, and backspace.
struct MacKeys {
    const char* name;
    const char* typed;
    // The whole text of the edit, in which places without a typed digit show as 0.
    const char* shown;
};

class NetConfigMacTest : public NetConfigTest, public testing::WithParamInterface<MacKeys> {};

TEST_P(NetConfigMacTest, FiltersTypedCharacters) {
    Start();
    TMaskEdit* mac = frmNetConfig->edtMAC;
    EXPECT_FALSE(mac->isEnabled());
    mac->setEnabled(true); // the filter is the edit's, even though it is shown disabled
    // Emptied and with the cursor at the start, so the typed digits fill the places from the first
    // one on.
    mac->SetText(QString());
    mac->setCursorPosition(0);
    QTest::keyClicks(mac, QString::fromLatin1(GetParam().typed));
    EXPECT_EQ(mac->Text(), QString::fromLatin1(GetParam().shown));
}

// Traced: of "g1z!F" the g, z and ! are dropped and 1 and F fill the first byte. "0912" steps over
// the separator to give "09-12". In "12\b" the backspace takes the 2 away and its place shows 0
// again.
INSTANTIATE_TEST_SUITE_P(
    Keys, NetConfigMacTest,
    testing::Values(MacKeys{"LowerCaseBecomesUpper", "ab", "AB-00-00-00-00-00"},
                    MacKeys{"DigitsPass", "0912", "09-12-00-00-00-00"},
                    MacKeys{"LettersBeyondFAndSignsAreSwallowed", "g1z!F", "1F-00-00-00-00-00"},
                    MacKeys{"BackspaceRemovesTheLast", "12\b", "10-00-00-00-00-00"}),
    [](const testing::TestParamInfo<MacKeys>& info) { return std::string(info.param.name); });

TEST_F(NetConfigTest, TheAddressSetupStoresTheEditsAndTheStatusBarWhateverTheResult) {
    Start();
    Mark();
    Open([&] { frmNetConfig->edtIP->SetText(QStringLiteral("10.0.0.7")); }); // never written
    // The closing stores the address though the reader was never told of it, in the mask's form
    // with blanks; the status bar shows it without them.
    EXPECT_EQ(AppSettings.ReaderIp, QStringLiteral("10 .0  .0  .7  "));
    EXPECT_EQ(AppSettings.HostIp, QStringLiteral("192.168.0  .72 "));
    EXPECT_EQ(Panel(1), QStringLiteral("Address: 10.0.0.7"));
    // The connection is already running, so a changed address does not start it again. It is
    // different when the stored address was unusable, as
    // ABadAddressFromTheSettingsIsCorrectedHereAndThenConnects shows.
    const std::vector<std::string> ops = Operations(); // the connection is not restarted
    EXPECT_EQ(std::count(ops.begin(), ops.end(), "DllStart"), 0);
}

// "²" is AltGr+2 on a German keyboard; "٣" a digit of an Arabic layout.
TEST_F(NetConfigTest, TheIpEditsTakeAsciiDigitsOnly) {
    // Both characters are numbers in Unicode, so a check by character class would let them in,
    // where the address can take 0 to 9 alone.
    Start();
    Open([&] {
        for (TMaskEdit* edit : IpEdits()) {
            const QString before = edit->Text();
            edit->setFocus();
            // With the cursor on the first digit, an accepted character would overwrite it and
            // change the text.
            QTest::keyClick(edit, Qt::Key_Home);
            QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_twosuperior, QStringLiteral("\u00B2"),
                                Qt::NoModifier);
            TypeText(edit, QStringLiteral("\u0663"));
            EXPECT_EQ(edit->Text(), before) << edit->objectName().toStdString();
        }
        // The refused keys have left the cursor at the start, so "10" overwrites the first two
        // digits of 192 and gives 102. This also shows that plain digits still pass.
        QTest::keyClicks(frmNetConfig->edtSecondaryDns, QStringLiteral("10"));
    });
    EXPECT_EQ(AppSettings.ReaderIp, QStringLiteral("192.168.0  .198"));
    EXPECT_EQ(AppSettings.SecDnsIp, QStringLiteral("102.168.0  .2  "));
}

TEST_F(NetConfigTest, ABadAddressFromTheSettingsIsCorrectedHereAndThenConnects) {
    WriteSettings("[INTERFACE]\nREADER_IP=300.1.1.1\n");
    MessageRecorder messages;
    Start();
    // The start tells of the bad address once and does not connect.
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(Panel(2), QStringLiteral("Status: Interface Error"));
    Mark();
    Open([&] {
        TMaskEdit* edit = frmNetConfig->edtIP;
        EXPECT_EQ(edit->Text(), QStringLiteral("300.1  .1  .1  ")); // the bad text, to correct
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Home);
        // The three digits overwrite "300" place by place; the rest of the address stays, giving
        // 192.1.1.1.
        QTest::keyClicks(edit, QStringLiteral("192"));
    });
    const std::vector<std::string> lines = Lines();
    const std::vector<std::string> start = {"SetServerIp 3232235592 -> 0",
                                            "SetReaderIp 3221291265 -> 0", "DllStart 1 -> 0"};
    // Looks for the three calls directly after one another, wherever they stand among the others.
    EXPECT_NE(std::search(lines.begin(), lines.end(), start.begin(), start.end()), lines.end())
        << testing::PrintToString(lines);
    EXPECT_EQ(Panel(1), QStringLiteral("Address: 192.1.1.1"));
    EXPECT_EQ(Panel(2), QStringLiteral("Status: OK"));
}

TEST_F(NetConfigTest, EscClosesAndEveryInputIsNamedByItsLabel) {
    Start();
    bool closedByEsc = false;
    QList<QWidget*> chain;
    // Open is not used here, because its click on "Close" would hide whether Esc works.
    WhenWaiting(frmNetConfig, [&] {
        const std::pair<QWidget*, const char*> inputs[] = {
            {frmNetConfig->edtIP, "Reader IP address"},
            {frmNetConfig->edtSrv, "Host IP address"},
            {frmNetConfig->edtMask, "Subnet mask"},
            {frmNetConfig->edtIntGateIp, "Gate IP address"},
            {frmNetConfig->edtPrimaryDns, "Primary DNS server"},
            {frmNetConfig->edtSecondaryDns, "Secondary DNS server"},
            {frmNetConfig->edtMAC, "Reader MAC address"},
            {frmNetConfig->edtReaderNetName, "Reader network name"},
            {frmNetConfig->sedOldRsAddress, "Current address"},
            {frmNetConfig->sedNewRsAddress, "New address"},
            {frmNetConfig->btnRead, "Read"},
            {frmNetConfig->btnWrite, "Write"},
            {frmNetConfig->btnWriteRsAddress, "Write"},
            {frmNetConfig->btnClose, "Close"}};
        for (const auto& [w, name] : inputs)
            EXPECT_EQ(AccessibleName(w), QString::fromLatin1(name)) << name;
        chain = TabChain(frmNetConfig->edtIP);
        QTest::keyClick(frmNetConfig->edtIP, Qt::Key_Escape);
        // Read inside the callback, right after the key and before Run returns.
        closedByEsc = frmNetConfig->ModalResult() == mrCancel;
    });
    Run("actAddressSetup");
    EXPECT_TRUE(closedByEsc);
    // One widget fewer than the inputs above: the MAC edit is disabled, so Tab passes it by.
    const QList<QWidget*> expected = {frmNetConfig->edtIP,
                                      frmNetConfig->edtSrv,
                                      frmNetConfig->edtMask,
                                      frmNetConfig->edtIntGateIp,
                                      frmNetConfig->edtPrimaryDns,
                                      frmNetConfig->edtSecondaryDns,
                                      frmNetConfig->edtReaderNetName,
                                      frmNetConfig->btnRead,
                                      frmNetConfig->btnWrite,
                                      frmNetConfig->sedOldRsAddress,
                                      frmNetConfig->sedNewRsAddress,
                                      frmNetConfig->btnWriteRsAddress,
                                      frmNetConfig->btnClose};
    EXPECT_EQ(chain, expected);
}

} // namespace
