/*
 * Checks the window that polls a simulated reader for the number of tags in two channels. An idle
 * call asks channel 1, pauses ten times, asks channel 2 and pauses ten times more, so the tests
 * steer by pause number: pause 10 lies before the second request and pause 20 ends the call. The
 * duringPause hook changes tags, injects faults or closes the window at a chosen pause, and Poll
 * ends the showing with Esc. Captions, status panel and recorded requests are then compared.
 */
#include "LookTags.h"
#include "LiveWindowFixture.h"

#include <map>
#include <set>

namespace {

class LookTagsTest : public LiveWindowFixture {
protected:
    void SetTags(std::uint16_t ch1, std::uint16_t ch2) {
        klx45r::test::UpdateReader(1, [=](klx45r::ReaderState& r) { r.tags = {ch1, ch2}; });
    }
    // Hides the fixture's Count of operations: the argument is a channel here, and anything but 1
    // reads the label of channel 2.
    QString Count(int channel) const {
        return In<TLabel>(frmLookTags, channel == 1 ? "lblTagsInChannel1" : "lblTagsInChannel2")
            ->Caption();
    }
    QString Panel(int i) const {
        return In<TStatusBar>(frmLookTags, "sbrStatus")->Panel(i)->Text();
    }
    // Shows the window for `polls` idle calls of twenty pauses each.
    void Poll(std::size_t polls) { RunFor("actLookTagsInStack", frmLookTags, polls * 20); }
};

TEST_F(LookTagsTest, ShowsBothCountsWithTenPausesAfterEachCall) {
    SetTags(3, 0);
    std::vector<std::string> beforeSecondCall;
    // The tenth pause is the last before channel 2 is asked, so a single request must be on record
    // there.
    duringPause = [&](std::size_t n) {
        if (n == 10)
            beforeSecondCall = Operations();
    };
    Poll(1);
    EXPECT_EQ(beforeSecondCall, std::vector<std::string>{"GetNumTags"});
    EXPECT_EQ(Lines(),
              (std::vector<std::string>{"GetNumTags 1 1 3 -> 0", "GetNumTags 1 2 0 -> 0"}));
    // Ten pauses of 10 ms after each channel; Esc comes in the twentieth, so no second idle call
    // starts.
    EXPECT_EQ(sleeps, std::vector<unsigned>(20, 10));
    EXPECT_EQ(Count(1), QStringLiteral("3"));
    EXPECT_EQ(Count(2), QStringLiteral("0"));
    EXPECT_EQ(Panel(0), QStringLiteral("Status: OK"));
    EXPECT_EQ(Panel(1), QString());
}

TEST_F(LookTagsTest, OpensWithTestInProgress) {
    frmLookTags->show();
    EXPECT_EQ(Panel(0), QStringLiteral("TEST IN PROGRESS..."));
    EXPECT_TRUE(platform::Application()->OnIdle());
    frmLookTags->hide();
    EXPECT_FALSE(platform::Application()->OnIdle());
    EXPECT_TRUE(Operations().empty());
}

TEST_F(LookTagsTest, FollowsTheTagsOfTheSimulatedGateTraffic) {
    klx45r::test::SetTrafficInterval(10);
    std::set<QString> seen;
    duringPause = [&](std::size_t n) {
        // Each idle call sees the gates half a second later.
        if (n % 20 == 0) {
            klx45r::test::AdvanceClock(500);
            seen.insert(Count(1) + Count(2));
        }
    };
    Poll(40);
    // The two captions joined make one value, such as "30" for 3 and 0; more than one distinct
    // value means that the display moved.
    EXPECT_GT(seen.size(), 1u);
}

// A failure on channel 2 alone shows its count as unknown while channel 1
// updates, and the next answer brings it back.
TEST_F(LookTagsTest, AFailedChannelShowsItsCountAsUnknownAndRecovers) {
    SetTags(3, 4);
    std::map<std::size_t, std::pair<QString, QString>> shown;
    // Pause 20 ends the first idle call, so the second reads 5 on channel 1 before pause 21. The
    // fault set in pause 30 hits its channel 2 request alone, as seen in pause 40; the third call
    // then reads 5 and 6.
    duringPause = [&](std::size_t n) {
        if (n == 20) {
            SetTags(5, 6);
        } else if (n == 30) {
            klx45r::test::InjectFault("GetNumTags", dsTimeout, 1);
        } else if (n == 40) {
            shown[n] = {Count(1), Count(2)};
            EXPECT_EQ(Panel(0), QStringLiteral("Status: Timeout"));
        }
    };
    Poll(3);
    EXPECT_EQ(shown[40], std::make_pair(QStringLiteral("5"), QStringLiteral("--")));
    EXPECT_EQ(Count(1), QStringLiteral("5"));
    EXPECT_EQ(Count(2), QStringLiteral("6"));
    EXPECT_EQ(Panel(0), QStringLiteral("Status: OK"));
}

TEST_F(LookTagsTest, AReaderThatNeverAnswersIsPolledOnAndTheCountsAreUnknown) {
    SetTags(7, 8);
    Poll(1);
    klx45r::test::InjectFault("GetNumTags", dsInterfaceError, 0);
    Mark();
    Poll(2);
    EXPECT_EQ(Count(1), QStringLiteral("--"));
    EXPECT_EQ(Count(2), QStringLiteral("--"));
    EXPECT_EQ(Panel(0), QStringLiteral("Status: Interface Error"));
    // Two idle calls of two requests: a failure on channel 1 does not keep channel 2 from being
    // asked.
    EXPECT_EQ(Operations(), std::vector<std::string>(4, "GetNumTags"));
}

// The form's "0" must not read as a count when the reader never gave one.
TEST_F(LookTagsTest, CountsTheReaderNeverGaveAreNotShownAsNumbers) {
    WriteFault("GetNumTags", dsTimeout);
    Reconnect();
    Poll(1);
    EXPECT_EQ(Count(1), QStringLiteral("--"));
    EXPECT_EQ(Count(2), QStringLiteral("--"));
    EXPECT_EQ(Panel(0), QStringLiteral("Status: Timeout"));
}

TEST_F(LookTagsTest, HidingPutsTheEarlierIdleHandlerBackAndStopsTheCalls) {
    int earlier = 0;
    std::vector<QObject*> senders;
    platform::Application()->SetOnIdle([&](QObject* sender, bool&) {
        ++earlier;
        senders.push_back(sender);
    });
    Poll(2);
    // The window hands the idle event on to the earlier handler once per idle call, with itself as
    // the sender.
    EXPECT_EQ(senders, (std::vector<QObject*>{frmLookTags, frmLookTags}));
    Mark();
    RunIdle();
    EXPECT_GT(earlier, 2);
    EXPECT_TRUE(Operations().empty());
}

// The window has a close box: closing it in a pause hides it at once, and
// the idle call in progress makes no further call.
TEST_F(LookTagsTest, ClosingInAPauseMakesNoFurtherCall) {
    duringPause = [](std::size_t n) {
        if (n == 5)
            frmLookTags->close();
    };
    Run("actLookTagsInStack");
    EXPECT_FALSE(frmLookTags->isVisible());
    EXPECT_EQ(Operations(), std::vector<std::string>{"GetNumTags"});
    // Closing ends the waiting too: five of the ten pauses after channel 1 are left out.
    EXPECT_EQ(sleeps.size(), 5u);
    Mark();
    RunIdle();
    EXPECT_TRUE(Operations().empty());
}

TEST_F(LookTagsTest, EscPressesClose) {
    auto* close = In<TButton>(frmLookTags, "btnCancel");
    EXPECT_TRUE(close->Cancel());
    EXPECT_EQ(AccessibleName(close), QStringLiteral("Close"));
    Poll(1);
    EXPECT_FALSE(frmLookTags->isVisible());
}

} // namespace
