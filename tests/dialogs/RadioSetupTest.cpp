/*
 * Checks the window that shows and writes the two radio configuration records of reader 1,
 * following the bytes from the simulated reader into the controls and back. A test places a record
 * with SetRadio and opens the window, which reads channel 1 and then channel 2; the controls, the
 * status panel and the logged calls are then compared. Writing goes the other way, through Send,
 * and is checked in the call buffers or in the reader's own state. A failure on channel 1 ends the
 * read or the write before channel 2, and many of the expected call lists rest on that.
 */
#include "RadioSetup.h"
#include "LanguageFile.h"
#include "LcsSource.h"
#include "MessageRecorder.h"
#include "RelaysFixture.h"

#include <array>

namespace {

using Bytes = std::vector<std::uint8_t>;

// A vector compares by content and gtest prints its bytes on a mismatch, neither of which a raw
// array member gives. The sizeof serves as the element count, which holds because the elements are
// single bytes.
Bytes BytesOf(const TRadioConfig& r) {
    return Bytes(r.Bytes, r.Bytes + sizeof r.Bytes);
}

// Precondition: the list has no more bytes than the record's array, since the copy runs to the end
// of the list. The record starts zeroed, so a shorter list would leave the rest at 0; the lists in
// these tests have all sixteen bytes.
TRadioConfig RecordOf(const Bytes& bytes) {
    TRadioConfig r{};
    std::copy(bytes.begin(), bytes.end(), r.Bytes);
    return r;
}

// Channel numbers are 1 and 2 throughout, as in the control names and the library calls; the step
// to a zero-based index is made just in SetRadio and Radio.
class RadioSetupTest : public RelaysFixture {
protected:
    void SetUp() override {
        RelaysFixture::SetUp();
        Start();
        // Operations and Lines report from the last Mark, so the calls made while the program
        // starts stay out of the lists the tests expect.
        Mark();
    }

    // Changes the simulated reader, not the window: the controls follow at the next Open. The
    // ASSERT leaves this helper alone, so after a failure here the calling test still runs on.
    void SetRadio(int ch, const TRadioConfig& radio) {
        ASSERT_TRUE(klx45r::test::UpdateReader(
            1, [&](klx45r::ReaderState& r) { r.params.channels[ch - 1].radio = radio; }));
    }
    // Reads the reader's present state, so after a write it shows what arrived. Reader 1 must
    // exist: the result of FindReader is dereferenced, so this can't be used after
    // RemoveReader(1).
    TRadioConfig Radio(int ch) const {
        return klx45r::test::FindReader(1)->params.channels[ch - 1].radio;
    }

    // The `inside` step runs while the window is shown and after its opening reads, so it can look
    // at their outcome, type and send. The controls keep their values once Open returns, which is
    // why many tests read them afterwards.
    void Open(std::function<void()> inside = {}) {
        RelaysFixture::Open(frmRadioSetup, "actSetRadioParamsHidden", std::move(inside));
    }

    // The two channels have the same controls, told apart by a suffix: stem "sedChNumber" and
    // channel 2 give "sedChNumber_2".
    template <class T> T* Control(const char* stem, int ch) const {
        const std::string name = std::string(stem) + "_" + std::to_string(ch);
        return In<T>(frmRadioSetup, name.c_str());
    }
    int Item(const char* stem, int ch) const { return Control<TRadioGroup>(stem, ch)->ItemIndex(); }
    int Spin(const char* stem, int ch) const { return Control<TSpinEdit>(stem, ch)->Value(); }
    QString Frequency(int ch) const { return Control<TLabel>("lblFrequency", ch)->Caption(); }
    QString Status() const { return In<TStatusBar>(frmRadioSetup, "sbrStatus")->Panel(2)->Text(); }
    // Uses click() rather than a simulated mouse press, so it also works after Open has returned
    // and the window is no longer shown.
    void Send() { In<TButton>(frmRadioSetup, "btnSend")->click(); }

    // The records the calls of an operation carried, in call order.
    static std::vector<Bytes> Records(const char* operation) {
        // Filters the buffers by operation name and does not look at the call's result, so a write
        // that timed out is listed too; the test with the reader off relies on this.
        std::vector<Bytes> records;
        for (const klx45r::CallRecord& c : klx45r::test::Calls())
            if (c.operation == operation)
                records.push_back(c.buffer);
        return records;
    }
};

TEST_F(RadioSetupTest, ShiftF12OpensTheWindowWhichReadsBothChannels) {
    frmMain->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frmMain));
    // The Escape has to be arranged before the shortcut is pressed, because the key click below
    // does not return until the window it opens has closed. The main window is made active first,
    // as Qt delivers shortcuts to the active window.
    WhenWaiting(frmRadioSetup, [] { QTest::keyClick(frmRadioSetup, Qt::Key_Escape); });
    QTest::keyClick(frmMain, Qt::Key_F12, Qt::ShiftModifier);
    EXPECT_FALSE(frmRadioSetup->isVisible());
    EXPECT_EQ(Operations(), (std::vector<std::string>{"GetRadioConfig", "GetRadioConfig"}));
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    // An rfind from position 0 that answers 0 is a prefix test. The prefix holds the reader and
    // the channel, 1 1 and then 1 2, and so fixes the order of the reads; the bytes are compared
    // separately below.
    EXPECT_EQ(lines[0].rfind("GetRadioConfig 1 1 [", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("GetRadioConfig 1 2 [", 0), 0u) << lines[1];
    EXPECT_EQ(Records("GetRadioConfig"),
              (std::vector<Bytes>{BytesOf(Radio(1)), BytesOf(Radio(2))}));
    EXPECT_EQ(BytesOf(frmRadioSetup->rcfg1), BytesOf(Radio(1)));
    EXPECT_EQ(BytesOf(frmRadioSetup->rcfg2), BytesOf(Radio(2)));
    EXPECT_EQ(Status(), QStringLiteral("Status: OK"));
}

TEST_F(RadioSetupTest, TheHiddenActionHasNoMenuItem) {
    for (QAction* a : frmMain->findChildren<TMenuItem*>())
        EXPECT_NE(a->text(), QStringLiteral("actSetRadioParamsHidden"));
}

// Byte 13's bit fields and the items they choose: receive channels, mode,
// data rate, crystal, power.
struct Byte13Case {
    std::uint8_t byte13;
    std::array<int, 5> items;
};

class RadioByte13Test : public RadioSetupTest, public testing::WithParamInterface<Byte13Case> {};

// The expected items follow from the bits, highest first: one for receive channels, one for mode,
// one for data rate, three for the crystal and two for power. So 0b00110001 gives 0, 0, 1, then
// 100 = 4 for the crystal and 01 = 1 for power.
TEST_P(RadioByte13Test, ChoosesTheItems) {
    const Byte13Case& c = GetParam();
    // Starting from the reader's own record keeps the other fifteen bytes valid, so byte 13 is the
    // sole cause of what the items show.
    TRadioConfig radio = Radio(1);
    radio.Bytes[13] = c.byte13;
    SetRadio(1, radio);
    Open();
    const std::array<int, 5> shown = {Item("rgrChannels", 1), Item("rgrCommMode", 1),
                                      Item("rgrDataRate", 1), Item("rgrXOFrequency", 1),
                                      Item("rgrRFPower", 1)};
    EXPECT_EQ(shown, c.items);
}

INSTANTIATE_TEST_SUITE_P(Cases, RadioByte13Test,
                         testing::Values(
                             // 2 Channels, Shock Burst, 250 kbps, 16 MHz, "-  5 dBm".
                             Byte13Case{0b11001110, {1, 1, 0, 3, 2}},
                             Byte13Case{0b00000000, {0, 0, 0, 0, 0}},
                             Byte13Case{0b00110001, {0, 0, 1, 4, 1}},
                             // Crystal codes 5 to 7 have no item: the last one stands for them.
                             Byte13Case{0b11111111, {1, 1, 1, 4, 3}},
                             Byte13Case{0b00010100, {0, 0, 0, 4, 0}}),
                         [](const testing::TestParamInfo<Byte13Case>& info) {
                             // The decimal value keeps the test names distinct, as gtest demands:
                             // 0b11001110 becomes Byte13_206. Two rows with the same byte would
                             // clash.
                             return "Byte13_" + std::to_string(info.param.byte13);
                         });

// Byte 14 (direction and RF channel), the frequency shown, and byte 12.
TEST_F(RadioSetupTest, DirectionChannelFrequencyAndCrcBits) {
    // Byte 14 holds the direction in its lowest bit and the RF channel above it: 101 = 50 * 2 + 1
    // is RX on channel 50, shown as 2400 + 50 = 2450. Byte 12 holds CRC enable in bit 0, 16-bit
    // CRC in bit 1 and the address length above them: 0b10100010 is length 40, CRC off, 16-bit
    // set.
    struct Case {
        std::uint8_t byte12, byte14;
        int rxTx, channel;
        const char* frequency;
        bool crcOn, crc16;
        int addrLength;
    };
    const Case cases[] = {
        {0b00100011, 101, 1, 50, "2450", true, true, 8},
        {0b01000001, 0, 0, 0, "2400", true, false, 16},
        {0b10100010, 255, 1, 127, "2527", false, true, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byte14);
        TRadioConfig radio = Radio(2);
        radio.Bytes[12] = c.byte12;
        radio.Bytes[14] = c.byte14;
        SetRadio(2, radio);
        // The same window is opened once for each case, so a pass also shows that an opening
        // replaces the values left by the previous one.
        Open();
        EXPECT_EQ(Item("rgrRxTx", 2), c.rxTx);
        EXPECT_EQ(Spin("sedChNumber", 2), c.channel);
        EXPECT_EQ(Frequency(2), QString::fromLatin1(c.frequency));
        EXPECT_EQ(Control<TCheckBox>("cbxCRCEnable", 2)->Checked(), c.crcOn);
        EXPECT_EQ(Control<TCheckBox>("cbxCRC_16", 2)->Checked(), c.crc16);
        EXPECT_EQ(Spin("sedAddrLength", 2), c.addrLength);
    }
}

TEST_F(RadioSetupTest, ValuesOutsideASpinEditsRangeShowAsItsNearestEnd) {
    // Bytes 0 and 1 are the data widths of Ch2 and Ch1, bytes 6 and 11 their low address bytes.
    // Width 0 is raised to 4 and 200 lowered to 48; address 2 becomes 4, while 255 is in range.
    // Byte 12 carries length 63, which becomes 40.
    SetRadio(1, RecordOf({0, 200, 1, 1, 1, 1, 2, 1, 1, 1, 1, 255, 0b11111100, 0x6C, 101, 0x5A}));
    Open();
    EXPECT_EQ(Spin("sedDataWidth2", 1), 4);
    EXPECT_EQ(Spin("sedDataWidth1", 1), 48);
    EXPECT_EQ(Spin("sedAddrCh2", 1), 4);
    EXPECT_EQ(Spin("sedAddrCh1", 1), 255);
    EXPECT_EQ(Spin("sedAddrLength", 1), 40);
    Mark();
    Send();
    const std::vector<Bytes> sent = Records("SetRadioConfig");
    ASSERT_EQ(sent.size(), 2u);
    // What is written comes from the controls, so the limited values reach the reader: length 40
    // with both CRC bits clear is 40 * 4 = 0b10100000. The address bytes above the low ones, 1 in
    // the record read, go out as 0.
    EXPECT_EQ(sent[0], (Bytes{4, 48, 0, 0, 0, 0, 4, 0, 0, 0, 0, 255, 0b10100000, 0x6C, 101,
                              TfrmRadioSetup::kMarker}));
}

TEST_F(RadioSetupTest, SetWritesWhatWasReadWithTheNewChannelZeroUpperBytesAndTheMarker) {
    // The widths, addresses and length lie within the spin edits' ranges, so none of them is
    // altered on the way through the window. The 9s and 8s fill the upper address bytes to make
    // their clearing visible.
    TRadioConfig ch1 = RecordOf({40, 32, 9, 9, 9, 9, 77, 8, 8, 8, 8, 99, 0x22, 0xCE, 101, 0x11});
    SetRadio(1, ch1);
    const TRadioConfig ch2 = Radio(2);
    Open([this] {
        Type(Control<TSpinEdit>("sedChNumber", 1), QStringLiteral("0"));
        EXPECT_EQ(Frequency(1), QStringLiteral("2400"));
        Mark();
        // Return in the spin edit must act as "Set..." and leave the window open. Mark comes after
        // the typing, so the first two lines checked below are the two writes.
        QTest::keyClick(Control<TSpinEdit>("sedChNumber", 1), Qt::Key_Return);
        EXPECT_TRUE(frmRadioSetup->isVisible());
    });
    Bytes expected1 = BytesOf(ch1);
    Bytes expected2 = BytesOf(ch2);
    // Both records are expected to change in the same places, bytes 2 to 5, 7 to 10 and 15,
    // although just channel 1 was edited: one press writes both channels.
    for (Bytes* b : {&expected1, &expected2}) {
        std::fill(b->begin() + 2, b->begin() + 6, 0);
        std::fill(b->begin() + 7, b->begin() + 11, 0);
        (*b)[15] = TfrmRadioSetup::kMarker;
    }
    expected1[14] = 1; // RX mode kept, channel 0
    EXPECT_EQ(Records("SetRadioConfig"), (std::vector<Bytes>{expected1, expected2}));
    EXPECT_EQ(Lines().at(0).rfind("SetRadioConfig 1 1 [", 0), 0u);
    EXPECT_EQ(Lines().at(1).rfind("SetRadioConfig 1 2 [", 0), 0u);
    EXPECT_EQ(BytesOf(Radio(1)), expected1);
    EXPECT_EQ(BytesOf(frmRadioSetup->rcfg1), expected1);
    EXPECT_EQ(Status(), QStringLiteral("Status: OK"));
}

TEST_F(RadioSetupTest, TheChannelOneReceiveAddressIsEditable) {
    Open([this] {
        Type(Control<TSpinEdit>("sedAddrCh1", 2), QStringLiteral("200"));
        Mark();
        Send();
    });
    // Byte 11 is the low address byte of Ch1; reading it back from the reader shows that the typed
    // value was written and not merely displayed.
    EXPECT_EQ(Radio(2).Bytes[11], 200);
}

TEST_F(RadioSetupTest, WithTheReaderOffOneReadAndOneWrite) {
    ASSERT_TRUE(klx45r::test::RemoveReader(1));
    MessageRecorder confirmed(mrYes); // writing what was never read is asked first
    Open([this] {
        // A timeout on channel 1 ends the opening read, so there is no line for channel 2. The
        // write further down stops after its first call in the same way.
        EXPECT_EQ(Lines(), std::vector<std::string>{"GetRadioConfig 1 1 -> 4"});
        EXPECT_EQ(Status(), QStringLiteral("Status: Timeout"));
        EXPECT_EQ(frmRadioSetup->res, dsTimeout);
        // Form defaults stand.
        EXPECT_EQ(Spin("sedChNumber", 1), 50);
        EXPECT_EQ(Frequency(1), QStringLiteral("2450"));
        Mark();
        Send();
        EXPECT_EQ(Operations(), std::vector<std::string>{"SetRadioConfig"});
        EXPECT_EQ(Status(), QStringLiteral("Status: Timeout"));
    });
    // The form's defaults as a record: 48-bit payloads, address 53 of 8 bits
    // with 16-bit CRC, 1 Mbps ShockBurst, 16 MHz, -20 dBm, RX on channel 50.
    EXPECT_EQ(Records("SetRadioConfig"),
              std::vector<Bytes>{Bytes({48, 48, 0, 0, 0, 0, 53, 0, 0, 0, 0, 53, 0x23, 0x6C, 101,
                                        TfrmRadioSetup::kMarker})});
}

// The form's defaults are no configuration of the reader's radios: after a
// failed read "Set..." asks first, with No as the default button.
TEST_F(RadioSetupTest, SetAfterAFailedReadAsksBeforeWritingWhatWasNeverRead) {
    // The refusal runs first, so its expected count of 0 can't be upset by writes from the
    // accepting pass. The fault is set up again in each pass because "once" covers a single call;
    // it hits channel 1's read, and both writes then succeed.
    for (int answer : {mrNo, mrYes}) {
        SCOPED_TRACE(answer);
        WriteFault("GetRadioConfig", dsTimeout, "once");
        Reconnect();
        MessageRecorder messages(answer);
        Open([this] { Send(); });
        ASSERT_EQ(messages.requests.size(), 2u); // the failed read, then the question
        const TMessageRequest& question = messages.requests[1];
        EXPECT_EQ(question.text,
                  QStringLiteral("The reader's values could not be read, so the window shows "
                                 "values the reader did not give. Write them to the reader all "
                                 "the same?"));
        EXPECT_EQ(question.type, mtConfirmation);
        EXPECT_EQ(question.buttons, mbYesNo);
        EXPECT_EQ(question.defaultResult, mrNo);
        EXPECT_EQ(Records("SetRadioConfig").size(), answer == mrNo ? 0u : 2u);
    }
}

TEST_F(RadioSetupTest, SetAfterAGoodReadWritesWithoutAsking) {
    Open([this] { Send(); }); // any message box fails the test
    EXPECT_EQ(Records("SetRadioConfig").size(), 2u);
}

TEST_F(RadioSetupTest, AFailedChannelTwoReadKeepsOnlyItsGroup) {
    TRadioConfig radio = Radio(1);
    radio.Bytes[14] = 11; // channel 5
    SetRadio(1, radio);
    SetRadio(2, radio);
    // The status display after channel 1's read lets this in before channel 2's.
    QTimer::singleShot(0, [] { klx45r::test::InjectFault("GetRadioConfig", dsBadCrc, 1); });
    MessageRecorder messages;
    Open();
    EXPECT_EQ(Operations(), (std::vector<std::string>{"GetRadioConfig", "GetRadioConfig"}));
    EXPECT_EQ(Spin("sedChNumber", 1), 5);
    // Channel 2 holds the same record as channel 1 in the reader, so 50 instead of 5 shows that
    // the failed read left the form's default in place.
    EXPECT_EQ(Spin("sedChNumber", 2), 50);
    EXPECT_EQ(Status(), QStringLiteral("Status: Bad CRC"));
    EXPECT_EQ(frmRadioSetup->res, dsBadCrc);
}

// A read that fails is told, and the groups it left with the form's values
// (or an earlier opening's) say that they were not read, until a read succeeds.
class RadioReadFailureTest : public RadioSetupTest, public testing::WithParamInterface<int> {};

TEST_P(RadioReadFailureTest, IsToldAndMarksTheGroupsNotRead) {
    const int failing = GetParam();
    if (failing == 1)
        klx45r::test::InjectFault("GetRadioConfig", dsTimeout, 1);
    else // the status display after channel 1's read lets this in before channel 2's
        QTimer::singleShot(0, [] { klx45r::test::InjectFault("GetRadioConfig", dsTimeout, 1); });
    std::vector<QString> told;
    QStringList captions;
    {
        // The recorder lives in its own block so that it is gone before the second Open, where a
        // message box would again fail the test. Texts and captions are copied while the window is
        // shown, for checking after the block.
        MessageRecorder messages;
        Open([&] {
            told = messages.texts;
            captions = {Control<TGroupBox>("grbNrfConfig", 1)->Caption(),
                        Control<TGroupBox>("grbNrfConfig", 2)->Caption()};
        });
    }
    EXPECT_EQ(told,
              std::vector<QString>{
                  QStringLiteral("Radio configuration of channel %1 could not be read: Timeout")
                      .arg(failing)});
    const QString notRead = QStringLiteral("Channel %1 Configuration (not read)");
    const QString read = QStringLiteral("Channel %1 Configuration");
    // Channel 2 is marked in both cases: when channel 1 fails, channel 2 is not asked at all. The
    // one message names the channel whose read failed.
    EXPECT_EQ(captions, (QStringList{(failing == 1 ? notRead : read).arg(1), notRead.arg(2)}));

    Open(); // a good read takes the marks away
    EXPECT_EQ(Control<TGroupBox>("grbNrfConfig", 1)->Caption(), read.arg(1));
    EXPECT_EQ(Control<TGroupBox>("grbNrfConfig", 2)->Caption(), read.arg(2));
}

INSTANTIATE_TEST_SUITE_P(EachChannel, RadioReadFailureTest, testing::Values(1, 2));

TEST_F(RadioSetupTest, AFailedChannelOneWriteSkipsChannelTwo) {
    Open([this] {
        // Injected after the opening reads, with a count of 1, so just the first write fails. No
        // MessageRecorder is set up: the failure is expected in the status panel and not in a
        // message box.
        klx45r::test::InjectFault("SetRadioConfig", dsInvalidCommand, 1);
        Mark();
        Send();
    });
    EXPECT_EQ(Operations(), std::vector<std::string>{"SetRadioConfig"});
    EXPECT_EQ(Status(), QStringLiteral("Status: Invalid Command"));
}

TEST_F(RadioSetupTest, OnlyRfChannelAndReceiveAddressOneCanBeChanged) {
    // Inside this test the local type hides the fixture's Spin method, so the loops below fetch
    // the controls through Control. The window is not opened here: the values are those the form
    // is created with.
    struct Spin {
        const char* stem;
        int min, max, value;
        bool enabled;
    };
    const Spin spins[] = {
        {"sedChNumber", 0, 127, 50, true},   {"sedAddrLength", 4, 40, 8, false},
        {"sedAddrCh1", 4, 255, 53, true},    {"sedAddrCh2", 4, 255, 53, false},
        {"sedDataWidth1", 4, 48, 48, false}, {"sedDataWidth2", 4, 48, 48, false},
    };
    struct Group {
        const char* stem;
        QStringList items;
        int index;
    };
    const Group groups[] = {
        {"rgrRxTx", {"TX mode", "RX mode"}, 1},
        {"rgrRFPower", {"-20 dBm", "-10 dBm", "-  5 dBm", "   0 dBm"}, 0},
        {"rgrXOFrequency", {" 4 MHz", " 8 MHz", "12 MHz", "16 MHz", "20 MHz"}, 3},
        {"rgrDataRate", {"250 kbps", "1    mbps"}, 1},
        {"rgrCommMode", {"Direct Mode", "Shock Burst"}, 1},
        {"rgrChannels", {"1 Channel", "2 Channels"}, 0},
    };
    for (int ch : {1, 2}) {
        SCOPED_TRACE(ch);
        EXPECT_EQ(Control<TGroupBox>("grbNrfConfig", ch)->Caption(),
                  QStringLiteral("Channel %1 Configuration").arg(ch));
        for (const Spin& s : spins) {
            SCOPED_TRACE(s.stem);
            auto* sed = Control<TSpinEdit>(s.stem, ch);
            EXPECT_EQ(sed->minimum(), s.min);
            EXPECT_EQ(sed->maximum(), s.max);
            EXPECT_EQ(sed->Value(), s.value);
            EXPECT_EQ(sed->isEnabled(), s.enabled);
        }
        for (const Group& g : groups) {
            SCOPED_TRACE(g.stem);
            auto* rgr = Control<TRadioGroup>(g.stem, ch);
            EXPECT_EQ(rgr->Items()->Lines(), g.items);
            EXPECT_EQ(rgr->ItemIndex(), g.index);
            EXPECT_FALSE(rgr->isEnabled());
        }
        for (const char* stem : {"cbxCRCEnable", "cbxCRC_16"}) {
            EXPECT_TRUE(Control<TCheckBox>(stem, ch)->Checked());
            EXPECT_FALSE(Control<TCheckBox>(stem, ch)->isEnabled());
        }
        EXPECT_EQ(Frequency(ch), QStringLiteral("2450"));
        EXPECT_TRUE(Control<TLabel>("lblFrequency", ch)->font().bold());
    }
    EXPECT_EQ(frmRadioSetup->Caption(), QStringLiteral("Radio channels setup"));
    auto* bar = In<TStatusBar>(frmRadioSetup, "sbrStatus");
    ASSERT_EQ(bar->Panels()->Count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(bar->Panel(i)->Width(), 200);
}

TEST_F(RadioSetupTest, KeyboardAndScreenReaderFindEveryInput) {
    // Just the enabled inputs appear: the RF channel and Ch1 address of each channel, then the two
    // buttons. Enabling another control changes this list.
    EXPECT_EQ(TabOrder(frmRadioSetup),
              (QStringList{"sedChNumber_1", "sedAddrCh1_1", "sedChNumber_2", "sedAddrCh1_2",
                           "btnSend", "btnCancel"}));
    EXPECT_EQ(AccessibleName(Control<TSpinEdit>("sedChNumber", 1)), QStringLiteral("RF Channel"));
    EXPECT_EQ(AccessibleName(Control<TSpinEdit>("sedAddrCh1", 1)), QStringLiteral("Ch1"));
    EXPECT_EQ(AccessibleName(Control<TSpinEdit>("sedAddrLength", 2)), QStringLiteral("Length"));
    EXPECT_EQ(AccessibleName(Control<TSpinEdit>("sedDataWidth2", 2)), QStringLiteral("Ch2"));
    EXPECT_EQ(AccessibleName(In<TButton>(frmRadioSetup, "btnSend")), QStringLiteral("Set..."));
    EXPECT_EQ(AccessibleName(In<TButton>(frmRadioSetup, "btnCancel")), QStringLiteral("Close"));
}

TEST_F(RadioSetupTest, NeverTranslated) {
    lc3::TLanguageFile file;
    QStringList problems;
    ASSERT_TRUE(lc3::ParseLcs(QString::fromUtf8("[Header]\nLocales = 1049\n[TfrmRadioSetup]\n"
                                                "frmRadioSetup-Caption.1049 = Радио\n"),
                              QStringLiteral("t.lcs"), file, problems));
    const std::vector<std::uint8_t> bytes = lc3::BuildLanguageFile(file, lc3::TImageKind::Pe32Plus);
    const QString path =
        WriteFile(QStringLiteral("t.lc3"), QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<qsizetype>(bytes.size())));
    // The load must succeed, or the English caption below would prove nothing: the file does hold
    // a 1049 caption for this very window.
    ASSERT_EQ(LcLoadLanguage(path, 1049, nullptr, nullptr), 1);
    Open();
    EXPECT_EQ(frmRadioSetup->Caption(), QStringLiteral("Radio channels setup"));
}

} // namespace
