/*
 * Checks that a library call leaves one line of text with the function's name, its arguments and
 * its result, both in the file named by KLX45R_TRACE and in a log held in memory. The fixture
 * points the variable at a file in a temporary directory; a test then makes its calls and compares
 * Lines(path_) or the call log with the expected text. StartRs485 adds a line of its own, so in
 * tests that use it the first call of interest is at index 1.
 */
#include "Klx45rFixture.h"

#include <QTemporaryDir>

#include <fstream>
#include <string>
#include <vector>

namespace klx45r_tests {
namespace {

using klx45r::test::CallLog;

// A path that can't be opened gives an empty vector, just as an empty file does, so a test that
// must tell the two apart has to open the path itself.
std::vector<std::string> Lines(const std::string& path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
    }
    return lines;
}

class TraceTest : public Klx45rTest {
protected:
    void SetUp() override {
        Klx45rTest::SetUp();
        ASSERT_TRUE(dir_.isValid());
        path_ = dir_.filePath("trace.txt").toStdString();
        setenv("KLX45R_TRACE", path_.c_str(), 1);
    }
    void TearDown() override {
        // Otherwise later tests in the same process would go on tracing into a directory that is
        // removed together with dir_.
        unsetenv("KLX45R_TRACE");
        Klx45rTest::TearDown();
    }

    QTemporaryDir dir_;
    std::string path_;
};

TEST_F(TraceTest, ConnectionStartAndReadsAreTracedInDecimal) {
    uint16_t mode = 9;
    uint8_t address = 0;
    TReaderVersion version{};
    ASSERT_EQ(DllStarted(), 0);
    SetServerIp(0xC0A80048);
    SetReaderIp(0xC0A800C6);
    DllStart(1);
    DllStarted();
    // mode goes in as 9 and the trace must show 0: an output argument is written with the value it
    // has after the call.
    GetDeviceMode(1, &mode);
    GetVersion(1, &version);
    GetReaderAddr(&address);
    const std::vector<std::string> expected = {
        "DllStarted -> 0",
        "SetServerIp 3232235592 -> 0",
        "SetReaderIp 3232235718 -> 0",
        "DllStart 1 -> 0",
        "DllStarted -> 1",
        "GetDeviceMode 1 0 -> 0",
        "GetVersion 1 [75 88 52 53 82 1 12] -> 0",
        "GetReaderAddr 1 -> 0",
    };
    EXPECT_EQ(Lines(path_), expected);
    EXPECT_EQ(CallLog(), expected);
}

TEST_F(TraceTest, ArgumentsComeInCallOrderAndFailuresReturnNothing) {
    StartRs485();
    uint16_t a = 0, b = 0, c = 0, d = 0;
    uint16_t ch = 2;
    TAccessConfig access{};
    GetRfChannelsStat(1, &a, &b, &c, &d);
    SetTagMemTime(1, 2, 990);
    SetRelayParams(1, 1, 70000);
    GetRelayParams(9, &a, &b, &c, &d);
    StopRadioTest(1, &ch, &a, &b);
    StopRadioTest(1, nullptr, &a, &b);
    SetAccessConfig(1, 1, &access);
    const std::vector<std::string> lines = Lines(path_);
    // One line from StartRs485 and one for each of the seven calls above.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[1], "GetRfChannelsStat 1 1 1 0 0 -> 0");
    EXPECT_EQ(lines[2], "SetTagMemTime 1 2 990 -> 0");
    EXPECT_EQ(lines[3], "SetRelayParams 1 1 70000 -> 1");
    // A failed call shows its inputs but none of its outputs, so the four pointers leave no trace
    // here, while SetRelayParams above still shows all it was given.
    EXPECT_EQ(lines[4], "GetRelayParams 9 -> 4");
    EXPECT_EQ(lines[5], "StopRadioTest 1 2 0 0 -> 0");
    EXPECT_EQ(lines[6], "StopRadioTest 1 null -> 1");
    std::string zeros = "0";
    for (std::size_t i = 1; i < sizeof(TAccessConfig); ++i) {
        zeros += " 0";
    }
    EXPECT_EQ(lines[7], "SetAccessConfig 1 1 [" + zeros + "] -> 0");
}

TEST_F(TraceTest, PasswordIsMaskedInTheTraceButKeptForTests) {
    StartRs485();
    uint8_t password[KLX_PASSWORD_BUFFER] = {'h', 'u', 'n', 't', 'e', 'r', '2'};
    // The length 8 counts the seven letters and the zero after them.
    ASSERT_EQ(SetWebPassword(1, password, 8), dsOK);
    const std::string line = "SetWebPassword 1 *** 8 -> 0";
    EXPECT_EQ(Lines(path_).back(), line);
    const klx45r::CallRecord call = klx45r::test::Calls().back();
    EXPECT_EQ(call.text, line);
    EXPECT_EQ(call.operation, "SetWebPassword");
    // The record keeps the whole array, not just the 8 bytes the call was told of.
    EXPECT_EQ(call.buffer, std::vector<uint8_t>(password, password + sizeof password));
}

TEST_F(TraceTest, CallsKeepTheBytesOfEachRecord) {
    StartRs485();
    uint8_t name[KLX_NAME_BUFFER] = {'G', 'a', 't', 'e', '1'};
    uint8_t readBack[KLX_NAME_BUFFER] = {};
    TTransactionRec transaction{};
    ASSERT_EQ(SetWebName(1, name, 6), dsOK);
    ASSERT_EQ(GetWebName(1, readBack), dsOK);
    ASSERT_EQ(AskTransaction(1, &transaction), dsOK);
    const std::vector<klx45r::CallRecord> calls = klx45r::test::Calls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[1].buffer, std::vector<uint8_t>(name, name + sizeof name));
    EXPECT_EQ(calls[2].buffer, calls[1].buffer);
    EXPECT_EQ(calls[3].buffer, std::vector<uint8_t>(sizeof(TTransactionRec), 0));
    // Searching from position 0 backwards can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(calls[3].text.rfind("AskTransaction 1 [0 0 ", 0), 0u);
}

TEST_F(TraceTest, RecordingOffKeepsNothingInMemoryButTheFileGoesOn) {
    klx45r::test::SetRecording(false);
    DllStarted();
    EXPECT_TRUE(CallLog().empty());
    EXPECT_EQ(Lines(path_), std::vector<std::string>{"DllStarted -> 0"});
    klx45r::test::SetRecording(true);
    DllStarted();
    // The call just recorded gives the clear something to remove.
    klx45r::test::ClearCallLog();
    EXPECT_TRUE(CallLog().empty());
}

TEST_F(TraceTest, EmptyVariableWritesNoFile) {
    setenv("KLX45R_TRACE", "", 1);
    DllStarted();
    EXPECT_FALSE(std::ifstream(path_).good());
    EXPECT_EQ(CallLog().size(), 1u);
}

} // namespace
} // namespace klx45r_tests
