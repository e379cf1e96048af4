/*
 * Drives the simulated traffic of a reader through a test clock and checks the events, input bits,
 * tag counts and radio test results that the library calls then report. Time moves by AdvanceClock
 * alone, so each test sets a pace or loads an ini script, advances the clock and empties the event
 * log with Drain. With the 6 s pace of the fixture, vehicle n comes at n times 6 s, and unscripted
 * vehicles take channels 1 and 2 in turn. Inputs use two bits a channel: gate 0x1 and car 0x2 for
 * channel 1, gate 0x4 and car 0x8 for channel 2.
 */
#include "Klx45rFixture.h"

#include <string>
#include <vector>

namespace klx45r_tests {
namespace {

using klx45r::test::AdvanceClock;

class TrafficTest : public Klx45rTest {
protected:
    void SetUp() override {
        Klx45rTest::SetUp();
        StartRs485();
        klx45r::test::SetTrafficInterval(6); // vehicles at 0 s, 6 s, 12 s ...
    }

    // Asks for one event after another until a record with event code 0 says the log is empty.
    // Asking takes the event out of the log, so a second Drain at the same clock time returns
    // nothing. EXPECT is used because ASSERT can't stand in a function that returns a value.
    static std::vector<TTransactionRec> Drain(uint16_t address = 1) {
        std::vector<TTransactionRec> delivered;
        for (;;) {
            TTransactionRec transaction{};
            EXPECT_EQ(AskTransaction(address, &transaction), dsOK);
            if (transaction.EventCode == 0) {
                return delivered;
            }
            delivered.push_back(transaction);
        }
    }
};

TEST_F(TrafficTest, EachVehicleRunsThroughSixEventsOldestFirst) {
    // One millisecond short of the third vehicle at 12 s, so the log holds two vehicles of six
    // events each.
    AdvanceClock(11999);
    const std::vector<TTransactionRec> events = Drain();
    struct Expected {
        uint16_t code;
        uint8_t channel;
        int secondsIn;
        bool tagged;
    };
    const Expected expected[] = {
        {0x3005, 1, 0, false}, {0x3001, 1, 0, true},  {0x3003, 1, 1, false},  {0x3006, 1, 3, false},
        {0x3004, 1, 4, false}, {0x3014, 1, 4, true},  {0x3005, 2, 6, false},  {0x3001, 2, 6, true},
        {0x3003, 2, 7, false}, {0x3006, 2, 9, false}, {0x3004, 2, 10, false}, {0x3014, 2, 10, true},
    };
    ASSERT_EQ(events.size(), std::size(expected));
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        // The unary plus hands the macro a promoted copy instead of a reference to the record's
        // field.
        EXPECT_EQ(+events[i].EventCode, expected[i].code);
        EXPECT_EQ(events[i].Channel, expected[i].channel);
        EXPECT_EQ(+events[i].Year, 2014);
        EXPECT_EQ(events[i].Month, 11);
        EXPECT_EQ(events[i].Day, 5);
        EXPECT_EQ(events[i].Hour, 9);
        EXPECT_EQ(events[i].Minute, 7);
        // The reader's clock starts at 09:07:03, so the last event, 10 s in, must show second 13.
        EXPECT_EQ(events[i].Second, 3 + expected[i].secondsIn);
        EXPECT_EQ(events[i].TagCode != 0, expected[i].tagged);
    }
    EXPECT_EQ(+events[1].TagCode, +events[5].TagCode) << "the vehicle's own tag";
    EXPECT_NE(+events[1].TagCode, +events[7].TagCode);
}

TEST_F(TrafficTest, EventsArriveAsTimePasses) {
    EXPECT_EQ(Drain().size(), 1u) << "the first car is on the sensor";
    AdvanceClock(1200);
    EXPECT_EQ(Drain().size(), 2u) << "tag found, gate opened";
    EXPECT_TRUE(Drain().empty());
    // This brings the clock to 5999 ms, just before the second car. The remaining three events are
    // the car leaving, the gate closing and the tag going.
    AdvanceClock(4799);
    EXPECT_EQ(Drain().size(), 3u);
}

TEST_F(TrafficTest, InputsAndTagStacksFollowTheVehicles) {
    struct Moment {
        std::int64_t ms;
        uint16_t inputs;
        uint16_t tags1;
        uint16_t tags2;
    };
    // The first six rows follow vehicle 0 on channel 1: car on the loop, tag read, gate open, car
    // gone, gate shut, tag gone. The last two show vehicle 1, which came at 6000 ms, on channel 2.
    const Moment moments[] = {
        {0, 0x2, 0, 0},    {700, 0x2, 1, 0},  {1500, 0x3, 1, 0}, {3500, 0x1, 1, 0},
        {4400, 0x0, 1, 0}, {4600, 0x0, 0, 0}, {6100, 0x8, 0, 0}, {7300, 0xC, 0, 1},
    };
    std::int64_t now = 0;
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.ms);
        // AdvanceClock takes a step, not a point in time, so the difference from the previous row
        // is passed.
        AdvanceClock(moment.ms - now);
        now = moment.ms;
        // The starting values differ from all the expected ones, so an output that the call leaves
        // untouched fails the test.
        uint16_t inputs = 0xFF, tags1 = 9, tags2 = 9;
        ASSERT_EQ(GetInputsState(1, &inputs), dsOK);
        ASSERT_EQ(GetNumTags(1, 1, &tags1), dsOK);
        ASSERT_EQ(GetNumTags(1, 2, &tags2), dsOK);
        EXPECT_EQ(inputs, moment.inputs);
        EXPECT_EQ(tags1, moment.tags1);
        EXPECT_EQ(tags2, moment.tags2);
    }
}

TEST_F(TrafficTest, ClearTransactionsEmptiesTheLog) {
    AdvanceClock(30000);
    ASSERT_EQ(ClearTransactions(1), dsOK);
    EXPECT_TRUE(Drain().empty());
    AdvanceClock(6000);
    // At 30 s the sixth car had just arrived and its first event was cleared. The next 6 s bring
    // its other five events and the arrival of the car at 36 s, six in all.
    EXPECT_EQ(Drain().size(), 6u) << "new traffic is logged again";
}

TEST_F(TrafficTest, LogKeepsTheNewestThousand) {
    AdvanceClock(24LL * 3600 * 1000);
    EXPECT_EQ(klx45r::test::FindReader(1)->pendingTransactions, 1000u);
    TTransactionRec oldest{};
    ASSERT_EQ(AskTransaction(1, &oldest), dsOK);
    // A day at this pace makes over 86000 events. The newest thousand cover about 167 vehicles, or
    // some 1000 s, so the oldest one left dates from about 08:50 on the 6th.
    EXPECT_EQ(oldest.Day, 6) << "a day later, the first day's events are gone";
    EXPECT_EQ(oldest.Hour, 8);
}

TEST_F(TrafficTest, TransactionsCarryTheReadersClock) {
    ASSERT_EQ(ClearTransactions(1), dsOK);
    // Time is packed as hour, minute and second and the date as year, month and day, with the
    // first part shifted by 16 bits and the second by 8. This sets 12:30:00 on 29 February 2020.
    ASSERT_EQ(SetDateTime(1, (12 << 16) | (30 << 8), (2020u << 16) | (2 << 8) | 29), dsOK);
    AdvanceClock(6000);
    const std::vector<TTransactionRec> events = Drain();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(+events[0].Year, 2020);
    EXPECT_EQ(events[0].Month, 2);
    EXPECT_EQ(events[0].Day, 29);
    EXPECT_EQ(events[0].Hour, 12);
    EXPECT_EQ(events[0].Minute, 30);
    EXPECT_EQ(events[0].Second, 0);
    EXPECT_EQ(events.back().Second, 6) << "the next car, six seconds on";
}

TEST_F(TrafficTest, NoTrafficWhenTheIntervalIsZero) {
    klx45r::test::SetTrafficInterval(0);
    AdvanceClock(60000);
    EXPECT_TRUE(Drain().empty());
    uint16_t inputs = 9;
    ASSERT_EQ(GetInputsState(1, &inputs), dsOK);
    EXPECT_EQ(inputs, 0);
}

TEST_F(TrafficTest, PushedTransactionsAreDeliveredInOrder) {
    // With traffic off, the log holds nothing but what the test pushes.
    klx45r::test::SetTrafficInterval(0);
    for (uint16_t code : {0x3009, 0x300A, 0x300B}) {
        TTransactionRec transaction{};
        transaction.EventCode = code;
        ASSERT_TRUE(klx45r::test::PushTransaction(1, transaction));
    }
    const std::vector<TTransactionRec> events = Drain();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(+events[0].EventCode, 0x3009);
    EXPECT_EQ(+events[2].EventCode, 0x300B);
    // Pushing to an address that has no reader reports failure.
    EXPECT_FALSE(klx45r::test::PushTransaction(99, TTransactionRec{}));
}

// The traffic and the radio of a reader as its KLX45R.ini section scripts them.
class ScriptedTrafficTest : public TrafficTest {
protected:
    // ResetFromIni comes after the base SetUp and replaces the state that one built, so the
    // connection has to be started again and the pace comes from the ini text. Comparing the
    // messages with an empty vector prints them when the script is not accepted.
    static void Load(const std::string& ini) {
        const std::vector<std::string> messages = klx45r::test::ResetFromIni(ini);
        StartRs485();
        EXPECT_EQ(messages, std::vector<std::string>{});
    }
};

TEST_F(ScriptedTrafficTest, ReaderKeepsItsOwnPace) {
    Load("[bus]\ntraffic_interval_s = 6\n"
         "[reader1]\naddress = 1\ntraffic_interval_ms = 1000\n"
         "[reader2]\naddress = 2\n"
         "[reader3]\naddress = 3\ntraffic_interval_s = 0\n");
    AdvanceClock(5999);
    // The sixth vehicle comes at 5000 ms and must be through all six events by 5999 ms, so the
    // stages of a passage shrink with the interval: at the 6 s pace they take more than 4 s.
    EXPECT_EQ(Drain(1).size(), 36u) << "six vehicles of its own, one a second";
    EXPECT_EQ(Drain(2).size(), 6u) << "one vehicle at the bus's pace";
    EXPECT_TRUE(Drain(3).empty()) << "no traffic at this reader";

    // This changes the pace of the bus. Reader 1 has an interval of its own and goes on, while
    // reader 2 had been using the bus's value and stops.
    klx45r::test::SetTrafficInterval(0);
    AdvanceClock(3000);
    EXPECT_FALSE(Drain(1).empty()) << "the bus's pace is not the reader's";
    EXPECT_TRUE(Drain(2).empty());
}

struct ChannelCase {
    const char* name;
    // Ini lines placed under [reader1]; an empty string leaves the reader at its defaults.
    const char* keys;
    uint8_t channels[4]; // of vehicles 0 to 3
};

// GoogleTest finds PrintTo by the type of its argument and uses it in failure messages; without it
// a struct is shown as raw bytes.
void PrintTo(const ChannelCase& c, std::ostream* os) {
    *os << c.name;
}

class TrafficChannelTest : public ScriptedTrafficTest,
                           public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(TrafficChannelTest, VehiclesComeToTheScriptsChannels) {
    Load(std::string("[bus]\ntraffic_interval_s = 6\n[reader1]\n") + GetParam().keys + "\n");
    const uint8_t first = GetParam().channels[0];
    AdvanceClock(1500);
    uint16_t inputs = 0, tags = 0;
    ASSERT_EQ(GetInputsState(1, &inputs), dsOK);
    EXPECT_EQ(inputs, first == 1 ? 0x3 : 0xC) << "car and gate of the first vehicle's channel";
    ASSERT_EQ(GetNumTags(1, first, &tags), dsOK);
    EXPECT_EQ(tags, 1);

    // Together with the 1500 ms above this makes 23999 ms, just before the fifth vehicle. A
    // vehicle is finished before the next one comes, so event i belongs to vehicle i / 6.
    AdvanceClock(4 * 6000 - 1 - 1500);
    const std::vector<TTransactionRec> events = Drain();
    ASSERT_EQ(events.size(), 24u);
    for (std::size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(events[i].Channel, GetParam().channels[i / 6]) << "event " << i;
    }
}

const ChannelCase kChannels[] = {
    {"Unscripted", "", {1, 2, 1, 2}},
    {"ChannelOneOnly", "traffic_channels = 1", {1, 1, 1, 1}},
    {"ChannelTwoOnly", "traffic_channels = 2", {2, 2, 2, 2}},
    {"Both", "traffic_channels = 1,2", {1, 2, 1, 2}},
};

// The names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Klx45r, TrafficChannelTest, ::testing::ValuesIn(kChannels),
                         [](const auto& info) { return std::string(info.param.name); });

struct FrozenCase {
    const char* name;
    // A mask with the same bits as the inputs: 0x5 freezes both gates and leaves both car sensors
    // working.
    uint16_t frozen;
    uint16_t held; // the reader's inputs key
    std::size_t events;
};

void PrintTo(const FrozenCase& c, std::ostream* os) {
    *os << c.name;
}

class FrozenInputsTest : public ScriptedTrafficTest,
                         public ::testing::WithParamInterface<FrozenCase> {};

// Two vehicles, one a channel: a frozen input keeps the value of inputs
// throughout and makes no events; the others change as before.
TEST_P(FrozenInputsTest, FrozenInputNeverChangesAndMakesNoEvents) {
    const FrozenCase& c = GetParam();
    Load("[bus]\ntraffic_interval_s = 6\n[reader1]\nfrozen_inputs = " + std::to_string(c.frozen) +
         "\ninputs = " + std::to_string(c.held) + "\n");
    uint16_t seenOn = 0;
    uint16_t seenOff = 0;
    // Looks at 0 ms and then every 100 ms up to 11900 ms, which covers both vehicles from arrival
    // to their last event.
    for (int step = 0; step < 120; ++step) {
        AdvanceClock(step == 0 ? 0 : 100);
        uint16_t inputs = 0;
        ASSERT_EQ(GetInputsState(1, &inputs), dsOK);
        EXPECT_EQ(inputs & c.frozen, c.held & c.frozen) << "at " << step * 100 << " ms";
        seenOn |= inputs;
        seenOff |= static_cast<uint16_t>(~inputs);
    }
    // An input that is held on but not frozen is left out too, so this asks for a change only from
    // inputs that start at 0 and are free to move.
    const uint16_t moving = 0xF & ~c.frozen & ~c.held;
    EXPECT_EQ(seenOn & moving, moving) << "the other inputs still come on";
    EXPECT_EQ(seenOff & moving, moving) << "and go off";

    const std::vector<TTransactionRec> events = Drain();
    EXPECT_EQ(events.size(), c.events);
    for (const TTransactionRec& event : events) {
        // Shifts the channel's two bits down, so that bit 1 stands for its gate and bit 2 for its
        // car. For 0x8 and channel 2, 0x8 >> 2 is 2, which rules out car events there.
        const int shift = event.Channel == 1 ? 0 : 2;
        const bool gateEvent = event.EventCode == 0x3003 || event.EventCode == 0x3004;
        const bool carEvent = event.EventCode == 0x3005 || event.EventCode == 0x3006;
        EXPECT_FALSE(gateEvent && (c.frozen >> shift & 1) != 0)
            << "gate event " << event.EventCode << " on channel " << +event.Channel;
        EXPECT_FALSE(carEvent && (c.frozen >> shift & 2) != 0)
            << "car event " << event.EventCode << " on channel " << +event.Channel;
    }
}

// Two vehicles make twelve events and each frozen input takes away two of them, on and off. One
// frozen input leaves 10, two leave 8, and all four leave just the 4 tag events.
const FrozenCase kFrozen[] = {
    {"GateOneNeverChanges", 0x1, 0x0, 10},
    {"GateOneStaysOpen", 0x1, 0x1, 10},
    {"CarTwoNeverSeen", 0x8, 0x0, 10},
    {"GateTwoStaysOpenWhileCarsCome", 0x4, 0x4, 10},
    {"BothGates", 0x5, 0x0, 8},
    {"EverySensor", 0xF, 0x0, 4},
};

INSTANTIATE_TEST_SUITE_P(Klx45r, FrozenInputsTest, ::testing::ValuesIn(kFrozen),
                         [](const auto& info) { return std::string(info.param.name); });

// Two events a vehicle instead of six: the log still fills with the newest
// thousand.
TEST_F(ScriptedTrafficTest, LogOfTagEventsOnlyKeepsTheNewestThousand) {
    Load("[bus]\ntraffic_interval_s = 6\n[reader1]\nfrozen_inputs = 15\n");
    AdvanceClock(24LL * 3600 * 1000);
    EXPECT_EQ(klx45r::test::FindReader(1)->pendingTransactions, 1000u);
    TTransactionRec oldest{};
    ASSERT_EQ(AskTransaction(1, &oldest), dsOK);
    EXPECT_TRUE(oldest.EventCode == 0x3001 || oldest.EventCode == 0x3014) << oldest.EventCode;
    EXPECT_EQ(oldest.Day, 6);
    EXPECT_EQ(oldest.Hour, 8) << "five hundred vehicles, fifty minutes back";
    // A thousand events at two a vehicle are 500 vehicles, and 500 times 6 s is 50 minutes before
    // 09:07:03, which gives 08:17:03.
    EXPECT_EQ(oldest.Minute, 17);
}

// The test interface changes a script mid-way: what happened stays, what
// comes follows the new script.
TEST_F(TrafficTest, ScriptChangedThroughTheTestInterfaceActsFromNow) {
    // At 1000 ms the gate has not opened yet, so the freeze below catches it shut and its two
    // events never come.
    AdvanceClock(1000);
    EXPECT_EQ(Drain().size(), 2u) << "car on the loop, tag read";
    ASSERT_TRUE(
        klx45r::test::UpdateReader(1, [](klx45r::ReaderState& r) { r.script.frozenInputs = 0x1; }));
    // The clock now stands at 12000 ms, the moment the third car arrives on channel 1.
    AdvanceClock(11000);
    std::vector<uint16_t> channelOne;
    std::vector<uint16_t> channelTwo;
    for (const TTransactionRec& event : Drain()) {
        (event.Channel == 1 ? channelOne : channelTwo).push_back(+event.EventCode);
    }
    EXPECT_EQ(channelOne, (std::vector<uint16_t>{0x3006, 0x3014, 0x3005}))
        << "the first car leaves, its gate never opened; the third car comes";
    EXPECT_EQ(channelTwo.size(), 6u) << "the second gate works as before";
    uint16_t inputs = 0;
    ASSERT_EQ(GetInputsState(1, &inputs), dsOK);
    EXPECT_EQ(inputs, 0x2) << "the third car on the loop, its gate shut";
}

struct RadioShareCase {
    const char* name;
    const char* keys;
    uint16_t channel;
    // The reference tag is heard 100 times in 10 s, so these counts equal the share in percent.
    uint16_t tests[4]; // test tag receptions of four cycles of 10 s
};

void PrintTo(const RadioShareCase& c, std::ostream* os) {
    *os << c.name;
}

class RadioShareTest : public ScriptedTrafficTest,
                       public ::testing::WithParamInterface<RadioShareCase> {};

// Each radio test of a channel takes the next share of the list, the last
// one repeating; a stop with no test running takes none.
TEST_P(RadioShareTest, TestTagIsHeardAtTheScriptsShare) {
    const RadioShareCase& c = GetParam();
    Load(std::string("[bus]\ntraffic_interval_s = 0\n[reader1]\n") + c.keys + "\n");
    for (int cycle = 0; cycle < 4; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_EQ(StartRadioTest(1, c.channel, 0x00112233, 0x44556677), dsOK);
        AdvanceClock(10000);
        uint16_t channel = c.channel, etalon = 0, test = 0;
        ASSERT_EQ(StopRadioTest(1, &channel, &etalon, &test), dsOK);
        EXPECT_EQ(etalon, 100);
        EXPECT_EQ(test, c.tests[cycle]);
        // If this idle stop used up a share, the list 30, 60, 95 would give 95 instead of 60 in
        // the second cycle.
        ASSERT_EQ(StopRadioTest(1, &channel, &etalon, &test), dsOK);
        EXPECT_EQ(test, 0) << "nothing running";
    }
}

const RadioShareCase kShares[] = {
    {"Unscripted", "", 1, {90, 90, 90, 90}},
    {"OneShare", "radio_share1 = 50", 1, {50, 50, 50, 50}},
    {"OtherChannelUnchanged", "radio_share1 = 50", 2, {90, 90, 90, 90}},
    {"AntennaMovedCloser", "radio_share1 = 30, 60, 95", 1, {30, 60, 95, 95}},
    {"ListOnChannelTwo", "radio_share2 = 95,20\nradio_share1 = 10", 2, {95, 20, 20, 20}},
    {"NothingHeard", "radio_share2 = 0", 2, {0, 0, 0, 0}},
    {"EveryReception", "radio_share1 = 100", 1, {100, 100, 100, 100}},
};

INSTANTIATE_TEST_SUITE_P(Klx45r, RadioShareTest, ::testing::ValuesIn(kShares),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace klx45r_tests
