/*
 * Works the relay setup window against the simulated reader and compares two records of each
 * action: what the controls and status texts show, and the log of reader calls with their
 * arguments and results. The window is modal, so whatever needs it on screen runs in the callback
 * given to Open, while the log is mostly checked after Open returns. Mark moves the start of the
 * log, which is why it comes right before the action under test. Times are tenths of a second in
 * the reader and whole seconds in the edits. The parameterized suites cover reading, sending,
 * failures and translated status texts.
 */
#include "LanguageFile.h"
#include "LcsSource.h"
#include "MessageRecorder.h"
#include "RelaysFixture.h"
#include "SetRelays.h"

#include <QFile>
#include <QLabel>

namespace {

class RelaysTest : public RelaysFixture {
protected:
    void SetUp() override {
        RelaysFixture::SetUp();
        Start();
        // SetRelays and Relays look the reader up under address 1, and the expected log lines
        // carry that address, so with another one the later checks would mean nothing.
        ASSERT_EQ(AppSettings.Rs485Addr, 1); // the read-out took the reader's address
        // The calls of the start-up read-out must not count, since tests compare the whole log
        // from here on.
        Mark();
    }

    // Sets what the simulated reader holds, without a call that would appear in the log. active12
    // is what cbxLockRelayActive shows, active34 what cbxAuxRelayActive shows, and the times are
    // tenths of a second.
    void SetRelays(std::uint16_t active12, std::uint16_t active34, std::uint16_t time1,
                   std::uint16_t time2) {
        // The assertion returns from this helper only: a failed update is recorded, but the
        // calling test runs on.
        ASSERT_TRUE(klx45r::test::UpdateReader(1, [=](klx45r::ReaderState& r) {
            r.params.relays = {active12, active34, time1, time2};
        }));
    }
    // Lets a test check what the reader stored, apart from what the log says was sent.
    klx45r::RelayState Relays() const { return klx45r::test::FindReader(1)->params.relays; }

    // Declaring Open here hides the three-argument Open of the base class, so the call below has
    // to be qualified.
    void Open(std::function<void()> inside = {}) {
        RelaysFixture::Open(frmRelays, "actSetRelayParams", std::move(inside));
    }

    // Any number other than 1 gives the edit of relay 2.
    TEdit* Edit(int relay) const {
        return In<TEdit>(frmRelays, relay == 1 ? "edtLock1Time" : "edtLock2Time");
    }
    TCheckBox* LockActive() const { return In<TCheckBox>(frmRelays, "cbxLockRelayActive"); }
    TCheckBox* AuxActive() const { return In<TCheckBox>(frmRelays, "cbxAuxRelayActive"); }
    TButton* Button(const char* name) const { return In<TButton>(frmRelays, name); }
    // Reads the status bar of the relay window itself, so call it while a test cares about that
    // window; Panel(2) in these tests carries the result of the last reader call. A missing bar
    // gives a text of its own, because an empty string would satisfy the rows that expect an empty
    // status.
    QString Status() const {
        const auto* bar = frmRelays->findChild<TStatusBar*>(QStringLiteral("sbrStatus"));
        return bar != nullptr ? bar->Panel(0)->Text() : QStringLiteral("<no status bar>");
    }
};

// Seconds are cut, not rounded up: 35 tenths show as 3 and 120 as 12.
TEST_F(RelaysTest, OpeningReadsTheReaderOnceAndShowsWholeSeconds) {
    SetRelays(0, 1, 35, 120);
    Open([this] {
        EXPECT_TRUE(AuxActive()->Checked());
        EXPECT_FALSE(LockActive()->Checked());
        EXPECT_EQ(Edit(1)->Text(), QStringLiteral("3"));
        EXPECT_EQ(Edit(2)->Text(), QStringLiteral("12"));
    });
    // After the address the log gives active34 before active12, so SetRelays(0, 1, 35, 120)
    // appears as 1 0 35 120. SetRelayActivity lines have the lock relays first.
    EXPECT_EQ(Lines(), std::vector<std::string>{"GetRelayParams 1 1 0 35 120 -> 0"});
    EXPECT_EQ(Panel(2), QStringLiteral("Status: OK"));
}

// The reader's values change while the window is already open, so the new texts can only come from
// the Read button: 70 tenths give 7 and 5110 give 511.
TEST_F(RelaysTest, ReadButtonReadsAgain) {
    Open([this] {
        SetRelays(1, 1, 70, 5110);
        Button("btnRead")->click();
        EXPECT_TRUE(LockActive()->Checked());
        EXPECT_TRUE(AuxActive()->Checked());
        EXPECT_EQ(Edit(1)->Text(), QStringLiteral("7"));
        EXPECT_EQ(Edit(2)->Text(), QStringLiteral("511"));
    });
    // One read belongs to the opening, the other to the button.
    EXPECT_EQ(Operations(), (std::vector<std::string>{"GetRelayParams", "GetRelayParams"}));
}

// The first opening fills the controls with known values. The second one fails to read and must
// leave them as they were.
TEST_F(RelaysTest, AFailedReadKeepsWhatTheControlsShowed) {
    SetRelays(0, 1, 35, 120);
    Open();
    // Each value differs from the one shown before, so a control that took any of them would be
    // noticed.
    SetRelays(1, 0, 90, 90);
    klx45r::test::InjectFault("GetRelayParams", dsTimeout, 1);
    // Drops the successful read of the first opening, leaving only the failing one in the log.
    Mark();
    MessageRecorder messages;
    Open([this] {
        EXPECT_FALSE(LockActive()->Checked());
        EXPECT_TRUE(AuxActive()->Checked());
        EXPECT_EQ(Edit(1)->Text(), QStringLiteral("3"));
        EXPECT_EQ(Edit(2)->Text(), QStringLiteral("12"));
    });
    // A failed read is logged with the address and the result alone, as there are no values to
    // list.
    EXPECT_EQ(Lines(), std::vector<std::string>{"GetRelayParams 1 -> 4"});
    EXPECT_EQ(Panel(2), QStringLiteral("Status: Timeout"));
}

// Times the reader holds and what the window shows of them: the fields show
// the nearest time they can, and the status says what the reader holds.
struct ReadTimesRow {
    // Becomes part of the test's name, so it may hold only letters, digits and underscores and
    // must differ from row to row.
    const char* name;
    std::uint16_t time1, time2; // tenths
    // Expected texts of the two edits, always within 1 to 511.
    const char* shown1;
    const char* shown2;
    // Empty when both times lie within the range.
    const char* status;
};

// GoogleTest finds this overload through the type's namespace and uses it in its messages; without
// it the row would be printed as raw bytes.
void PrintTo(const ReadTimesRow& row, std::ostream* os) {
    *os << row.name;
}

class RelaysReadTimesTest : public RelaysTest, public testing::WithParamInterface<ReadTimesRow> {};

TEST_P(RelaysReadTimesTest, ATimeTheFieldsCannotShowIsToldInTheStatus) {
    const ReadTimesRow& row = GetParam();
    SetRelays(0, 0, row.time1, row.time2);
    Open([this, &row] {
        EXPECT_EQ(Edit(1)->Text(), QString::fromLatin1(row.shown1));
        EXPECT_EQ(Edit(2)->Text(), QString::fromLatin1(row.shown2));
        EXPECT_EQ(Status(), QString::fromLatin1(row.status));
        // Times within the range, read into the same open window, must clear the status, so an old
        // warning does not stay beside good values.
        SetRelays(0, 0, 30, 40);
        Button("btnRead")->click();
        EXPECT_EQ(Status(), QString());
    });
}

// The limits apply to whole seconds after cutting. 5 tenths are 0.5 s, shown as 1 and reported;
// 6000 are 600 s, shown as 511 and reported. 35 and 5119 tenths lose their fraction (3 and 511)
// without a report, because the time itself is in range.
INSTANTIATE_TEST_SUITE_P(
    Reads, RelaysReadTimesTest,
    testing::Values(ReadTimesRow{"HalfASecond", 5, 35, "1", "3",
                                 "Relay time on the reader outside 1..511 s: relay 1 = 0.5 s"},
                    ReadTimesRow{"AboveTheRange", 35, 6000, "3", "511",
                                 "Relay time on the reader outside 1..511 s: relay 2 = 600 s"},
                    ReadTimesRow{
                        "Both", 0, 65535, "1", "511",
                        "Relay time on the reader outside 1..511 s: relay 1 = 0 s, relay 2 = "
                        "6553.5 s"},
                    ReadTimesRow{"TenthsWithinTheRange", 10, 5119, "1", "511", ""}),
    [](const testing::TestParamInfo<ReadTimesRow>& info) { return std::string(info.param.name); });

// What the user enters, a fault the reader answers with, and the calls "Set..." makes.
struct SendCase {
    const char* name;
    const char* time1;
    const char* time2;
    // Whether to click the box. The test starts with both boxes cleared, so true means ticked when
    // sending.
    bool lock;
    bool aux;
    const char* faultOperation; // nullptr: none
    // The log expected from the press of Return on. After a failure it ends with the failing call.
    std::vector<std::string> lines;
    const char* status;
};

void PrintTo(const SendCase& c, std::ostream* os) {
    *os << c.name;
}

class RelaysSendTest : public RelaysTest, public testing::WithParamInterface<SendCase> {};

// The order is relay 1 time, relay 2 time, activity, and each call is made only if the one before
// it succeeded.
TEST_P(RelaysSendTest, SendsTenthsThenActivityStoppingAtTheFirstFailure) {
    const SendCase& c = GetParam();
    // Both relays start inactive, so that a single click ticks a box.
    SetRelays(0, 0, 30, 30);
    MessageRecorder messages;
    Open([this, &c] {
        Type(Edit(1), QString::fromLatin1(c.time1));
        Type(Edit(2), QString::fromLatin1(c.time2));
        if (c.lock)
            LockActive()->click();
        if (c.aux)
            AuxActive()->click();
        // The fault is set only now, after the read done by the opening, and before the calls it
        // is meant for.
        if (c.faultOperation != nullptr)
            klx45r::test::InjectFault(c.faultOperation, dsBadCrc, 1);
        // Leaves the opening's read out of the lines compared below.
        Mark();
        QTest::keyClick(Edit(2), Qt::Key_Return); // the default button
        // The window stays open after sending, whether it succeeded or failed.
        EXPECT_TRUE(frmRelays->isVisible());
    });
    EXPECT_EQ(Lines(), c.lines);
    EXPECT_EQ(Panel(2), QString::fromLatin1(c.status));
    // Success is silent; a failure gives exactly one message, however many calls were left out
    // after it.
    EXPECT_EQ(messages.texts.size(),
              QString::fromLatin1(c.status) == QStringLiteral("Status: OK") ? 0u : 1u);
}

// Typed seconds are sent times ten: 7 goes as 70 and 511 as 5110. 9999 gives 99990, above the
// 16-bit limit of 65535, so the reader refuses it; by then relay 1 already has its new time, and
// no call takes it back. The activity line lists the address, the lock relays and the aux relays,
// so ticking only aux gives 1 0 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, RelaysSendTest,
    testing::Values(SendCase{"Relay1At7s",
                             "7",
                             "12",
                             true,
                             false,
                             nullptr,
                             {"SetRelayParams 1 1 70 -> 0", "SetRelayParams 1 2 120 -> 0",
                              "SetRelayActivity 1 1 0 -> 0"},
                             "Status: OK"},
                    SendCase{"OnlyAuxActive",
                             "3",
                             "511",
                             false,
                             true,
                             nullptr,
                             {"SetRelayParams 1 1 30 -> 0", "SetRelayParams 1 2 5110 -> 0",
                              "SetRelayActivity 1 0 1 -> 0"},
                             "Status: OK"},
                    // Typed values go as typed; the range binds the arrows only.
                    SendCase{"TypedOutsideTheRange",
                             "0",
                             "600",
                             true,
                             true,
                             nullptr,
                             {"SetRelayParams 1 1 0 -> 0", "SetRelayParams 1 2 6000 -> 0",
                              "SetRelayActivity 1 1 1 -> 0"},
                             "Status: OK"},
                    SendCase{"Relay1Fails",
                             "7",
                             "12",
                             true,
                             false,
                             "SetRelayParams",
                             {"SetRelayParams 1 1 70 -> 3"},
                             "Status: Bad CRC"},
                    // The simulated reader refuses times beyond 16 bits.
                    SendCase{"Relay2Refused",
                             "7",
                             "9999",
                             true,
                             false,
                             nullptr,
                             {"SetRelayParams 1 1 70 -> 0", "SetRelayParams 1 2 99990 -> 1"},
                             "Status: Invalid Param"},
                    SendCase{"ActivityFails",
                             "7",
                             "12",
                             false,
                             false,
                             "SetRelayActivity",
                             {"SetRelayParams 1 1 70 -> 0", "SetRelayParams 1 2 120 -> 0",
                              "SetRelayActivity 1 0 0 -> 3"},
                             "Status: Bad CRC"}),
    [](const testing::TestParamInfo<SendCase>& info) { return std::string(info.param.name); });

// A failure of the reader, told in the relay window itself.
struct RelayFailureCase {
    const char* operation; // answers Timeout always from the opening on
    // Expected messages in order, from the opening of the window to the end of the send.
    std::vector<QString> messages;
};

void PrintTo(const RelayFailureCase& c, std::ostream* os) {
    *os << c.operation;
}

class RelayFailureTest : public RelaysTest, public testing::WithParamInterface<RelayFailureCase> {};

TEST_P(RelayFailureTest, IsToldInTheWindowInUse) {
    const RelayFailureCase& c = GetParam();
    // The fault has to be written before Reconnect so that it is in force when the window opens
    // and reads.
    WriteFault(c.operation, dsTimeout);
    Reconnect();
    // The answer Yes matters only when the opening read failed: it lets the send go on past the
    // question about values never read.
    MessageRecorder messages(mrYes);
    std::vector<QString> toldWhileShown;
    Open([&] {
        Button("btnSend")->click();
        EXPECT_TRUE(frmRelays->isVisible());
        // Copied while the window is still shown, so a message that came only after closing would
        // not be counted.
        toldWhileShown = messages.texts;
    });
    EXPECT_EQ(toldWhileShown, c.messages);
}

// A failed read gives two messages, one at the opening and the question at the send. The failure
// of relay 1 adds that the rest was not sent; the activity call is the last step, so its message
// has no such sentence.
INSTANTIATE_TEST_SUITE_P(
    EachCall, RelayFailureTest,
    testing::Values(
        RelayFailureCase{"GetRelayParams",
                         {QStringLiteral("Relay configuration could not be read: Timeout"),
                          QStringLiteral("The reader's values could not be read, so the window "
                                         "shows values the reader did not give. Write them to the "
                                         "reader all the same?")}},
        RelayFailureCase{"SetRelayParams",
                         {QStringLiteral("Relay 1 time was not written: Timeout\n"
                                         "What was to follow it was not sent.")}},
        RelayFailureCase{"SetRelayActivity",
                         {QStringLiteral("Relay activity was not written: Timeout")}}));

// After a failed read the window holds values the reader never gave: "Set..."
// asks first, with No as the default button, and No writes nothing.
TEST_F(RelaysTest, SetAfterAFailedReadAsksBeforeWritingWhatWasNeverRead) {
    for (int answer : {mrNo, mrYes}) {
        SCOPED_TRACE(answer);
        // Only the opening read is to fail, so that after Yes the three writes go through.
        WriteFault("GetRelayParams", dsTimeout, "once");
        Reconnect();
        MessageRecorder messages(answer);
        Open([this] { QTest::keyClick(Edit(2), Qt::Key_Return); });
        // Stops here if the question never came, since the next line takes the second request by
        // index.
        ASSERT_EQ(messages.requests.size(), 2u); // the failed read, the question
        const TMessageRequest& question = messages.requests[1];
        EXPECT_EQ(question.type, mtConfirmation);
        EXPECT_EQ(question.buttons, mbYesNo);
        EXPECT_EQ(question.defaultResult, mrNo);
        const std::vector<std::string> written = {"GetRelayParams", "SetRelayParams",
                                                  "SetRelayParams", "SetRelayActivity"};
        // No leaves just the failed read in the log. Yes adds both times and the activity.
        EXPECT_EQ(Operations(),
                  answer == mrNo ? std::vector<std::string>{"GetRelayParams"} : written);
    }
}

// Each time is converted only when its turn comes. An empty second edit is therefore noticed after
// relay 1 has been written, and the reader keeps the new 70.
TEST_F(RelaysTest, AnEmptyTimeStopsSetWithTheConversionMessage) {
    MessageRecorder messages;
    Open([this] {
        Type(Edit(1), QStringLiteral("7"));
        QTest::keyClick(Edit(2), Qt::Key_End);
        QTest::keyClicks(Edit(2), QStringLiteral("\b"));
        // One Backspace empties the edit only if it held a single digit, so this is checked before
        // sending. A failure here leaves the callback, not the test.
        ASSERT_TRUE(Edit(2)->Text().isEmpty());
        Mark();
        Button("btnSend")->click();
        EXPECT_TRUE(frmRelays->isVisible());
    });
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], QStringLiteral("'' is not a valid integer value"));
    EXPECT_EQ(Lines(), std::vector<std::string>{"SetRelayParams 1 1 70 -> 0"});
    EXPECT_EQ(Relays().time1, 70);
}

// Unlike an empty second time, an empty first one stops the send before any call. Type selects the
// whole text first, so one Backspace clears it whatever its length.
TEST_F(RelaysTest, AnEmptyFirstTimeSendsNothing) {
    MessageRecorder messages;
    Open([this] {
        Type(Edit(1), QStringLiteral("\b"));
        Mark();
        Button("btnSend")->click();
    });
    EXPECT_EQ(messages.texts.size(), 1u);
    EXPECT_TRUE(Lines().empty());
}

TEST_F(RelaysTest, TimeEditsTakeDigitsAndControlKeysOnly) {
    Open([this] {
        for (int relay : {1, 2}) {
            // Letters, the point and the minus sign are dropped and the digits kept, so 1a2.-b3
            // leaves 123.
            Type(Edit(relay), QStringLiteral("1a2.-b3"));
            EXPECT_EQ(Edit(relay)->Text(), QStringLiteral("123"));
            QTest::keyClicks(Edit(relay), QStringLiteral("\b"));
            EXPECT_EQ(Edit(relay)->Text(), QStringLiteral("12"));
            // The filter must let editing keys through: Home and 9 turn 12 into 912, then Home and
            // Delete bring back 12.
            QTest::keyClick(Edit(relay), Qt::Key_Home);
            QTest::keyClicks(Edit(relay), QStringLiteral("9"));
            EXPECT_EQ(Edit(relay)->Text(), QStringLiteral("912"));
            QTest::keyClick(Edit(relay), Qt::Key_Home);
            QTest::keyClick(Edit(relay), Qt::Key_Delete);
            EXPECT_EQ(Edit(relay)->Text(), QStringLiteral("12"));
        }
    });
}

// These are the limits named in the status text. They bind the arrows, while typed values may lie
// outside.
TEST_F(RelaysTest, UpDownsStepWithinOneTo511) {
    Open([this] {
        auto* ud = In<TUpDown>(frmRelays, "udLockTime1");
        EXPECT_EQ(ud->Min(), 1);
        EXPECT_EQ(ud->Max(), 511);
        EXPECT_EQ(ud->Associate(), Edit(1));
        EXPECT_EQ(In<TUpDown>(frmRelays, "udLockTime2")->Associate(), Edit(2));
    });
}

// The window is never opened here, so the values are the form's own and not the reader's. The form
// exists, hidden, from the start.
TEST_F(RelaysTest, FormDefaultsBeforeTheFirstRead) {
    EXPECT_EQ(Edit(1)->Text(), QStringLiteral("3"));
    EXPECT_EQ(Edit(2)->Text(), QStringLiteral("3"));
    EXPECT_FALSE(LockActive()->Checked());
    EXPECT_FALSE(AuxActive()->Checked());
    EXPECT_FALSE(frmRelays->isVisible());
    EXPECT_EQ(frmRelays->Caption(), QStringLiteral("Relays setup"));
    EXPECT_EQ(Button("btnSend")->Hint(), QStringLiteral("Set parameters for lock and aux relay"));
}

TEST_F(RelaysTest, EscapeCloses) {
    // Escape sets the modal result itself, so the fixture's Open does not click Close afterwards.
    Open([] { QTest::keyClick(frmRelays, Qt::Key_Escape); });
    EXPECT_EQ(frmRelays->ModalResult(), mrCancel);
    // Leaving with Escape writes nothing; the only call is the read of the opening.
    EXPECT_EQ(Operations(), std::vector<std::string>{"GetRelayParams"});
}

TEST_F(RelaysTest, KeyboardAndScreenReaderFindEveryControl) {
    EXPECT_EQ(AccessibleName(Edit(1)), QStringLiteral("Relay 1 time, sec"));
    EXPECT_EQ(AccessibleName(Edit(2)), QStringLiteral("Relay 2 time, sec"));
    EXPECT_EQ(AccessibleName(LockActive()), QStringLiteral("Relay 1 and 2 active"));
    EXPECT_EQ(AccessibleName(Button("btnRead")), QStringLiteral("Read"));
    EXPECT_EQ(AccessibleName(Button("btnSend")), QStringLiteral("Set..."));
    EXPECT_EQ(AccessibleName(Button("btnCancel")), QStringLiteral("Close"));
    // The list must match in order as well as content. TabOrder asks for visibility relative to
    // the form, so this works with the window hidden.
    EXPECT_EQ(TabOrder(frmRelays),
              (QStringList{"edtLock1Time", "edtLock2Time", "cbxLockRelayActive",
                           "cbxAuxRelayActive", "btnRead", "btnSend", "btnCancel"}));
}

// Loading a language does not touch a form that is not shown; its texts change at the next
// opening. The name of the edit follows the caption of its label.
TEST_F(RelaysTest, TranslatedWhenShown) {
    lc3::TLanguageFile file;
    QStringList problems;
    // The language goes the full way: source text, parsed file, binary image on disk, loaded from
    // there.
    ASSERT_TRUE(lc3::ParseLcs(QString::fromUtf8("[Header]\nLocales = 1049\n[TfrmRelays]\n"
                                                "frmRelays-Caption.1049 = Реле\n"
                                                "lblLock1Time-Caption.1049 = Время 1\n"),
                              QStringLiteral("t.lcs"), file, problems));
    const std::vector<std::uint8_t> bytes = lc3::BuildLanguageFile(file, lc3::TImageKind::Pe32Plus);
    const QString path =
        WriteFile(QStringLiteral("t.lc3"), QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<qsizetype>(bytes.size())));
    ASSERT_EQ(LcLoadLanguage(path, 1049, nullptr, nullptr), 1);
    // Still the untranslated caption, although the language is already loaded.
    EXPECT_EQ(frmRelays->Caption(), QStringLiteral("Relays setup"));
    Open();
    EXPECT_EQ(frmRelays->Caption(), QString::fromUtf8("Реле"));
    EXPECT_EQ(AccessibleName(Edit(1)), QString::fromUtf8("Время 1"));
}

// The status naming both relays' times lies whole in its panel in every
// language of the shipped file.
class RelaysStatusLanguageTest : public RelaysTest,
                                 public testing::WithParamInterface<std::uint32_t> {};

TEST_P(RelaysStatusLanguageTest, TheStatusOfTimesOutsideTheRangeIsNotCut) {
    // The macro must expand to a string literal, because QStringLiteral takes nothing else.
    QFile source(QStringLiteral(KLX_SHIPPED_LCS));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    lc3::TLanguageFile shipped;
    QStringList problems;
    ASSERT_TRUE(lc3::ParseLcs(QString::fromUtf8(source.readAll()), QStringLiteral(KLX_SHIPPED_LCS),
                              shipped, problems));
    const std::vector<std::uint8_t> bytes =
        lc3::BuildLanguageFile(shipped, lc3::TImageKind::Pe32Plus);
    const QString path =
        WriteFile(QStringLiteral("t.lc3"), QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                                      static_cast<qsizetype>(bytes.size())));
    ASSERT_EQ(LcLoadLanguage(path, GetParam(), nullptr, nullptr), 1);
    // 0.5 s and 6553.5 s are both outside 1..511, so the status has to name both relays, its
    // longest form.
    SetRelays(0, 0, 5, 65535);
    Open([this] {
        const auto* bar = frmRelays->findChild<TStatusBar*>(QStringLiteral("sbrStatus"));
        ASSERT_NE(bar, nullptr);
        const QString text = bar->Panel(0)->Text();
        EXPECT_TRUE(text.contains(QStringLiteral("6553.5"))) << text.toStdString();
        // The label is found by the text it shows, as the bar may contain several.
        QLabel* shown = nullptr;
        for (QLabel* label : bar->findChildren<QLabel*>())
            if (label->text() == text)
                shown = label;
        ASSERT_NE(shown, nullptr);
        // A wrapping label is judged by the height its text needs at the present width, a
        // single-line one by the width of the text.
        if (shown->wordWrap())
            EXPECT_LE(shown->heightForWidth(shown->width()), shown->height()) << text.toStdString();
        else
            EXPECT_GE(shown->contentsRect().width(), shown->fontMetrics().horizontalAdvance(text))
                << text.toStdString();
        QApplication::processEvents(); // the window takes the taller bar
        // The label's geometry is relative to its parent, so it is moved by the parent's position
        // in the form before being compared with the form's area.
        EXPECT_TRUE(frmRelays->rect().contains(
            shown->geometry().translated(shown->parentWidget()->mapTo(frmRelays, QPoint(0, 0)))));
    });
}

// The ids are listed by hand, not taken from the language file, so a language added there needs
// its id here too.
INSTANTIATE_TEST_SUITE_P(Locales, RelaysStatusLanguageTest, testing::Values(1033u, 1049u, 1031u));

} // namespace
