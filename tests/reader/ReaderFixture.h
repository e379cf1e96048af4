// Two simulated readers on one RS-485 bus (addresses 1 and 5), no traffic,
// no time-out wait, every call recorded.
#pragma once

#include "Klx45Dll.h"
#include "Klx45Test.h"
#include "ReaderConfig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace reader_tests {

constexpr std::uint16_t kFirst = 1;
constexpr std::uint16_t kSecond = 5;

class TwoReaders : public ::testing::Test {
protected:
    // Resetting comes first, since it would undo the clock, traffic and time-out settings below. A
    // failed ASSERT leaves SetUp at once and the test body is skipped, but TearDown still runs.
    void SetUp() override {
        klx45r::test::ResetToDefaults();
        klx45r::test::UseManualClock(1415178423000);
        klx45r::test::SetTrafficInterval(0);
        klx45r::test::SetTimeout(0);
        klx45r::ReaderState second = klx45r::test::DefaultReader();
        // Starts as a copy of the default reader, so address, IP address, MAC address and name are
        // changed to keep the two apart.
        second.address = kSecond;
        second.network.ReaderIp[3] = 199;
        second.network.Mac[5] = 0x05;
        second.name = "South gate";
        ASSERT_TRUE(klx45r::test::AddReader(second));
        ASSERT_EQ(DllStart(0), dsOK);
        // Switched on after DllStart, so that a test's records begin with its own calls.
        klx45r::test::SetRecording(true);
    }
    void TearDown() override {
        klx45r::test::SetRecording(false);
        klx45r::test::ResetToDefaults();
    }

public:
    static reader::Connection At(std::uint16_t address) {
        return reader::Connection{false, QString(), address};
    }

protected:
    // The trace lines of the calls whose operation starts with `prefix`.
    static std::vector<std::string> CallsOf(const std::string& prefix) {
        std::vector<std::string> out;
        // rfind from position 0 can match only at the start, so this is a prefix test; an empty
        // prefix takes every call.
        for (const klx45r::CallRecord& c : klx45r::test::Calls())
            if (c.operation.rfind(prefix, 0) == 0)
                out.push_back(c.text);
        return out;
    }
    // Keeps call order and repeats, so a test can compare whole sequences.
    static std::vector<std::string> Operations() {
        std::vector<std::string> out;
        for (const klx45r::CallRecord& c : klx45r::test::Calls())
            out.push_back(c.operation);
        return out;
    }
};

} // namespace reader_tests
