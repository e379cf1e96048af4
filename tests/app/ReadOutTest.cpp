/*
 * Checks the read-out that fills the main window from the simulated reader, at start-up and again
 * through actReadReader. A test changes the reader's state, lets the program read it, then
 * compares labels and page controls with that state, or the recorded calls with the expected
 * sequence. The reader must be changed before the read-out that is to show it. Mark separates the
 * calls of a second read-out from those made at start-up.
 */
#include "MainWindowFixture.h"
#include "RUtils.h"

#include <QTest>

namespace {

using ReadOutTest = MainWindowFixture;

// The calls of a read-out without failures, in order, up to the access settings. GetTagMemTime and
// GetDumping stand twice, once per channel; two GetAccessConfig calls follow and are added by the
// tests.
const std::vector<std::string> kReadOut = {"GetDeviceMode", "GetVersion",        "ReadSerial",
                                           "GetReaderAddr", "GetRfChannelsStat", "GetTagMemTime",
                                           "GetTagMemTime", "GetDumping",        "GetDumping"};

// Takes the first list by value, so appending to it leaves kReadOut as it is.
std::vector<std::string> Concat(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_F(ReadOutTest, TheLeftPanelShowsWhatTheReaderHolds) {
    Start();
    // A copy of the simulated reader's state. The serial number is compared with this state
    // instead of a fixed text.
    const klx45r::ReaderState reader = *klx45r::test::FindReader(1);
    EXPECT_EQ(Label("lblReaderMode"), QStringLiteral("Monitoring"));
    EXPECT_EQ(Label("lblReaderVersion"), QStringLiteral("1.12"));
    EXPECT_EQ(Label("lblReaderSerial"), SerialToText(reader.serial.data()));
    EXPECT_EQ(Label("lblReaderIp"), QStringLiteral("192.168.0.198"));
    EXPECT_EQ(Label("lblHostIp"), QStringLiteral("192.168.0.72"));
    EXPECT_EQ(Label("lblReaderRs485"), QStringLiteral("1"));
    EXPECT_EQ(Label("lblChActive1"), QStringLiteral("Yes"));
    EXPECT_EQ(Label("lblChMemTime2"), QStringLiteral("3"));
    EXPECT_EQ(Label("lblChDumping1"), QStringLiteral("0"));
}

TEST_F(ReadOutTest, AValueIsSelectedWithTheMouseForCopying) {
    Start();
    auto* serial = Find<TLabel>("lblReaderSerial");
    // The drag runs at half height from one pixel inside the left edge to one pixel inside the
    // right edge, so it passes over the whole text.
    const QPoint left(1, serial->height() / 2);
    QTest::mouseMove(serial, left);
    QTest::mousePress(serial, Qt::LeftButton, Qt::NoModifier, left);
    QTest::mouseMove(serial, QPoint(serial->width() - 1, left.y()));
    QTest::mouseRelease(serial, Qt::LeftButton, Qt::NoModifier,
                        QPoint(serial->width() - 1, left.y()));
    EXPECT_EQ(serial->selectedText(), serial->text());
}

TEST_F(ReadOutTest, ValuesAreShownAsTheyAreMeant) {
    // Times are held in tenths of a second: 35 is shown as 3.5 and 9 as 0.9. Any non-zero active
    // value counts as active, hence the 2.
    klx45r::test::UpdateReader(1, [](klx45r::ReaderState& r) {
        r.params.mode = 3;
        r.params.channels[0].active = 2;
        r.params.channels[0].memTime = 35;
        r.params.channels[1].active = 0;
        r.params.channels[1].memTime = 9;
        r.params.channels[1].dumping = 31;
    });
    Start();
    EXPECT_EQ(Label("lblReaderMode"), QStringLiteral("No Gate"));
    EXPECT_EQ(Label("lblChActive1"), QStringLiteral("Yes"));
    EXPECT_EQ(Label("lblChMemTime1"), QStringLiteral("3.5")); // the tenths as the reader holds
    EXPECT_EQ(Label("lblChActive2"), QStringLiteral("No"));
    EXPECT_EQ(Label("lblChMemTime2"), QStringLiteral("0.9"));
    EXPECT_EQ(Label("lblChDumping2"), QStringLiteral("31"));
    // One channel value feeds several pages, so the checks pick a different page each time.
    EXPECT_TRUE(Find<TCheckBox>("cbxChanActiveStd1")->Checked());
    EXPECT_FALSE(Find<TCheckBox>("cbxChanActiveMon2")->Checked());
    // The field holds whole seconds: 35 tenths become 3, while the label keeps the fraction.
    EXPECT_EQ(Find<TUpDown>("udMemTimeFly1")->Position(), 3);
    EXPECT_EQ(Find<TUpDown>("udDumpingNoGt2")->Position(), 31);

    // A mode number without a name leaves the label empty; neither the old name nor "--" stays.
    klx45r::test::UpdateReader(1, [](klx45r::ReaderState& r) { r.params.mode = 5; });
    Run("actReadReader");
    EXPECT_EQ(Label("lblReaderMode"), QString());
}

TEST_F(ReadOutTest, AFailingCallEndsTheReadOutAndIsShownThoughTheAccessIsStillRead) {
    for (size_t failing = 0; failing < kReadOut.size(); ++failing) {
        // Skips the second GetTagMemTime and GetDumping, at indexes 6 and 8, which leaves seven
        // rounds.
        const auto first = std::find(kReadOut.begin(), kReadOut.end(), kReadOut[failing]);
        if (first != kReadOut.begin() + static_cast<long>(failing))
            continue; // a fault hits the first call of its operation
        SCOPED_TRACE(kReadOut[failing]);
        // The windows start with mode 0 and the reader then changes to 4, so "Standard" can only
        // come from the read-out under test.
        klx45r::test::UpdateReader(1, [](klx45r::ReaderState& r) { r.params.mode = 0; });
        Start();
        klx45r::test::UpdateReader(1, [](klx45r::ReaderState& r) { r.params.mode = 4; });
        Mark();
        klx45r::test::InjectFault(kReadOut[failing], dsBadCrc, 1);
        Run("actReadReader");
        // The failing call is itself recorded, hence the + 1. With failing at 2 the list is
        // GetDeviceMode, GetVersion, ReadSerial, then the two access reads.
        std::vector<std::string> expected(kReadOut.begin(),
                                          kReadOut.begin() + static_cast<long>(failing) + 1);
        EXPECT_EQ(Operations(), Concat(expected, {"GetAccessConfig", "GetAccessConfig"}));
        // The mode is shown once read; the read-out ends with its failure.
        EXPECT_EQ(Label("lblReaderMode"),
                  failing == 0 ? QStringLiteral("--") : QStringLiteral("Standard"));
        // The access reads after the failure succeed, yet the status keeps the failure.
        EXPECT_EQ(Panel(2), QStringLiteral("Status: Bad CRC"));
        // The next round calls Start again, so the fault and the windows of this one have to go
        // first.
        klx45r::test::ClearFaults();
        DestroyProgramWindows();
    }
}

TEST_F(ReadOutTest, ASecondChannelFailureIsShownAndTheFirstFailureSkipsIt) {
    Start();
    Mark();
    klx45r::test::InjectFault("GetAccessConfig", dsTimeout, 1);
    Run("actReadReader");
    // A single GetAccessConfig: once the first channel fails, the second is not asked for.
    EXPECT_EQ(Operations(), Concat(kReadOut, {"GetAccessConfig"}));
    EXPECT_EQ(Panel(2), QStringLiteral("Status: Timeout"));
}

TEST_F(ReadOutTest, TheAddressTheReaderReportsIsUsedFromThenOn) {
    klx45r::test::UpdateReader(1, [](klx45r::ReaderState& r) { r.address = 7; });
    Start();
    std::vector<std::string> lines = Lines();
    const auto addr = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("GetReaderAddr", 0) == 0;
    });
    ASSERT_NE(addr, lines.end());
    // The trace gives the operation, its values and, after the arrow, the status: address 7 was
    // reported with status 0.
    EXPECT_EQ(*addr, "GetReaderAddr 7 -> 0");
    // "ReadSerial 1 " is 13 characters long. Putting it before the rest of the line checks the old
    // address without fixing the serial number.
    EXPECT_EQ(*std::prev(addr), std::string("ReadSerial 1 ") + std::prev(addr)->substr(13));
    // rfind from position 0 that answers 0 means "starts with". Calls after the report go to
    // address 7.
    EXPECT_EQ(std::next(addr)->rfind("GetRfChannelsStat 7 ", 0), 0u);
    EXPECT_EQ(lines.back().rfind("GetAccessConfig 7 2 ", 0), 0u);
    EXPECT_EQ(Label("lblReaderRs485"), QStringLiteral("7"));
    EXPECT_EQ(Panel(1), QStringLiteral("Address: 192.168.0.198"));
    // Closing the window writes the settings file, which must hold the reported address for the
    // next start.
    frmMain->close();
    EXPECT_TRUE(ReadFile(SettingsFile()).contains("RS485_ADDR=7"));
}

TEST_F(ReadOutTest, AccessSettingsFillTheirPages) {
    // Only the second channel is changed, so the last check can show that its values do not reach
    // the first channel's controls.
    klx45r::test::UpdateReader(1, [](klx45r::ReaderState& r) {
        TAccessConfig& a = r.params.channels[1].access;
        a.CheckOpposit = 1;
        a.CarSensor = 0;
        a.GateSensInv = 9; // any non-zero byte is set
        a.UseButton = 1;
        // Both times are in tenths: 75 becomes 7 as the fraction is dropped, and 5110 becomes 511,
        // the top of the field's range.
        a.WaitTag = 75;
        a.AccDefaultTime = 5110;
    });
    Start();
    EXPECT_TRUE(Find<TCheckBox>("cbxCheckOppositOne2")->Checked());
    EXPECT_TRUE(Find<TCheckBox>("cbxCheckOppositNoGate2")->Checked());
    EXPECT_TRUE(Find<TCheckBox>("cbxUseButtonStd2")->Checked());
    EXPECT_FALSE(Find<TCheckBox>("cbxCarSensorStd2")->Checked());
    EXPECT_TRUE(Find<TCheckBox>("cbxGateSensInvStd2")->Checked());
    EXPECT_EQ(Find<TUpDown>("udWaitTagOne2")->Position(), 7);
    EXPECT_EQ(Find<TUpDown>("udAccDefaultTimeStd2")->Position(), 511);
    EXPECT_FALSE(Find<TCheckBox>("cbxCheckOppositOne1")->Checked());
}

} // namespace
