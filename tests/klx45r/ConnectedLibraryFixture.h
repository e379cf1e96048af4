// The library started against an emulator's socket in a temporary folder of
// the test's own, recording its calls.
#pragma once

#include "EmulatorProcess.h"
#include "Klx45Dll.h"
#include "Klx45Test.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace klx45r_tests {

class ConnectedLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.Path().empty());
        socket_ = folder_.Path() + "/sim.sock";
        klx45r::test::UseHostClock();
        klx45r::test::ResetToDefaults();
        klx45r::test::SetRecording(true);
        setenv("KLX45R_EMULATOR", socket_.c_str(), 1);
    }

    void TearDown() override {
        DllStop();
        unsetenv("KLX45R_EMULATOR");
        klx45r::test::SetRecording(false);
        klx45r::test::ResetToDefaults();
    }

    static std::string LastCall() {
        const std::vector<std::string> log = klx45r::test::CallLog();
        return log.empty() ? std::string() : log.back();
    }

    TempFolder folder_;
    std::string socket_;
};

} // namespace klx45r_tests
