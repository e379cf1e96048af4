/*
 * Drives the radio test window with simulated keys and mouse clicks and follows two tag codes from
 * the edits through the start call to the counts shown after the stop. WhileShown runs a test's
 * steps inside the modal window and then presses "Close", so those steps must leave that button
 * enabled. The window moves between idle and running, and Enabled is compared with the `idle` and
 * `running` patterns to tell which. Reader time comes from AdvanceClock where a count matters,
 * which makes the counts exact. The tag texts outlive the window in AppSettings.
 */
#include "RadioTest.h"
#include "LiveWindowFixture.h"
#include "MessageRecorder.h"

#include <QRadioButton>

namespace {

class RadioTestTest : public LiveWindowFixture {
protected:
    TEdit* Etalon() const { return In<TEdit>(frmRadioTest, "edtEtalonTag"); }
    TEdit* TestTag() const { return In<TEdit>(frmRadioTest, "edtTestTag"); }
    TButton* Button(const char* name) const { return In<TButton>(frmRadioTest, name); }
    QString Label(const char* name) const { return In<TLabel>(frmRadioTest, name)->Caption(); }
    QString Panel(int i) const {
        return In<TStatusBar>(frmRadioTest, "sbrStatus")->Panel(i)->Text();
    }
    // Takes channel numbers from 1 and relies on the group's buttons being found in channel order.
    void ChooseChannel(int channel) {
        auto* group = In<TRadioGroup>(frmRadioTest, "rgrChannelNumber");
        QTest::mouseClick(group->findChildren<QRadioButton*>().at(channel - 1), Qt::LeftButton);
    }
    void Click(const char* name) { QTest::mouseClick(Button(name), Qt::LeftButton); }
    // Sends real key events, first to clear the edit and then to fill it, so the text passes the
    // window's key handling character by character. Setting the text directly would skip the
    // filter under test.
    static void Type(TEdit* edit, const QString& keys) {
        edit->setFocus();
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, keys);
    }

    // Shows the window modally, runs `inside` and closes it with "Close".
    void WhileShown(const std::function<void()>& inside) {
        // Arranged before Run, which does not return until the modal window has closed. With a
        // test still running "Close" is disabled, so `inside` has to end after a stop, or before
        // any start.
        WhenModal(frmRadioTest, [this, inside] {
            inside();
            Click("btnClose");
        });
        Run("actRadioTest");
        EXPECT_FALSE(frmRadioTest->isVisible());
    }

    // Which of the window's controls are enabled, in reading order.
    std::vector<bool> Enabled() const {
        std::vector<bool> on;
        for (const char* name : {"edtEtalonTag", "edtTestTag", "rgrChannelNumber", "btnStartTest",
                                 "btnStopTest", "btnClose"})
            on.push_back(In<QWidget>(frmRadioTest, name)->isEnabled());
        return on;
    }
    // The values follow the order of names in Enabled: both edits, the channel group, Start, Stop,
    // Close. Idle is the state after a finished or failed test, with just Stop disabled; a window
    // not yet used has all six enabled.
    const std::vector<bool> idle{true, true, true, true, false, true};
    const std::vector<bool> running{false, false, false, false, true, false};
};

struct KeysRow {
    const char* name;
    const char* typed;
    const char* text;
};

// The blank comes with the digit that begins a new pair, not after a finished one: "abc" passes
// through "A" and "AB" to "AB C". Two backspaces therefore lead back to "AB", and a following "d"
// gives "AB D". Both edits must behave alike.
class TagKeyFilter : public RadioTestTest, public testing::WithParamInterface<KeysRow> {};

TEST_P(TagKeyFilter, TakesHexDigitsInPairs) {
    WhileShown([this] {
        for (TEdit* edit : {Etalon(), TestTag()}) {
            Type(edit, QString::fromUtf8(GetParam().typed));
            EXPECT_EQ(edit->Text(), QString::fromUtf8(GetParam().text))
                << edit->objectName().toStdString();
        }
    });
}

INSTANTIATE_TEST_SUITE_P(
    Typing, TagKeyFilter,
    testing::Values(
        KeysRow{"LowerCase", "abcd", "AB CD"}, KeysRow{"EightDigits", "0011AABB", "00 11 AA BB"},
        KeysRow{"NinthDigitAddsOnlyTheBlank", "0011AABB9", "00 11 AA BB "},
        KeysRow{"OthersRefused", "g 1x-Z.f", "1F"}, KeysRow{"Backspace", "abc\b\b", "AB"},
        KeysRow{"BackspaceOverTheBlank", "abc\b\bd", "AB D"}, KeysRow{"SingleDigit", "7", "7"}),
    [](const testing::TestParamInfo<KeysRow>& info) { return std::string(info.param.name); });

TEST_F(RadioTestTest, StartSendsTheChannelAndBothCodesAndStopShowsTheCounts) {
    WhileShown([this] {
        Type(Etalon(), QStringLiteral("00112233"));
        Type(TestTag(), QStringLiteral("abcdef01"));
        ChooseChannel(2);
        Mark();
        Click("btnStartTest");
        // The line gives reader 1, channel 2 and both codes in decimal: 0x00112233 is 1122867 and
        // 0xABCDEF01 is 2882400001. The blanks put in while typing take no part in the value.
        EXPECT_EQ(Lines(), std::vector<std::string>{"StartRadioTest 1 2 1122867 2882400001 -> 0"});
        EXPECT_EQ(frmRadioTest->etag, 0x00112233u);
        EXPECT_EQ(frmRadioTest->ttag, 0xABCDEF01u);
        EXPECT_EQ(Enabled(), running);
        EXPECT_EQ(Label("lblEtalonCount"), QStringLiteral("---"));
        EXPECT_EQ(Label("lblTestCount"), QStringLiteral("---"));
        EXPECT_EQ(Panel(0), QStringLiteral("TEST IN PROGRESS..."));
        EXPECT_EQ(Panel(1), QStringLiteral("Status: OK"));

        // The simulated reader hears the etalon ten times a second, the test tag nine.
        klx45r::test::AdvanceClock(10'000);
        Mark();
        Click("btnStopTest");
        EXPECT_EQ(Operations(), std::vector<std::string>{"StopRadioTest"});
        EXPECT_EQ(Lines().front().rfind("StopRadioTest 1 2 ", 0), 0u) << Lines().front();
        EXPECT_EQ(Label("lblEtalonCount"), QStringLiteral("100"));
        EXPECT_EQ(Label("lblTestCount"), QStringLiteral("90"));
        EXPECT_EQ(Panel(0), QStringLiteral("Test not start"));
        EXPECT_EQ(Enabled(), idle);
        EXPECT_EQ(frmRadioTest->res, dsOK);
    });
}

TEST_F(RadioTestTest, CountsWithoutLeadingZerosAndAnEmptyTagIsCodeZero) {
    WhileShown([this] {
        Type(Etalon(), QStringLiteral("00000001"));
        Type(TestTag(), QString());
        Click("btnStartTest");
        EXPECT_EQ(frmRadioTest->ttag, 0u);
        // 1.7 seconds at ten a second make 17. The test tag, sent as code 0, is expected to count
        // nothing at all.
        klx45r::test::AdvanceClock(1'700);
        Click("btnStopTest");
        EXPECT_EQ(Label("lblEtalonCount"), QStringLiteral("17"));
        EXPECT_EQ(Label("lblTestCount"), QStringLiteral("0"));
    });
    // No Mark is set in this test, so the start being the first line also shows that opening the
    // window makes no library call. Channel 1 is sent because none was chosen.
    EXPECT_EQ(Lines().front(), "StartRadioTest 1 1 1 0 -> 0");
}

TEST_F(RadioTestTest, AFailedStartReturnsToIdleAndSaysSo) {
    // The count of 1 limits the fault to this start. The message box appears during the click, so
    // the recorder has to exist before the window is shown.
    klx45r::test::InjectFault("StartRadioTest", dsTimeout, 1);
    MessageRecorder messages;
    WhileShown([this] {
        Click("btnStartTest");
        EXPECT_EQ(Enabled(), idle);
        EXPECT_EQ(Label("lblEtalonCount"), QStringLiteral("---"));
        EXPECT_EQ(Panel(1), QStringLiteral("Status: Timeout"));
        EXPECT_EQ(frmRadioTest->res, dsTimeout);
        // The tags and the channel can be changed at once.
        Type(Etalon(), QStringLiteral("12"));
        EXPECT_EQ(Etalon()->Text(), QStringLiteral("12"));
    });
    EXPECT_EQ(messages.texts, std::vector<QString>{QStringLiteral(
                                  "Error start radiotest - check reader connection")});
}

// The reader may still be testing after a failed stop: the window stays
// running so that the user can stop again, says so, and lets the user leave.
TEST_F(RadioTestTest, AFailedStopKeepsTheTestRunningAndSaysSo) {
    WriteFault("StopRadioTest", dsBadCrc, "once");
    Reconnect();
    MessageRecorder messages;
    WhileShown([this, &messages] {
        Click("btnStartTest");
        Click("btnStopTest");
        EXPECT_EQ(Label("lblEtalonCount"), QStringLiteral("---"));
        EXPECT_EQ(Label("lblTestCount"), QStringLiteral("---"));
        EXPECT_EQ(Panel(0), QStringLiteral("TEST IN PROGRESS..."));
        EXPECT_EQ(Panel(1), QStringLiteral("Status: Bad CRC"));
        // Differs from `running` in the last value alone: "Close" is enabled, while the edits, the
        // channel and Start stay locked. The counts stay at dashes because the stop brought none.
        EXPECT_EQ(Enabled(), (std::vector<bool>{false, false, false, false, true, true}));
        EXPECT_EQ(messages.texts,
                  std::vector<QString>{QStringLiteral(
                      "Error stop radiotest - the reader may still be testing. Check the reader "
                      "connection and stop the test again.")});
        Click("btnStopTest"); // answered this time
        EXPECT_EQ(Panel(1), QStringLiteral("Status: OK"));
        // Compared with the window's own field and not with a number, as this test does not set
        // how much reader time passes between start and stop.
        EXPECT_EQ(Label("lblEtalonCount"), QString::number(frmRadioTest->etagcnt));
        EXPECT_EQ(Enabled(), idle);
    });
    EXPECT_EQ(Operations(),
              (std::vector<std::string>{"StartRadioTest", "StopRadioTest", "StopRadioTest"}));
}

TEST_F(RadioTestTest, BeforeAnyStartEverythingIsEnabledAndStopSendsAStop) {
    WhileShown([this] {
        EXPECT_EQ(Enabled(), std::vector<bool>(6, true));
        // The channel is chosen after the window opens and no start precedes the stop, so the 2 in
        // the call comes from the group as it stands at the click.
        ChooseChannel(2);
        Mark();
        Click("btnStopTest");
        EXPECT_EQ(Lines().front().rfind("StopRadioTest 1 2 ", 0), 0u);
        EXPECT_EQ(Enabled(), idle);
    });
}

// While the reader runs the test the window stays open: no Close, no Esc,
// no closing from outside.
TEST_F(RadioTestTest, ARunningTestKeepsTheWindowOpenUntilStopped) {
    // Uses WhenModal directly because the window is to be left with Escape and not with the
    // "Close" that WhileShown presses.
    WhenModal(frmRadioTest, [this] {
        Click("btnStartTest");
        PressEscape(frmRadioTest);
        Click("btnClose");
        frmRadioTest->close();
        EXPECT_TRUE(frmRadioTest->isVisible());
        // Being visible is not enough: a modal result left behind by one of the three attempts
        // would mean that the window had been asked to end. Escape works again once the stop has
        // brought the window back to idle.
        EXPECT_EQ(frmRadioTest->ModalResult(), mrNone);
        Click("btnStopTest");
        PressEscape(frmRadioTest);
    });
    Run("actRadioTest");
    EXPECT_FALSE(frmRadioTest->isVisible());
}

TEST_F(RadioTestTest, TagTextsAreKeptAsTypedAndSavedUnderTheirOwnKeys) {
    EXPECT_EQ(AppSettings.EtalonTag, QStringLiteral("00 11 22 33"));
    WhileShown([this] {
        EXPECT_EQ(Etalon()->Text(), QStringLiteral("00 11 22 33"));
        EXPECT_EQ(TestTag()->Text(), QStringLiteral("00 11 22 33"));
        // Neither text is a full code. They are kept with their blanks, "AB C" and "12 34 56 7",
        // without padding, and no test has to be started for them to be stored.
        Type(Etalon(), QStringLiteral("abc"));
        Type(TestTag(), QStringLiteral("1234567"));
    });
    EXPECT_EQ(AppSettings.EtalonTag, QStringLiteral("AB C"));
    EXPECT_EQ(AppSettings.TestTag, QStringLiteral("12 34 56 7"));
    WhileShown([this] {
        EXPECT_EQ(Etalon()->Text(), QStringLiteral("AB C"));
        EXPECT_EQ(TestTag()->Text(), QStringLiteral("12 34 56 7"));
    });
    SaveSettings(SettingsFile());
    const QByteArray saved = ReadFile(SettingsFile());
    EXPECT_TRUE(saved.contains("ETALON_TAG=AB C")) << saved.toStdString();
    EXPECT_TRUE(saved.contains("TEST_TAG=12 34 56 7")) << saved.toStdString();
}

// The edits' length binds typing only: a longer stored text is shown, sent and
// kept whole, as the next save writes it.
TEST_F(RadioTestTest, AStoredTagLongerThanTheEditIsShownSentAndKeptWhole) {
    WriteSettings("[TAGS_FOR_TEST]\nETALON_TAG=00 11 22 33 44\n");
    LoadSettings(SettingsFile());
    WhileShown([this] {
        EXPECT_EQ(Etalon()->Text(), QStringLiteral("00 11 22 33 44"));
        Click("btnStartTest");
        // Five pairs are sent as one 32-bit code: the leading 00 adds nothing, so 00 11 22 33 44
        // is 0x11223344.
        EXPECT_EQ(frmRadioTest->etag, 0x11223344u);
        Click("btnStopTest");
        Type(TestTag(), QStringLiteral("0011223344"));
        // Typing the same ten digits stops at twelve characters: the ninth digit brings its blank,
        // and then neither it nor the tenth finds room.
        EXPECT_EQ(TestTag()->Text(), QStringLiteral("00 11 22 33 "));
    });
    EXPECT_EQ(AppSettings.EtalonTag, QStringLiteral("00 11 22 33 44"));
    SaveSettings(SettingsFile());
    EXPECT_TRUE(ReadFile(SettingsFile()).contains("ETALON_TAG=00 11 22 33 44"));
}

TEST_F(RadioTestTest, InputsAreNamedByTheirLabelsAndTabFollowsReadingOrder) {
    WhileShown([this] {
        EXPECT_EQ(AccessibleName(Etalon()), QStringLiteral("Etalon tag"));
        EXPECT_EQ(AccessibleName(TestTag()), QStringLiteral("Test tag"));
        for (const char* name : {"btnStartTest", "btnStopTest", "btnClose"})
            EXPECT_EQ(AccessibleName(Button(name)), Button(name)->Caption()) << name;
        EXPECT_TRUE(Button("btnClose")->Cancel());

        // The stops Tab makes: the focus chain's widgets that take Tab focus.
        std::vector<QWidget*> order;
        // Walks Qt's circular focus chain until six stops are found. A radio group counts once, by
        // its checked button, since Tab enters it there. No test has been started, so Stop is
        // still enabled and belongs to the six; with fewer stops the walk would come round to the
        // first edit again and the comparisons below would fail.
        for (QWidget* w = Etalon(); order.size() < 6; w = w->nextInFocusChain()) {
            const bool takesTab = (w->focusPolicy() & Qt::TabFocus) != 0 && w->isEnabled() &&
                                  w->isVisibleTo(frmRadioTest) && w->window() == frmRadioTest;
            const auto* radio = qobject_cast<QRadioButton*>(w);
            if (takesTab && (radio == nullptr || radio->isChecked()))
                order.push_back(w);
        }
        EXPECT_EQ(order[0], Etalon());
        EXPECT_EQ(order[1], TestTag());
        EXPECT_EQ(order[2]->parentWidget(), In<QWidget>(frmRadioTest, "rgrChannelNumber"));
        EXPECT_EQ(order[3], Button("btnStartTest"));
        EXPECT_EQ(order[4], Button("btnStopTest"));
        EXPECT_EQ(order[5], Button("btnClose"));
    });
}

} // namespace
