/*
 * Checks how injected faults and time-outs show up in the statuses of library calls and in
 * simulated time. FaultTest starts RS-485 with a time-out of 0 and a second reader at address 5,
 * so its cases arm a fault and then look at the status that comes back. TimeoutTest keeps the
 * default time-out and starts the bus only where a case needs it, because there the difference
 * between two Now() readings is the result. An armed fault lasts until its count is used up or
 * ClearFaults is called.
 */
#include "Klx45rFixture.h"

#include <vector>

namespace klx45r_tests {
namespace {

using klx45r::test::AdvanceClock;
using klx45r::test::InjectFault;
using klx45r::test::Now;

class FaultTest : public Klx45rTest {
protected:
    void SetUp() override {
        Klx45rTest::SetUp();
        klx45r::test::SetTimeout(0);
        ASSERT_TRUE(klx45r::test::AddReader(OtherReader(5, 5)));
        StartRs485();
    }
};

// Only the status matters to the callers; the mode that was read is dropped.
DeviceStatus ModeAt(uint16_t address) {
    uint16_t mode = 0;
    return GetDeviceMode(address, &mode);
}

struct FaultCountCase {
    const char* name;
    // 0 sets no limit, as the row Always shows.
    unsigned count;
    std::vector<DeviceStatus> answers;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const FaultCountCase& c, std::ostream* os) {
    *os << c.name;
}

class FaultCountTest : public FaultTest, public ::testing::WithParamInterface<FaultCountCase> {};

TEST_P(FaultCountTest, FaultAnswersAsOftenAsAsked) {
    ASSERT_TRUE(InjectFault("GetDeviceMode", dsBadCrc, GetParam().count));
    std::vector<DeviceStatus> answers;
    // The row's expected answers set the number of calls, so a limited row needs one more answer
    // than its count: 3 faults, then dsOK on the fourth call.
    for (std::size_t i = 0; i < GetParam().answers.size(); ++i) {
        answers.push_back(ModeAt(1));
    }
    EXPECT_EQ(answers, GetParam().answers);
}

const FaultCountCase kFaultCounts[] = {
    {"Once", 1, {dsBadCrc, dsOK, dsOK}},
    {"ThreeTimes", 3, {dsBadCrc, dsBadCrc, dsBadCrc, dsOK}},
    {"Always", 0, {dsBadCrc, dsBadCrc, dsBadCrc, dsBadCrc, dsBadCrc}},
};

INSTANTIATE_TEST_SUITE_P(Klx45r, FaultCountTest, ::testing::ValuesIn(kFaultCounts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FaultTest, FaultForOneAddressSparesTheOthers) {
    // The operation name matches in any case, and the fourth argument limits the fault to address
    // 5.
    ASSERT_TRUE(InjectFault("getdevicemode", dsDataError, 0, 5));
    EXPECT_EQ(ModeAt(1), dsOK);
    EXPECT_EQ(ModeAt(5), dsDataError);
    EXPECT_EQ(ModeAt(5), dsDataError);
    EXPECT_EQ(ModeAt(1), dsOK);
}

TEST_F(FaultTest, FaultTouchesOnlyItsOperation) {
    ASSERT_TRUE(InjectFault("GetVersion", dsTimeout, 0));
    TReaderVersion version{};
    EXPECT_EQ(GetVersion(1, &version), dsTimeout);
    EXPECT_EQ(ModeAt(1), dsOK);
}

TEST_F(FaultTest, FaultedWriteDoesNotReachTheReader) {
    ASSERT_TRUE(InjectFault("SetDeviceMode", dsBadCrc, 1));
    EXPECT_EQ(SetDeviceMode(1, 3), dsBadCrc);
    // Mode 3 was sent, so 0 shows that the fault answered in place of the write, not after it.
    EXPECT_EQ(klx45r::test::FindReader(1)->params.mode, 0);
}

TEST_F(FaultTest, FaultOnStartKeepsTheLibraryStopped) {
    ASSERT_EQ(DllStop(), dsOK);
    ASSERT_TRUE(InjectFault("DllStart", dsInterfaceError, 1));
    EXPECT_EQ(DllStart(0), dsInterfaceError);
    EXPECT_EQ(DllStarted(), 0);
    // The failed start used up the single fault, so the same call now succeeds.
    EXPECT_EQ(DllStart(0), dsOK);
    EXPECT_EQ(DllStarted(), 1);
}

TEST_F(FaultTest, FaultIsNotUsedUpWhileTheLibraryIsStopped) {
    ASSERT_EQ(DllStop(), dsOK);
    ASSERT_TRUE(InjectFault("GetDeviceMode", dsBadCrc, 1));
    // The stopped library answers before the fault is looked at, which leaves its one use for the
    // call after StartRs485.
    EXPECT_EQ(ModeAt(1), dsTimeout);
    StartRs485();
    EXPECT_EQ(ModeAt(1), dsBadCrc);
}

TEST_F(FaultTest, UnknownOperationIsRefusedAndClearFaultsEndsThemAll) {
    EXPECT_FALSE(InjectFault("GetEverything", dsBadCrc, 0));
    ASSERT_TRUE(InjectFault("GetDeviceMode", dsBadCrc, 0));
    klx45r::test::ClearFaults();
    EXPECT_EQ(ModeAt(1), dsOK);
}

class TimeoutTest : public Klx45rTest {};

TEST_F(TimeoutTest, TimeoutAdvancesTheManualClockInsteadOfSleeping) {
    StartRs485();
    const std::int64_t before = Now();
    EXPECT_EQ(ModeAt(2), dsTimeout);
    EXPECT_EQ(Now() - before, 300) << "the default time-out";
    klx45r::test::SetTimeout(250);
    EXPECT_EQ(ModeAt(2), dsTimeout);
    // Measured from the same start: 300 + 250.
    EXPECT_EQ(Now() - before, 550);
    EXPECT_EQ(ModeAt(1), dsOK);
    EXPECT_EQ(Now() - before, 550) << "an answer costs no simulated time";
}

TEST_F(TimeoutTest, StoppedLibraryAndTimeoutFaultTakeTheTimeoutToo) {
    const std::int64_t before = Now();
    EXPECT_EQ(ModeAt(1), dsTimeout);
    StartRs485();
    ASSERT_TRUE(InjectFault("GetDeviceMode", dsTimeout, 1));
    EXPECT_EQ(ModeAt(1), dsTimeout);
    // 300 for the call to the stopped library and 300 for the injected dsTimeout.
    EXPECT_EQ(Now() - before, 600);
}

TEST_F(TimeoutTest, ClockFunctionMakesTimeoutsFree) {
    std::int64_t fake = kStartMs;
    klx45r::test::UseClock([&fake] { return fake; });
    StartRs485();
    EXPECT_EQ(ModeAt(2), dsTimeout);
    EXPECT_EQ(Now(), kStartMs);
    fake += 1000;
    EXPECT_EQ(Now(), kStartMs + 1000);
    // The clock function refers to the local fake, so it is replaced before fake goes out of
    // scope.
    klx45r::test::UseManualClock(kStartMs);
}

TEST_F(TimeoutTest, AdvanceClockMovesOnlyTheManualClock) {
    AdvanceClock(1234);
    EXPECT_EQ(Now(), kStartMs + 1234);
}

} // namespace
} // namespace klx45r_tests
