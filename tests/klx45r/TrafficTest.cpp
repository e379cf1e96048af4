#include "Klx45rFixture.h"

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

    static std::vector<TTransactionRec> Drain() {
        std::vector<TTransactionRec> delivered;
        for (;;) {
            TTransactionRec transaction{};
            EXPECT_EQ(AskTransaction(1, &transaction), dsOK);
            if (transaction.EventCode == 0) {
                return delivered;
            }
            delivered.push_back(transaction);
        }
    }
};

TEST_F(TrafficTest, EachVehicleRunsThroughSixEventsOldestFirst) {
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
        EXPECT_EQ(+events[i].EventCode, expected[i].code);
        EXPECT_EQ(events[i].Channel, expected[i].channel);
        EXPECT_EQ(+events[i].Year, 2014);
        EXPECT_EQ(events[i].Month, 11);
        EXPECT_EQ(events[i].Day, 5);
        EXPECT_EQ(events[i].Hour, 9);
        EXPECT_EQ(events[i].Minute, 7);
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
    const Moment moments[] = {
        {0, 0x2, 0, 0},    {700, 0x2, 1, 0},  {1500, 0x3, 1, 0}, {3500, 0x1, 1, 0},
        {4400, 0x0, 1, 0}, {4600, 0x0, 0, 0}, {6100, 0x8, 0, 0}, {7300, 0xC, 0, 1},
    };
    std::int64_t now = 0;
    for (const Moment& moment : moments) {
        SCOPED_TRACE(moment.ms);
        AdvanceClock(moment.ms - now);
        now = moment.ms;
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
    EXPECT_EQ(Drain().size(), 6u) << "new traffic is logged again";
}

TEST_F(TrafficTest, LogKeepsTheNewestThousand) {
    AdvanceClock(24LL * 3600 * 1000);
    EXPECT_EQ(klx45r::test::FindReader(1)->pendingTransactions, 1000u);
    TTransactionRec oldest{};
    ASSERT_EQ(AskTransaction(1, &oldest), dsOK);
    EXPECT_EQ(oldest.Day, 6) << "a day later, the first day's events are gone";
    EXPECT_EQ(oldest.Hour, 8);
}

TEST_F(TrafficTest, TransactionsCarryTheReadersClock) {
    ASSERT_EQ(ClearTransactions(1), dsOK);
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
    EXPECT_FALSE(klx45r::test::PushTransaction(99, TTransactionRec{}));
}

} // namespace
} // namespace klx45r_tests
