// The reader clock window: the two words sent and read, the PC's time or the
// picked moment, the choice kept in the settings, and bad answers.
#include "ToolWindowFixture.h"

#include "MessageRecorder.h"
#include "SincClock.h"

namespace {

// The date word holds the year in the upper 16 bits, the month in the next byte and the day in the
// lowest, so 5 November 2014 is 0x07DE0B05. Nothing is range-checked, which lets the bad answers
// below carry a month 13 or a day 0.
constexpr std::uint32_t Date(int y, int m, int d) {
    return static_cast<std::uint32_t>(y) * 65536u + static_cast<std::uint32_t>(m) * 256u +
           static_cast<std::uint32_t>(d);
}
// The time word holds one byte each for weekday, hour, minute and second, from the top down.
// Weekdays count from Monday as 0, so Wednesday 09:07:03 is Time(2, 9, 7, 3), or 0x02090703.
constexpr std::uint32_t Time(int dow, int h, int m, int s) {
    return static_cast<std::uint32_t>(dow) * 16777216u + static_cast<std::uint32_t>(h) * 65536u +
           static_cast<std::uint32_t>(m) * 256u + static_cast<std::uint32_t>(s);
}

class SincClockTest : public MainWindowFixture {
protected:
    void TearDown() override {
        // The replaced clock is not held by the fixture and would outlive the test.
        // SetSendsTodaysDateWord compares with the real date, so a fixed moment left behind by
        // another test would make it fail.
        platform::SetNowFunction(nullptr);
        MainWindowFixture::TearDown();
    }

    // Opens the window from its menu action, works it and closes it with "Close".
    void Open(std::function<void()> whileShown) {
        // Queued before the action runs, because Run comes back only once the window has closed,
        // and it is the click on Close at the end of this callback that closes it. Callers can
        // therefore capture their locals by reference.
        WhenWaiting(frmSincClock, [this, whileShown] {
            Mark();
            whileShown();
            frmSincClock->btnCancel->click();
        });
        Run("actSetDateTime");
    }

    static void SetPickers(const QDate& date, const QTime& time) {
        frmSincClock->dtpDate->setDate(date);
        frmSincClock->dtpTime->setTime(time);
    }
    static QDateTime Pickers() {
        return QDateTime(frmSincClock->dtpDate->date(), frmSincClock->dtpTime->time());
    }

    // The words are set as they are, time first and then date, so a test can also have reader 1
    // answer with words that form no moment.
    static void ReaderAnswers(std::uint32_t timeWord, std::uint32_t dateWord) {
        klx45r::test::UpdateReader(1, [=](klx45r::ReaderState& r) {
            r.fixedClockWords = std::array<std::uint32_t, 2>{timeWord, dateWord};
        });
    }
};

TEST_F(SincClockTest, SetSendsThePcTimeWhenTicked) {
    // The 750 ms have no place in the time word. The expected second is 3, so they are dropped and
    // not rounded up to 4.
    platform::SetNowFunction(
        [] { return QDateTime(QDate(2014, 11, 5), QTime(9, 7, 3, 750)); }); // a Wednesday
    Start();
    Open([&] {
        EXPECT_TRUE(frmSincClock->cbxUseCurrent->Checked());
        SetPickers(QDate(2001, 1, 1), QTime(1, 1, 1)); // not used
        frmSincClock->btnSend->click();
    });
    EXPECT_EQ(Lines(),
              std::vector<std::string>{"SetDateTime 1 " + std::to_string(Time(2, 9, 7, 3)) + " " +
                                       std::to_string(Date(2014, 11, 5)) + " -> 0"});
    EXPECT_EQ(Panel(2), QStringLiteral("Status: OK"));
}

TEST_F(SincClockTest, SetSendsTodaysDateWord) {
    Start();
    Open([&] { frmSincClock->btnSend->click(); });
    const QDate today = QDate::currentDate();
    ASSERT_EQ(Lines().size(), 1u);
    // Only the date word is compared, since the time of day moves on while the test runs. The
    // blank in front makes the match cover the whole number.
    EXPECT_NE(Lines()[0].find(" " + std::to_string(Date(today.year(), today.month(), today.day())) +
                              " -> 0"),
              std::string::npos)
        << Lines()[0];
}

TEST_F(SincClockTest, SetSendsThePickedMomentWhenUnticked) {
    Start();
    Open([&] {
        frmSincClock->cbxUseCurrent->click();
        EXPECT_FALSE(frmSincClock->cbxUseCurrent->Checked());
        SetPickers(QDate(2015, 1, 1), QTime(23, 59, 59)); // a Thursday
        frmSincClock->btnSend->click();
    });
    // The weekday is not picked but follows from the date: 1 January 2015 is a Thursday, so 3 goes
    // into the top byte.
    EXPECT_EQ(Lines(),
              std::vector<std::string>{"SetDateTime 1 " + std::to_string(Time(3, 23, 59, 59)) +
                                       " " + std::to_string(Date(2015, 1, 1)) + " -> 0"});
}

TEST_F(SincClockTest, ReadShowsTheReadersMoment) {
    Start();
    ReaderAnswers(Time(0, 8, 30, 0), Date(2014, 3, 31));
    QDateTime shown;
    Open([&] {
        frmSincClock->btnRead->click();
        shown = Pickers();
    });
    EXPECT_EQ(Operations(), std::vector<std::string>{"GetDateTime"});
    EXPECT_EQ(shown, QDateTime(QDate(2014, 3, 31), QTime(8, 30, 0)));
}

TEST_F(SincClockTest, ReadAndSetRoundTripThroughTheReader) {
    Start();
    QDateTime shown;
    Open([&] {
        frmSincClock->cbxUseCurrent->click();
        SetPickers(QDate(2030, 6, 15), QTime(12, 0, 5));
        frmSincClock->btnSend->click();
        // Moves the pickers away from the moment just sent, so that finding it there again proves
        // that Read fetched it from the reader.
        SetPickers(QDate(2001, 1, 1), QTime(0, 0, 0));
        frmSincClock->btnRead->click();
        shown = Pickers();
    });
    EXPECT_EQ(shown.date(), QDate(2030, 6, 15));
    // Anything from 12:00:03 to 12:00:07 passes, so a second that ends between Set and Read does
    // no harm. Noon is far enough from midnight for the date to be compared exactly.
    EXPECT_LE(std::abs(shown.time().secsTo(QTime(12, 0, 5))), 2);
}

// A failed read, and answers that form no moment, leave the pickers as they were.
struct BadAnswer {
    const char* name;
    std::uint32_t timeWord, dateWord; // both 0: the reader does not answer
    // Also the index into the table of words in the test below, so a new case needs a status that
    // has its word there.
    DeviceStatus shown;
};

class SincClockBadAnswerTest : public SincClockTest,
                               public testing::WithParamInterface<BadAnswer> {};

TEST_P(SincClockBadAnswerTest, KeepsThePickersAndShowsAStatus) {
    Start();
    // Both words 0 mark the case without an answer, so the table cannot express a reader that
    // answers two zero words. A single zero word is passed on and is expected to count as an
    // invalid parameter.
    if (GetParam().timeWord == 0 && GetParam().dateWord == 0)
        klx45r::test::InjectFault("GetDateTime", dsTimeout, 1);
    else
        ReaderAnswers(GetParam().timeWord, GetParam().dateWord);
    // Differs from the PC's time shown on opening and from the moments in the table, so a picker
    // that was changed even in part is noticed.
    const QDateTime before(QDate(2020, 2, 2), QTime(2, 2, 2));
    QDateTime after;
    MessageRecorder messages;
    std::vector<QString> toldWhileShown;
    Open([&] {
        SetPickers(before.date(), before.time());
        frmSincClock->btnRead->click();
        after = Pickers();
        // Copied before Close is clicked, which proves that the message came while the window was
        // still open.
        toldWhileShown = messages.texts;
    });
    EXPECT_EQ(after, before);
    // Indexed by the status value. The blanks are statuses that no case here uses.
    const char* const words[] = {"OK", "Invalid Param", "", "", "Timeout", "", "Data Error"};
    const QString word = QString::fromLatin1(words[GetParam().shown]);
    EXPECT_EQ(Panel(2), QStringLiteral("Status: ") + word);
    EXPECT_EQ(toldWhileShown,
              std::vector<QString>{QStringLiteral("Date and time could not be read: ") + word});
}

// A word of 0 is an invalid parameter; two non-zero words that form no usable moment are a data
// error. February30 has each part in its usual range and fails only against the calendar. The year
// 40000 fits the 16 bits of the date word and is refused because the picker cannot show it.
INSTANTIATE_TEST_SUITE_P(
    Answers, SincClockBadAnswerTest,
    testing::Values(BadAnswer{"NoAnswer", 0, 0, dsTimeout},
                    BadAnswer{"TimeWordZero", 0, Date(2014, 3, 31), dsInvalidParam},
                    BadAnswer{"DateWordZero", Time(0, 8, 30, 0), 0, dsInvalidParam},
                    BadAnswer{"Month13", Time(0, 8, 30, 0), Date(2014, 13, 1), dsDataError},
                    BadAnswer{"Hour25", Time(0, 25, 0, 0), Date(2014, 3, 31), dsDataError},
                    BadAnswer{"Day0", Time(0, 8, 30, 0), Date(2014, 3, 0), dsDataError},
                    BadAnswer{"February30", Time(0, 8, 30, 0), Date(2014, 2, 30), dsDataError},
                    BadAnswer{"Minute60", Time(0, 8, 60, 0), Date(2014, 3, 31), dsDataError},
                    BadAnswer{"YearBeyondThePicker", Time(0, 8, 30, 0), Date(40000, 1, 1),
                              dsDataError}),
    [](const testing::TestParamInfo<BadAnswer>& info) { return std::string(info.param.name); });

// The window has no status bar: a failure is told in the window itself.
class SincClockFailureTest : public SincClockTest,
                             public testing::WithParamInterface<std::pair<const char*, QString>> {};

TEST_P(SincClockFailureTest, IsToldInTheWindowInUse) {
    WriteFault(GetParam().first, dsTimeout);
    Start();
    MessageRecorder messages;
    std::vector<QString> toldWhileShown;
    Open([&] {
        frmSincClock->btnRead->click();
        frmSincClock->btnSend->click();
        toldWhileShown = messages.texts;
    });
    // Both buttons were clicked but only one call fails, so a list of exactly one message also
    // shows that the other call raised none.
    EXPECT_EQ(toldWhileShown, std::vector<QString>{GetParam().second});
}

INSTANTIATE_TEST_SUITE_P(
    EachCall, SincClockFailureTest,
    testing::Values(
        std::make_pair("GetDateTime", QStringLiteral("Date and time could not be read: Timeout")),
        std::make_pair("SetDateTime", QStringLiteral("Date and time was not written: Timeout"))),
    [](const testing::TestParamInfo<std::pair<const char*, QString>>& info) {
        // The name of the failing call doubles as the name of the case, which works because it
        // consists of letters only.
        return std::string(info.param.first);
    });

TEST_F(SincClockTest, TheChoiceIsKeptInTheSettingsAndEachOpeningShowsThePcTime) {
    platform::SetNowFunction([] { return QDateTime(QDate(2014, 11, 5), QTime(9, 7, 3)); });
    Start();
    Open([&] {
        EXPECT_EQ(Pickers(), QDateTime(QDate(2014, 11, 5), QTime(9, 7, 3)));
        SetPickers(QDate(2001, 1, 1), QTime(1, 1, 1));
        frmSincClock->cbxUseCurrent->click();
    });
    EXPECT_FALSE(AppSettings.DtCurrent);
    frmMain->close();
    EXPECT_TRUE(ReadFile(SettingsFile()).contains("DT_CURRENT=0"));
    frmMain->show();
    Open([&] {
        EXPECT_FALSE(frmSincClock->cbxUseCurrent->Checked());
        // Only the tick survives the closing: the 2001 moment picked before is gone and the
        // pickers show the PC's time again.
        EXPECT_EQ(Pickers(), QDateTime(QDate(2014, 11, 5), QTime(9, 7, 3)));
    });
}

TEST_F(SincClockTest, EscClosesAndEveryControlIsNamed) {
    Start();
    bool closedByEsc = false;
    QList<QWidget*> chain;
    // Open is not used here because it clicks Close itself, and this test is about Esc closing the
    // window.
    WhenWaiting(frmSincClock, [&] {
        TfrmSincClock* f = frmSincClock;
        EXPECT_EQ(AccessibleName(f->dtpDate), QStringLiteral("Date"));
        EXPECT_EQ(AccessibleName(f->dtpTime), QStringLiteral("Time"));
        EXPECT_EQ(AccessibleName(f->cbxUseCurrent), QStringLiteral("Use current date-time"));
        EXPECT_EQ(AccessibleName(f->btnRead), QStringLiteral("Read"));
        EXPECT_EQ(AccessibleName(f->btnSend), QStringLiteral("Set..."));
        EXPECT_EQ(AccessibleName(f->btnCancel), QStringLiteral("Close"));
        chain = TabChain(f->dtpDate);
        QTest::keyClick(f->dtpTime, Qt::Key_Escape);
        closedByEsc = f->ModalResult() == mrCancel;
    });
    Run("actSetDateTime");
    EXPECT_TRUE(closedByEsc);
    TfrmSincClock* f = frmSincClock;
    EXPECT_EQ(chain, (QList<QWidget*>{f->dtpDate, f->dtpTime, f->cbxUseCurrent, f->btnRead,
                                      f->btnSend, f->btnCancel}));
}

} // namespace
