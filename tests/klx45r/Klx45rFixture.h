// A fresh simulated bus on a manual clock for every test, recording calls.
#pragma once

#include "Klx45Dll.h"
#include "Klx45Test.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>

namespace klx45r_tests {

// Wednesday, 5 November 2014, 09:07:03 UTC.
constexpr std::int64_t kStartMs = 1415178423000;
constexpr std::uint32_t kDefaultReaderIp = 0xC0A800C6; // 192.168.0.198

class Klx45rTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        klx45r::test::UseManualClock(kStartMs);
        klx45r::test::ResetToDefaults();
        klx45r::test::SetTrafficInterval(0);
        klx45r::test::SetRecording(true);
    }

    void TearDown() override {
        klx45r::test::SetRecording(false);
        klx45r::test::ResetToDefaults();
    }

    static void StartRs485() { ASSERT_EQ(DllStart(0), dsOK); }
    static void StartEthernet(std::uint32_t readerIp = kDefaultReaderIp) {
        ASSERT_EQ(SetReaderIp(readerIp), dsOK);
        ASSERT_EQ(DllStart(1), dsOK);
    }
    // A second reader with its own address, IP and version.
    static klx45r::ReaderState OtherReader(std::uint16_t address, std::uint8_t lastOctet) {
        klx45r::ReaderState reader = klx45r::test::DefaultReader();
        reader.address = address;
        reader.network.ReaderIp[3] = lastOctet;
        reader.version.Bytes[5] = 2;
        reader.version.Bytes[6] = static_cast<std::uint8_t>(address);
        return reader;
    }
};

} // namespace klx45r_tests
