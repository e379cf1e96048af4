/*
 * Runs the sensor window against the simulated reader for a set number of pauses and checks its
 * labels, its status panels and the calls made. Reading is driven by the application's idle
 * handler: each idle call reads the inputs once and then makes ten pauses, so the recorded pauses
 * measure how long the test ran. A test acts in the middle of a run through duringPause, which
 * must be set before the window is shown. A failed read ends the reading until the next opening,
 * and closing the window puts the former idle handler back.
 */
#include "Sensors.h"
#include "LiveWindowFixture.h"

#include <set>

namespace {

class SensorsTest : public LiveWindowFixture {
protected:
    void SetInputs(std::uint16_t inputs) {
        klx45r::test::UpdateReader(1, [inputs](klx45r::ReaderState& r) { r.inputs = inputs; });
    }
    QString State(const char* name) const { return In<TLabel>(frmSensors, name)->Caption(); }
    // Panels of the sensor window's own bar: 0 tells whether the test is running, 1 the result of
    // the last read.
    QString Panel(int i) const { return In<TStatusBar>(frmSensors, "sbrStatus")->Panel(i)->Text(); }
    // Shows the window for `polls` idle calls of ten pauses each.
    void Poll(std::size_t polls) { RunFor("actTestSensors", frmSensors, polls * 10); }
};

struct InputsRow {
    // Bit 0 is DC1, bit 1 CAR1, bit 2 DC2 and bit 3 CAR2. The word 5 is binary 0101, so both DC
    // inputs are on and both CAR inputs off.
    std::uint16_t word;
    const char* dc1;
    const char* car1;
    const char* dc2;
    const char* car2;
};

class SensorInputs : public SensorsTest, public testing::WithParamInterface<InputsRow> {};

TEST_P(SensorInputs, EachBitShowsItsInput) {
    SetInputs(GetParam().word);
    Poll(1);
    EXPECT_EQ(State("lblDC1"), QString::fromLatin1(GetParam().dc1));
    EXPECT_EQ(State("lblCAR1"), QString::fromLatin1(GetParam().car1));
    EXPECT_EQ(State("lblDC2"), QString::fromLatin1(GetParam().dc2));
    EXPECT_EQ(State("lblCAR2"), QString::fromLatin1(GetParam().car2));
}

// 0xFFF0 shows that the upper twelve bits have no effect on the labels, 0xFFFF that they do not
// disturb the lower four.
INSTANTIATE_TEST_SUITE_P(Words, SensorInputs,
                         testing::Values(InputsRow{5, "ON", "off", "ON", "off"},
                                         InputsRow{10, "off", "ON", "off", "ON"},
                                         InputsRow{1, "ON", "off", "off", "off"},
                                         InputsRow{8, "off", "off", "off", "ON"},
                                         InputsRow{0xFFF0, "off", "off", "off", "off"},
                                         InputsRow{0xFFFF, "ON", "ON", "ON", "ON"}),
                         [](const testing::TestParamInfo<InputsRow>& info) {
                             // The word is the whole test name, so no two rows may share one.
                             return "Word" + std::to_string(info.param.word);
                         });

TEST_F(SensorsTest, ReadsOncePerIdleCallWithTenPausesOfTwentyMilliseconds) {
    Poll(3);
    EXPECT_EQ(Operations(), std::vector<std::string>(3, "GetInputsState"));
    EXPECT_EQ(Lines().front(), "GetInputsState 1 0 -> 0");
    // Three idle calls of ten pauses make 30, each 20 ms long, or 200 ms between reads.
    EXPECT_EQ(sleeps, std::vector<unsigned>(30, 20));
    EXPECT_EQ(Panel(0), QStringLiteral("TEST IN PROGRESS..."));
    EXPECT_EQ(Panel(1), QStringLiteral("Status: OK"));
}

// Collects the DC1 and CAR1 texts over twenty reads; more than one combination means the labels
// followed the traffic.
TEST_F(SensorsTest, ShowsTheSimulatedGateTraffic) {
    klx45r::test::SetTrafficInterval(10);
    std::set<QString> seen;
    duringPause = [&](std::size_t n) {
        // Each idle call sees the gates a second later.
        if (n % 10 == 0) {
            klx45r::test::AdvanceClock(1000);
            seen.insert(State("lblDC1") + State("lblCAR1"));
        }
    };
    Poll(20);
    EXPECT_GT(seen.size(), 1u);
}

// A reader that stops answering: the labels freeze, the test stops, and no
// more calls are made until the window is opened again.
TEST_F(SensorsTest, TheFirstFailedReadStopsTheTestUntilTheNextOpening) {
    SetInputs(15);
    duringPause = [](std::size_t n) {
        // Pauses count from 1, so the tenth is the last of the first idle call: the first read
        // succeeds and the second fails.
        if (n == 10)
            klx45r::test::InjectFault("GetInputsState", dsTimeout, 0);
    };
    Poll(4);
    EXPECT_EQ(Operations(), std::vector<std::string>(2, "GetInputsState"));
    EXPECT_EQ(Panel(1), QStringLiteral("Status: Timeout"));
    EXPECT_EQ(Panel(0), QStringLiteral("Test stopped..."));
    for (const char* name : {"lblDC1", "lblCAR1", "lblDC2", "lblCAR2"})
        EXPECT_EQ(State(name), QStringLiteral("ON")) << name;
    // The third and fourth idle calls read nothing but still pause, which gives 40 pauses for two
    // reads.
    EXPECT_EQ(sleeps.size(), 40u);

    klx45r::test::ClearFaults();
    // The inputs change to off, so a label still frozen from the failed run would be noticed
    // below.
    SetInputs(0);
    duringPause = [this](std::size_t n) {
        if (n == 1) {
            EXPECT_EQ(Panel(0), QStringLiteral("TEST IN PROGRESS..."));
        }
    };
    Mark();
    Poll(1);
    EXPECT_EQ(Operations(), std::vector<std::string>{"GetInputsState"});
    EXPECT_EQ(State("lblDC1"), QStringLiteral("off"));
}

// All four inputs on, but the first read fails: none is shown as a state.
TEST_F(SensorsTest, AnInputNeverReadShowsAsUnknown) {
    SetInputs(15);
    // Set before the window opens, so not a single read succeeds and the labels keep their dashes
    // instead of claiming off.
    klx45r::test::InjectFault("GetInputsState", dsTimeout, 0);
    Poll(2);
    EXPECT_EQ(Panel(1), QStringLiteral("Status: Timeout"));
    for (const char* name : {"lblDC1", "lblCAR1", "lblDC2", "lblCAR2"})
        EXPECT_EQ(State(name), QStringLiteral("--")) << name;
}

TEST_F(SensorsTest, KeepsTheIdleHandlerInForceBeforeAndPutsItBack) {
    std::vector<QObject*> senders;
    platform::Application()->SetOnIdle([&](QObject* sender, bool&) { senders.push_back(sender); });
    Poll(2);
    // While the window is shown its own handler passes each idle call on to the former one, with
    // the form as sender.
    EXPECT_EQ(senders, (std::vector<QObject*>{frmSensors, frmSensors}));

    senders.clear();
    Mark();
    RunIdle();
    ASSERT_FALSE(senders.empty());
    // Once the window is closed the application calls the handler directly, so the sender changes
    // back and no reads follow.
    EXPECT_EQ(senders.front(), platform::Application());
    EXPECT_TRUE(Operations().empty());
}

TEST_F(SensorsTest, NoHandlerBeforeMeansNoneAfterAndNoMoreReads) {
    Poll(1);
    // An empty handler converts to false: the window's own must not remain installed after
    // closing.
    EXPECT_FALSE(platform::Application()->OnIdle());
    Mark();
    RunIdle();
    EXPECT_TRUE(Operations().empty());
}

TEST_F(SensorsTest, CloseIsTheCancelButtonAndNamedByItsCaption) {
    auto* close = In<TButton>(frmSensors, "btnCancel");
    EXPECT_TRUE(close->Cancel());
    EXPECT_EQ(AccessibleName(close), QStringLiteral("Close"));
    duringPause = [close](std::size_t n) {
        if (n == 3)
            QTest::mouseClick(close, Qt::LeftButton);
    };
    // Run returns only when the window closes, which the click in the third pause brings about.
    Run("actTestSensors");
    EXPECT_FALSE(frmSensors->isVisible());
    EXPECT_EQ(sleeps.size(), 10u); // the idle call in progress ends its pauses
    EXPECT_FALSE(platform::Application()->OnIdle());
}

} // namespace
