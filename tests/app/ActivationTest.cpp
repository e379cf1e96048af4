/*
 * Drives the main window's Activate command against a simulated reader and checks the exact calls
 * that reach it. A test usually starts the program, chooses a page and edits its fields, then
 * calls Mark so that only later calls are examined. The trace lines show order, arguments and
 * status, while the call records also give the raw access configuration. Reader state and injected
 * faults are shared with the simulation, so values that the start-up read-out should pick up must
 * be set before Start.
 */
#include "MainWindowFixture.h"
#include "MessageRecorder.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTest>
#include <QToolButton>

#include <cstring>

namespace {

class ActivationTest : public MainWindowFixture {
protected:
    void SetEdit(const char* name, const QString& text) { Find<TEdit>(name)->SetText(text); }
    // Sends the key straight to the edit, so the test needs neither keyboard focus nor a pass
    // through the event queue.
    void PressEnterIn(const char* edit) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\\r"));
        QApplication::sendEvent(Find<TEdit>(edit), &press);
    }
    // Trace lines of the calls that wrote to the reader.
    std::vector<std::string> Writes() const {
        // Relies on the operation names: a line counts as a write when it begins with "Set". Calls
        // such as ResetReaderParams would not be listed. The order of the trace is kept, so tests
        // may index the result.
        std::vector<std::string> out;
        for (const std::string& l : Lines())
            if (l.rfind("Set", 0) == 0)
                out.push_back(l);
        return out;
    }
    // Matches the whole operation name and returns copies of the records in call order. For the
    // access configuration, index 0 is channel 1 and index 1 is channel 2.
    std::vector<klx45r::CallRecord> CallsOf(const std::string& op) const {
        std::vector<klx45r::CallRecord> out;
        for (const klx45r::CallRecord& c : klx45r::test::Calls())
            if (c.operation == op)
                out.push_back(c);
        return out;
    }
    // Copies the bytes, as a byte vector need not be aligned for the struct. A failed EXPECT does
    // not stop the function, so the copy is limited to the shorter size and the rest of the record
    // stays zero.
    static TAccessConfig Record(const std::vector<std::uint8_t>& bytes) {
        TAccessConfig r{};
        EXPECT_EQ(bytes.size(), sizeof r);
        std::memcpy(&r, bytes.data(), std::min(bytes.size(), sizeof r));
        return r;
    }
};

// The read-out that follows a successful activation of the monitoring page. The repeated entries
// are one call for each of the two channels.
const std::vector<std::string> kReadBack = {"GetDeviceMode", "GetVersion",        "ReadSerial",
                                            "GetReaderAddr", "GetRfChannelsStat", "GetTagMemTime",
                                            "GetTagMemTime", "GetDumping",        "GetDumping"};

// Memory time is typed in seconds and sent in tenths: 4 becomes 40, and the untouched first
// channel sends 30. The dumping value has no such scale, so 31 goes out as 31. Enter is pressed in
// a different edit from the changed ones, yet both edits are sent.
TEST_F(ActivationTest, EnterOnTheMonitoringPageWritesChannelsModeAndReadsBack) {
    Start();
    SetEdit("edtMemTimeMon2", QStringLiteral("4"));
    SetEdit("edtDumpinMon2", QStringLiteral("31"));
    Mark();
    PressEnterIn("edtMemTimeMon1");
    const std::vector<std::string> expected = {
        "SetChannelActivity 1 1 1 -> 0", "SetChannelActivity 1 2 1 -> 0",
        "SetTagMemTime 1 1 30 -> 0",     "SetTagMemTime 1 2 40 -> 0",
        "SetDumping 1 1 0 -> 0",         "SetDumping 1 2 31 -> 0",
        "SetDeviceMode 1 0 -> 0"};
    EXPECT_EQ(Prefix(Lines(), 7), expected);
    std::vector<std::string> ops = Operations();
    // Skips the seven writes checked above, so the remaining operations must be the read-back and
    // nothing else.
    EXPECT_EQ(std::vector<std::string>(ops.begin() + 7, ops.end()), kReadBack);
    EXPECT_EQ(Label("lblChDumping2"), QStringLiteral("31"));
    EXPECT_EQ(Find<TUpDown>("udDumpingStd2")->Position(), 31); // every page follows
}

TEST_F(ActivationTest, MonitoringStopsAtTheFirstFailingCall) {
    const std::vector<std::string> writes = {"SetChannelActivity", "SetTagMemTime", "SetDumping",
                                             "SetDeviceMode"};
    // Number of calls made, including the failing one. The first three operations run once per
    // channel, so their first calls are numbers 1, 3 and 5, and the mode comes last as number 7.
    // No read-back may follow the failure.
    const size_t stopAfter[] = {1, 3, 5, 7};
    for (size_t i = 0; i < writes.size(); ++i) {
        SCOPED_TRACE(writes[i]);
        // Every round gets a new start, with the fault cleared and the windows destroyed at its
        // end, so one failure cannot affect the next round.
        Start();
        Mark();
        klx45r::test::InjectFault(writes[i], dsTimeout, 1);
        MessageRecorder messages;
        Run("actActivate");
        EXPECT_EQ(messages.texts.size(), 1u);
        EXPECT_EQ(Operations().size(), stopAfter[i]);
        EXPECT_EQ(Operations().back(), writes[i]);
        EXPECT_EQ(Panel(2), QStringLiteral("Status: Timeout"));
        EXPECT_EQ(klx45r::test::FindReader(1)->params.mode, 0);
        klx45r::test::ClearFaults();
        DestroyProgramWindows();
    }
}

TEST_F(ActivationTest, OnTheFlyMakesBothChannelsActive) {
    Start();
    // Channel 1 is switched off before the page changes, so the 1 sent for it later shows that
    // this page overrides the check box.
    Find<TCheckBox>("cbxChanActiveMon1")->SetChecked(false);
    Run("actOnTheFly");
    Mark();
    // Failing the last write shows that this page still reads back after an error, unlike the
    // monitoring page. The 4 in the trace line is the injected timeout status.
    klx45r::test::InjectFault("SetDeviceMode", dsTimeout, 1);
    MessageRecorder messages;
    Run("actActivate");
    const std::vector<std::string> writes = Writes();
    ASSERT_GE(writes.size(), 3u);
    EXPECT_EQ(writes[0], "SetChannelActivity 1 1 1 -> 0");
    EXPECT_EQ(writes[1], "SetChannelActivity 1 2 1 -> 0");
    EXPECT_EQ(writes.back(), "SetDeviceMode 1 2 -> 4");
    EXPECT_TRUE(CallsOf("SetAccessConfig").empty());
    EXPECT_TRUE(CallsOf("GetAccessConfig").empty());
    EXPECT_EQ(CallsOf("GetDumping").size(), 2u); // read back all the same
}

TEST_F(ActivationTest, OneTouchSendsWaitTagInTenthsAndTheCarSensorOn) {
    // The reader starts with its sensor flag off, so the 1 found in the sent record must come from
    // the page and not from the data read earlier.
    klx45r::test::UpdateReader(
        1, [](klx45r::ReaderState& r) { r.params.channels[0].access.CarSensor = 0; });
    Start();
    Run("actOneTouch");
    SetEdit("edtWaiTagOne1", QStringLiteral("5"));
    Find<TCheckBox>("cbxDelProcessedOne2")->SetChecked(true);
    Mark();
    Run("actActivate");
    const std::vector<klx45r::CallRecord> sent = CallsOf("SetAccessConfig");
    ASSERT_EQ(sent.size(), 2u);
    // 5 seconds are sent as 50 tenths. The unary plus turns the field into a temporary integer, so
    // the check compares and prints a number and does not bind to the struct member.
    EXPECT_EQ(+Record(sent[0].buffer).WaitTag, 50);
    EXPECT_EQ(Record(sent[0].buffer).CarSensor, 1);
    EXPECT_EQ(Record(sent[1].buffer).DelProcessed, 1);
    EXPECT_EQ(CallsOf("SetDeviceMode").at(0).text, "SetDeviceMode 1 1 -> 0");
    EXPECT_EQ(CallsOf("GetAccessConfig").size(), 2u);
    EXPECT_EQ(klx45r::test::FindReader(1)->params.mode, 1);
    EXPECT_EQ(Label("lblReaderMode"), QStringLiteral("One Touch"));
}

TEST_F(ActivationTest, NoGateSendsTheRecordAsReadExceptItsTwoFlags) {
    Start();
    // Taken before the page is touched, this copy is the baseline: all bytes but the two flags
    // must come back as they were read.
    const TAccessConfig read = AccessConfig[0];
    Run("actNoGate");
    Find<TCheckBox>("cbxCheckOppositNoGate1")->SetChecked(true);
    Find<TCheckBox>("cbxUseButtonNoGate1")->SetChecked(true);
    Mark();
    Run("actActivate");
    const std::vector<klx45r::CallRecord> sent = CallsOf("SetAccessConfig");
    ASSERT_EQ(sent.size(), 2u);
    TAccessConfig expected = read;
    expected.CheckOpposit = 1;
    expected.UseButton = 1;
    std::vector<std::uint8_t> bytes(sizeof expected);
    std::memcpy(bytes.data(), &expected, sizeof expected);
    // Compares raw bytes and not fields, which also covers the reserved ones.
    EXPECT_EQ(sent[0].buffer, bytes);
    // Were these bytes all zero, the comparison above could not tell a preserved record from one
    // that was built anew.
    EXPECT_TRUE(std::any_of(read.Reserved, read.Reserved + 4, [](std::uint8_t b) { return b; }))
        << "the simulated reader should fill the last four bytes";
}

// The edits belong to channel 2, so the second record is examined. Both times are scaled by ten:
// 12 is sent as 120, and 511 as 5110, which needs more than one byte.
TEST_F(ActivationTest, ExtendedSendsEveryAccessField) {
    Start();
    Run("actExtended");
    Find<TCheckBox>("cbxCarSensorStd2")->SetChecked(false);
    Find<TCheckBox>("cbxLockWhileAccessStd2")->SetChecked(true);
    Find<TCheckBox>("cbxResetByDcStd2")->SetChecked(true);
    SetEdit("Edit13", QStringLiteral("12"));
    SetEdit("Edit16", QStringLiteral("511"));
    Mark();
    Run("actActivate");
    const std::vector<klx45r::CallRecord> sent = CallsOf("SetAccessConfig");
    ASSERT_EQ(sent.size(), 2u);
    const TAccessConfig r = Record(sent[1].buffer);
    EXPECT_EQ(r.CarSensor, 0);
    EXPECT_EQ(r.LockWhileAccess, 1);
    EXPECT_EQ(r.ResetByDc, 1);
    EXPECT_EQ(+r.CarWaitTime, 120);
    EXPECT_EQ(+r.AccDefaultTime, 5110);
    EXPECT_EQ(CallsOf("SetDeviceMode").at(0).text, "SetDeviceMode 1 4 -> 0");
    EXPECT_EQ(Label("lblReaderMode"), QStringLiteral("Standard"));
}

TEST_F(ActivationTest, FailuresOfTheAccessPagesDoNotStopTheReadBack) {
    Start();
    Run("actExtended");
    Mark();
    klx45r::test::InjectFault("SetChannelActivity", dsBadCrc, 1);
    klx45r::test::InjectFault("SetAccessConfig", dsBadCrc, 1);
    klx45r::test::InjectFault("GetAccessConfig", dsDataError, 0);
    MessageRecorder messages;
    Run("actActivate");
    // A failure ends only its own group of writes. The first channel call fails, so the second one
    // and the memory time and dumping calls are dropped. The failed access record likewise drops
    // the one for channel 2, but the mode is still set and the read-back runs until its own
    // failure.
    const std::vector<std::string> expected = {
        "SetChannelActivity", "SetAccessConfig", "SetDeviceMode", "GetDeviceMode",
        "GetVersion",         "ReadSerial",      "GetReaderAddr", "GetRfChannelsStat",
        "GetTagMemTime",      "GetTagMemTime",   "GetDumping",    "GetDumping",
        "GetAccessConfig"};
    EXPECT_EQ(Operations(), expected);
    EXPECT_EQ(Panel(2), QStringLiteral("Status: Bad CRC")); // the first failure, not the last
    EXPECT_EQ(messages.texts.size(), 1u);
}

TEST_F(ActivationTest, AnOutOfRangeOrEmptyEditSendsTheLastValidPosition) {
    Start();
    // Neither 600 nor an empty text moves the position, so both channels send the earlier 3
    // seconds as 30. The lines checked are the third and fourth, after the two channel activity
    // calls.
    SetEdit("edtMemTimeMon1", QStringLiteral("600"));
    SetEdit("edtMemTimeMon2", QString());
    Mark();
    Run("actActivate");
    EXPECT_EQ(Lines().at(2), "SetTagMemTime 1 1 30 -> 0");
    EXPECT_EQ(Lines().at(3), "SetTagMemTime 1 2 30 -> 0");
}

TEST_F(ActivationTest, PageEditsTakeDigitsAndControlKeysOnly) {
    Start();
    TEdit* edit = Find<TEdit>("Edit9");
    edit->clear();
    // Of the six keys only 1 and 2 are accepted, so the letter, the minus sign and both separators
    // leave no trace in the text.
    for (const QString& typed : {QStringLiteral("1"), QStringLiteral("a"), QStringLiteral("-"),
                                 QStringLiteral("."), QStringLiteral(","), QStringLiteral("2")}) {
        QKeyEvent press(QEvent::KeyPress, typed.at(0).unicode(), Qt::NoModifier, typed);
        QApplication::sendEvent(edit, &press);
    }
    EXPECT_EQ(edit->Text(), QStringLiteral("12"));
    QKeyEvent backspace(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier, QStringLiteral("\\b"));
    QApplication::sendEvent(edit, &backspace);
    EXPECT_EQ(edit->Text(), QStringLiteral("1"));
}

TEST_F(ActivationTest, ACommandArrivingDuringASequenceIsRefused) {
    Start();
    Mark();
    bool attempted = false;
    // The timer fires once events are processed inside the read-out, so the second command starts
    // in the middle of the first. Checking the flag afterwards proves that it really ran then.
    QTimer::singleShot(0, frmMain, [&] {
        attempted = true;
        Run("actActivate"); // arrives while the read-out shows a status
    });
    Run("actReadReader");
    EXPECT_TRUE(attempted);
    EXPECT_TRUE(Writes().empty());
    // All of these calls belong to the read-out, as the refused command adds none.
    EXPECT_EQ(Operations().size(), 11u);
    // The refusal lasts only as long as the sequence: the same command works once the read-out is
    // over.
    Run("actActivate");
    EXPECT_FALSE(Writes().empty());
}

TEST_F(ActivationTest, TheOptionsPageHidesActivateAndEnterDoesNothing) {
    Start();
    Run("actProgramOptions");
    EXPECT_FALSE(Find<TButton>("btnSave")->isVisible());
    Mark();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\\r"));
    QApplication::sendEvent(frmMain, &press);
    EXPECT_TRUE(Lines().empty());
    // Changing to a reader page must bring the button back.
    Run("actNoGate");
    EXPECT_TRUE(Find<TButton>("btnSave")->isVisible());
    EXPECT_EQ(Find<TPageControl>("pgcScreens")->ActivePageIndex(), 3);
}

// Values a reader may hold that the page fields cannot: above their range,
// below it, or with tenths of a second.
void HoldValuesTheFieldsCannot() {
    // Times are held in tenths of a second, so 65535 is shown as 6553.5, 6553 as 655.3 and 55 as
    // 5.5. The dumping value 300 is shown unscaled.
    klx45r::test::UpdateReader(1, [](klx45r::ReaderState& r) {
        r.params.channels[0].memTime = 65535;
        r.params.channels[1].dumping = 300;
        r.params.channels[0].access.CarWaitTime = 6553;
        r.params.channels[1].access.AccWaitTime = 0;
        r.params.channels[1].access.WaitTag = 55;
    });
}

// Each field shows what the reader holds, and Activate writes back what the
// user did not edit exactly as it was read.
TEST_F(ActivationTest, ReaderValuesTheFieldsCannotHoldAreShownAndWrittenBackUnchanged) {
    HoldValuesTheFieldsCannot();
    Start();
    EXPECT_EQ(Label("lblChMemTime1"), QStringLiteral("6553.5"));
    EXPECT_EQ(Label("lblChDumping2"), QStringLiteral("300"));
    // The memory time of channel 1 and the dumping of channel 2 appear on two pages each, so both
    // copies are checked.
    const std::pair<const char*, const char*> shown[] = {
        {"edtMemTimeMon1", "6553.5"}, {"edtDumpinMon2", "300"},
        {"Edit5", "6553.5"},          {"Edit8", "300"},
        {"Edit9", "655.3"},           {"Edit14", "0"},
        {"edtWaiTagOne2", "5.5"}};
    for (const auto& [edit, text] : shown)
        EXPECT_EQ(Find<TEdit>(edit)->Text(), QString::fromLatin1(text)) << edit;

    for (const char* page : {"actMonitoring", "actExtended", "actOneTouch"}) {
        SCOPED_TRACE(page);
        Run(page);
        Mark();
        QTest::keyClick(Find<TButton>("btnSave"), Qt::Key_Space);
        const std::vector<std::string> writes = Writes();
        // Guards the fixed positions used below: two channel activity calls come first, then two
        // memory times, then two dumping values.
        ASSERT_GE(writes.size(), 6u);
        EXPECT_EQ(writes[2], "SetTagMemTime 1 1 65535 -> 0");
        EXPECT_EQ(writes[5], "SetDumping 1 2 300 -> 0");
        const auto access = CallsOf("SetAccessConfig");
        // The monitoring page sends no access records, so the field checks apply to the other two
        // pages only.
        if (std::string(page) == "actMonitoring") {
            EXPECT_TRUE(access.empty());
            continue;
        }
        ASSERT_EQ(access.size(), 2u);
        EXPECT_EQ(+Record(access[0].buffer).CarWaitTime, 6553);
        EXPECT_EQ(+Record(access[1].buffer).AccWaitTime, 0);
        EXPECT_EQ(+Record(access[1].buffer).WaitTag, 55);
    }
}

// An edit replaces the value kept from the reader. Typing 7 sends 70 in place of 65535, and one
// step down from the shown 300 sends 30 and not 299.
TEST_F(ActivationTest, AFieldTheUserEditedWritesWhatItShows) {
    HoldValuesTheFieldsCannot();
    Start();
    Run("actExtended");
    TEdit* memTime = Find<TEdit>("Edit5");
    memTime->setFocus();
    memTime->selectAll();
    QTest::keyClicks(memTime, QStringLiteral("7"));
    Find<TUpDown>("udDumpingStd2")->findChildren<QToolButton*>().at(1)->click(); // down
    Mark();
    QTest::keyClick(Find<TButton>("btnSave"), Qt::Key_Space);
    const std::vector<std::string> writes = Writes();
    ASSERT_GE(writes.size(), 6u);
    EXPECT_EQ(writes[2], "SetTagMemTime 1 1 70 -> 0");
    EXPECT_EQ(writes[5], "SetDumping 1 2 30 -> 0");
}

} // namespace
