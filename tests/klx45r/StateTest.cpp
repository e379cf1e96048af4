/*
 * Drives the library's calls against the simulated reader at address 1 and checks its defaults,
 * what it keeps after a write, what it refuses, and its clock, radio test, inputs and tags. Each
 * test begins with a reset bus and a started RS485 connection. Values mostly go in and out through
 * the device calls, while FindReader and UpdateReader reach the simulated state directly. Two
 * tables, one of writes and one of refused calls, feed the parameterized tests. The clock is
 * manual and moved by AdvanceClock, so times and counts can be compared exactly.
 */
#include "Klx45rFixture.h"

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace klx45r_tests {
namespace {

using klx45r::ReaderState;
using klx45r::test::FindReader;

// Returns a copy, so a snapshot taken before a call is not changed by it. The lookup result is not
// checked: call this only while a reader has address 1.
ReaderState Reader1() {
    return *FindReader(1);
}

class StateTest : public Klx45rTest {
protected:
    // The base class has to go first, as it resets the bus and the clock that the connection is
    // then started on.
    void SetUp() override {
        Klx45rTest::SetUp();
        StartRs485();
    }
};

TEST_F(StateTest, DefaultsDescribeAUsefulReader) {
    // Output variables start at values the calls should not return, so a call that reports success
    // without writing its result fails the checks below.
    uint16_t mode = 9;
    TReaderVersion version{};
    uint8_t serial[KLX_SERIAL_BUFFER];
    // The fill makes untouched bytes visible: the zero expected in byte 14 can then only come from
    // the call.
    std::memset(serial, 0xEE, sizeof serial);
    uint16_t active1 = 0, active2 = 0, extra1 = 7, extra2 = 7;
    ASSERT_EQ(GetDeviceMode(1, &mode), dsOK);
    ASSERT_EQ(GetVersion(1, &version), dsOK);
    ASSERT_EQ(ReadSerial(1, serial), dsOK);
    // All four pointers are needed even though just two results are checked, because the call
    // refuses a null in any place tried in kRefusedCases.
    ASSERT_EQ(GetRfChannelsStat(1, &active1, &active2, &extra1, &extra2), dsOK);
    EXPECT_EQ(mode, 0);
    EXPECT_EQ(version.Bytes[5], 1);
    EXPECT_EQ(version.Bytes[6], 12);
    EXPECT_NE(std::vector<uint8_t>(serial, serial + 7), std::vector<uint8_t>(7, 0));
    EXPECT_EQ(serial[14], 0) << "the whole 15-byte buffer is written";
    EXPECT_NE(active1, 0);
    EXPECT_NE(active2, 0);

    TAccessConfig access{};
    ASSERT_EQ(GetAccessConfig(1, 2, &access), dsOK);
    // The unary plus passes a plain integer instead of a reference to the field, which matters
    // where a packed struct puts the field at an unaligned address.
    EXPECT_EQ(+access.CarWaitTime, 100);
    EXPECT_EQ(+access.AccWaitTime, 50);
    EXPECT_EQ(+access.GateWaitTime, 300);
    EXPECT_EQ(+access.AccDefaultTime, 200);
    EXPECT_EQ(access.CarSensor, 1);
    EXPECT_EQ(access.GateSens, 1);
    for (uint8_t b : access.Reserved) {
        EXPECT_NE(b, 0);
    }

    NetworkConfigRecord network{};
    ASSERT_EQ(GetNetworkConfig(1, &network), dsOK);
    const uint8_t ip[4] = {192, 168, 0, 198}, host[4] = {192, 168, 0, 72};
    const uint8_t mask[4] = {255, 255, 255, 0}, dns2[4] = {192, 168, 0, 2};
    EXPECT_EQ(std::memcmp(network.ReaderIp, ip, 4), 0);
    EXPECT_EQ(std::memcmp(network.HostIp, host, 4), 0);
    EXPECT_EQ(std::memcmp(network.NetMask, mask, 4), 0);
    EXPECT_EQ(std::memcmp(network.SecDns, dns2, 4), 0);

    uint8_t name[KLX_NAME_BUFFER];
    std::memset(name, 0xEE, sizeof name);
    ASSERT_EQ(GetWebName(1, name), dsOK);
    EXPECT_STREQ(reinterpret_cast<const char*>(name), "KL-X45-R");
    // The buffer was filled with 0xEE, so a zero in its last byte shows that the call writes past
    // the name up to the end.
    EXPECT_EQ(name[KLX_NAME_BUFFER - 1], 0);

    TRadioConfig radio{};
    ASSERT_EQ(GetRadioConfig(1, 1, &radio), dsOK);
    // 101 is 2 * 50 + 1: the channel number sits above the lowest bit, and that bit is set for RX.
    EXPECT_EQ(radio.Bytes[14], 101) << "RX mode on RF channel 50";
    EXPECT_NE(radio.Bytes[15], 0) << "marker";
}

// One row per settable value: write it, then check what the reader reports.
struct WriteCase {
    const char* name;
    std::function<DeviceStatus()> write;
    // Makes its own assertions and so returns nothing, as ASSERT macros need a void function.
    std::function<void()> readBack;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const WriteCase& c, std::ostream* os) {
    *os << c.name;
}

// StateTest already brings in the GoogleTest base class, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class WriteReadBackTest : public StateTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WriteReadBackTest, ValueWrittenIsReadBack) {
    // A refused write ends the test here, before the read-back can report differences that merely
    // follow from it.
    ASSERT_EQ(GetParam().write(), dsOK);
    GetParam().readBack();
}

// Used both for writing and for the expected value, so it must give the same bytes on every call.
// The memset also clears any padding, as the result is compared with memcmp.
TAccessConfig SampleAccess() {
    TAccessConfig access{};
    std::memset(&access, 0, sizeof access);
    access.CheckOpposit = 1;
    access.DelProcessed = 1;
    access.WaitTag = 70;
    access.AccDefaultTime = 1234;
    const uint8_t reserved[4] = {9, 8, 7, 6};
    std::memcpy(access.Reserved, reserved, 4);
    return access;
}

NetworkConfigRecord SampleNetwork() {
    NetworkConfigRecord network{};
    // Byte i gets 10 + i, so the 30-byte record runs from 10 to 39 and a shifted or swapped field
    // can't go unnoticed.
    for (std::size_t i = 0; i < sizeof network; ++i) {
        reinterpret_cast<uint8_t*>(&network)[i] = static_cast<uint8_t>(10 + i);
    }
    return network;
}

// Each row runs on a freshly reset reader, so rows don't depend on their order. Values are chosen
// to differ from the defaults, or a write without effect would pass.
const WriteCase kWriteCases[] = {
    {"Mode", [] { return SetDeviceMode(1, 4); },
     [] {
         uint16_t mode = 0;
         ASSERT_EQ(GetDeviceMode(1, &mode), dsOK);
         EXPECT_EQ(mode, 4);
     }},
    {"ChannelActivity", [] { return SetChannelActivity(1, 2, 0); },
     [] {
         // Both activity results start opposite to what is expected: a1 at 0 must become nonzero,
         // a2 at 9 must become 0.
         uint16_t a1 = 0, a2 = 9, e1 = 0, e2 = 0;
         ASSERT_EQ(GetRfChannelsStat(1, &a1, &a2, &e1, &e2), dsOK);
         EXPECT_NE(a1, 0);
         EXPECT_EQ(a2, 0);
     }},
    {"TagMemTime", [] { return SetTagMemTime(1, 1, 5110); },
     [] {
         uint16_t t1 = 0, t2 = 0;
         ASSERT_EQ(GetTagMemTime(1, 1, &t1), dsOK);
         ASSERT_EQ(GetTagMemTime(1, 2, &t2), dsOK);
         EXPECT_EQ(t1, 5110);
         EXPECT_EQ(t2, 30) << "the other channel keeps its value";
     }},
    {"Dumping", [] { return SetDumping(1, 2, 31); },
     [] {
         uint16_t d = 0;
         ASSERT_EQ(GetDumping(1, 2, &d), dsOK);
         EXPECT_EQ(d, 31);
     }},
    {"AccessConfig",
     [] {
         const TAccessConfig access = SampleAccess();
         return SetAccessConfig(1, 1, &access);
     },
     [] {
         TAccessConfig access{};
         ASSERT_EQ(GetAccessConfig(1, 1, &access), dsOK);
         const TAccessConfig expected = SampleAccess();
         EXPECT_EQ(std::memcmp(&access, &expected, sizeof access), 0);
     }},
    {"RelayTimes",
     [] {
         // Returns the first failure, so a successful second write can't hide it.
         const DeviceStatus first = SetRelayParams(1, 1, 120);
         return first != dsOK ? first : SetRelayParams(1, 2, 5110);
     },
     [] {
         uint16_t a34 = 0, a12 = 0, t1 = 0, t2 = 0;
         ASSERT_EQ(GetRelayParams(1, &a34, &a12, &t1, &t2), dsOK);
         EXPECT_EQ(t1, 120);
         EXPECT_EQ(t2, 5110);
     }},
    {"RelayActivityInSwappedOrder", [] { return SetRelayActivity(1, 0, 1); },
     [] {
         // The setter takes the flag of relays 1 and 2 first, while the getter returns that of 3
         // and 4 first. Setting (0, 1) must therefore read back as a34 = 1 and a12 = 0.
         uint16_t a34 = 0, a12 = 9, t1 = 0, t2 = 0;
         ASSERT_EQ(GetRelayParams(1, &a34, &a12, &t1, &t2), dsOK);
         EXPECT_EQ(a34, 1);
         EXPECT_EQ(a12, 0);
     }},
    {"RadioConfig",
     [] {
         TRadioConfig radio{};
         // Gives the bytes 200 to 215. Byte 14 becomes 214 on channel 2, so channel 1 still
         // holding 101 there shows that the write stayed on its own channel.
         for (uint8_t i = 0; i < 16; ++i) {
             radio.Bytes[i] = static_cast<uint8_t>(200 + i);
         }
         return SetRadioConfig(1, 2, &radio);
     },
     [] {
         TRadioConfig one{}, two{};
         ASSERT_EQ(GetRadioConfig(1, 1, &one), dsOK);
         ASSERT_EQ(GetRadioConfig(1, 2, &two), dsOK);
         EXPECT_EQ(two.Bytes[0], 200);
         EXPECT_EQ(two.Bytes[15], 215);
         EXPECT_EQ(one.Bytes[14], 101) << "channel 1 untouched";
     }},
    {"NetworkConfig",
     [] {
         const NetworkConfigRecord network = SampleNetwork();
         return SetNetworkConfig(1, &network, 30);
     },
     [] {
         // Larger than the 30-byte record and filled beforehand, so that byte 30 shows whether the
         // call writes past the record.
         uint8_t buffer[64];
         std::memset(buffer, 0xEE, sizeof buffer);
         ASSERT_EQ(GetNetworkConfig(1, buffer), dsOK);
         const NetworkConfigRecord expected = SampleNetwork();
         EXPECT_EQ(std::memcmp(buffer, &expected, 30), 0);
         EXPECT_EQ(buffer[30], 0xEE) << "only the record is written";
     }},
    {"WebName",
     [] {
         uint8_t buffer[KLX_NAME_BUFFER] = {'G', 'a', 't', 'e', '1'};
         // The count includes the terminating zero: five letters and one zero make 6.
         return SetWebName(1, buffer, 6);
     },
     [] {
         uint8_t buffer[KLX_NAME_BUFFER];
         ASSERT_EQ(GetWebName(1, buffer), dsOK);
         EXPECT_STREQ(reinterpret_cast<const char*>(buffer), "Gate1");
         EXPECT_EQ(Reader1().name, "Gate1");
     }},
    {"WebPassword",
     [] {
         uint8_t buffer[KLX_PASSWORD_BUFFER] = {'s', 'e', 'c', 'r', 'e', 't'};
         return SetWebPassword(1, buffer, 7);
     },
     [] { EXPECT_EQ(Reader1().webPassword, "secret"); }},
    {"EmptyWebPassword",
     [] {
         // A count of 1 covers just the terminating zero, which is how an empty password is set.
         uint8_t buffer[KLX_PASSWORD_BUFFER] = {};
         return SetWebPassword(1, buffer, 1);
     },
     [] {
         EXPECT_EQ(Reader1().webPassword, "");
         // The recorded buffer holds 32 bytes although the count was 1. This looks at the last
         // recorded call, so a device call added ahead of it would be checked instead; it also
         // relies on the fixture turning recording on.
         EXPECT_EQ(klx45r::test::Calls().back().buffer, std::vector<uint8_t>(32, 0));
     }},
};

INSTANTIATE_TEST_SUITE_P(Klx45r, WriteReadBackTest, ::testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Changes settings of several kinds together with the name, password and address, then checks
// which of them the reset takes back and which it leaves.
TEST_F(StateTest, ResetRestoresSettingsButKeepsIdentityNameAndPassword) {
    uint8_t name[KLX_NAME_BUFFER] = {'N', 'o', 'r', 't', 'h'};
    uint8_t password[KLX_PASSWORD_BUFFER] = {'p', 'w'};
    const TAccessConfig access = SampleAccess();
    ASSERT_EQ(SetDeviceMode(1, 3), dsOK);
    ASSERT_EQ(SetTagMemTime(1, 2, 990), dsOK);
    ASSERT_EQ(SetAccessConfig(1, 1, &access), dsOK);
    ASSERT_EQ(SetRelayActivity(1, 0, 1), dsOK);
    ASSERT_EQ(SetWebName(1, name, 6), dsOK);
    ASSERT_EQ(SetWebPassword(1, password, 3), dsOK);
    // Has to be the last change: from here on the reader answers at 7, and the calls above use
    // address 1.
    ASSERT_EQ(SetReaderAddr(1, 7), dsOK);

    ASSERT_EQ(ResetReaderParams(7), dsOK);

    const ReaderState reader = *FindReader(7);
    const ReaderState defaults = klx45r::test::DefaultReader();
    EXPECT_EQ(reader.params.mode, 0);
    EXPECT_EQ(reader.params.channels[1].memTime, 30);
    EXPECT_EQ(std::memcmp(&reader.params.channels[0].access, &defaults.params.channels[0].access,
                          sizeof(TAccessConfig)),
              0);
    // Relays 1 and 2 were switched off above, so the 1 can only come from the reset.
    EXPECT_EQ(reader.params.relays.active12, 1);
    EXPECT_EQ(reader.name, "North");
    EXPECT_EQ(reader.webPassword, "pw");
    EXPECT_EQ(reader.address, 7);
}

TEST_F(StateTest, ClearWebPasswordRemovesIt) {
    uint8_t password[KLX_PASSWORD_BUFFER] = {'p', 'w'};
    ASSERT_EQ(SetWebPassword(1, password, 3), dsOK);
    ASSERT_EQ(ClearWebPassword(1), dsOK);
    EXPECT_EQ(Reader1().webPassword, "");
}

// Calls the reader refuses, or the library refuses before sending.
struct RefusedCase {
    const char* name;
    std::function<DeviceStatus()> call;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

// Built like WriteReadBackTest: the started reader comes from StateTest, the refused call from the
// table.
class RefusedCallTest : public StateTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedCallTest, AnswersInvalidParamAndChangesNothing) {
    const ReaderState before = Reader1();
    EXPECT_EQ(GetParam().call(), dsInvalidParam);
    // Looks the reader up again without assuming it is there, since the rows that set an address
    // would move it if they were accepted.
    const auto after = FindReader(1);
    ASSERT_TRUE(after.has_value()) << "the reader kept its address";
    // Compares the settings that calls in the table aim at, such as the mode, the name and the
    // clock, and not the whole state.
    EXPECT_EQ(after->params.mode, before.params.mode);
    EXPECT_EQ(after->name, before.name);
    EXPECT_EQ(after->clockOffsetMs, before.clockOffsetMs);
    EXPECT_EQ(after->params.relays.time1, before.params.relays.time1);
    EXPECT_EQ(after->params.channels[0].memTime, before.params.channels[0].memTime);
}

// Shared targets at namespace scope, which lambdas can use without a capture. They give the calls
// valid pointers wherever the pointer is not the reason for the refusal; their contents are not
// checked.
uint16_t word;
uint32_t dword;
uint8_t byteBuffer[64];

// Each row has one thing wrong and is otherwise valid, so the refusal can be put down to it. Many
// values lie one step outside the range: channels 0 and 3 around 1 and 2, mode 5 after the
// accepted 4, a name count of 65 for a 64-byte buffer.
const RefusedCase kRefusedCases[] = {
    {"ChannelZero", [] { return GetTagMemTime(1, 0, &word); }},
    {"ChannelThree", [] { return SetTagMemTime(1, 3, 100); }},
    {"RadioTestChannel", [] { return StartRadioTest(1, 5, 1, 2); }},
    {"StopRadioTestChannel",
     [] {
         // The channel is passed by pointer here, so the bad value 0 needs a variable of its own.
         uint16_t ch = 0;
         return StopRadioTest(1, &ch, &word, &word);
     }},
    {"NullMode", [] { return GetDeviceMode(1, nullptr); }},
    {"NullVersion", [] { return GetVersion(1, nullptr); }},
    {"NullReaderAddr", [] { return GetReaderAddr(nullptr); }},
    {"NullOneOfFour", [] { return GetRfChannelsStat(1, &word, &word, nullptr, &word); }},
    {"NullAccessConfig", [] { return SetAccessConfig(1, 1, nullptr); }},
    {"NullStopChannel", [] { return StopRadioTest(1, nullptr, &word, &word); }},
    {"NullPassword", [] { return SetWebPassword(1, nullptr, 1); }},
    {"NullNetworkBuffer", [] { return GetNetworkConfig(1, nullptr); }},
    {"NullDateWord", [] { return GetDateTime(1, &dword, nullptr); }},
    {"NullTransaction", [] { return AskTransaction(1, nullptr); }},
    {"ModeFive", [] { return SetDeviceMode(1, 5); }},
    {"AddressZero", [] { return SetReaderAddr(1, 0); }},
    {"Address241", [] { return SetReaderAddr(1, 241); }},
    {"RelayThree", [] { return SetRelayParams(1, 3, 30); }},
    {"RelayTimeTooLong", [] { return SetRelayParams(1, 1, 70000); }},
    {"NameCountZero", [] { return SetWebName(1, byteBuffer, 0); }},
    {"NameCountPastBuffer", [] { return SetWebName(1, byteBuffer, 65); }},
    {"PasswordCountPastBuffer", [] { return SetWebPassword(1, byteBuffer, 33); }},
    {"NetworkLength29",
     [] {
         // One byte less than the length of 30 that the NetworkConfig row writes with success.
         const NetworkConfigRecord network{};
         return SetNetworkConfig(1, &network, 29);
     }},
    {"Month13", [] { return SetDateTime(1, 9 << 16, (2014u << 16) | (13 << 8) | 1); }},
    {"February30", [] { return SetDateTime(1, 0, (2015u << 16) | (2 << 8) | 30); }},
    {"Hour24", [] { return SetDateTime(1, 24 << 16, (2014u << 16) | (3 << 8) | 1); }},
    {"InterfaceTwo", [] { return DllStart(2); }},
};

INSTANTIATE_TEST_SUITE_P(Klx45r, RefusedCallTest, ::testing::ValuesIn(kRefusedCases),
                         [](const auto& info) { return std::string(info.param.name); });

// SetUp has already started the library, so the refused second start must not stop or replace that
// connection.
TEST_F(StateTest, RefusedStartLeavesTheLibraryAsItWas) {
    ASSERT_EQ(DllStart(2), dsInvalidParam);
    EXPECT_EQ(DllStarted(), 1);
}

TEST_F(StateTest, ClockRunsOnFromWhatWasSet) {
    // Thursday, 1 January 2015, 23:59:59 (weekday byte as sent is ignored).
    ASSERT_EQ(
        SetDateTime(1, (6u << 24) | (23 << 16) | (59 << 8) | 59, (2015u << 16) | (1 << 8) | 1),
        dsOK);
    // 61.5 seconds after 23:59:59 is 00:01:00.5 on the next day, which carries through minute,
    // hour and date. The half second is dropped in the answer.
    klx45r::test::AdvanceClock(61500);
    uint32_t timeWord = 0, dateWord = 0;
    ASSERT_EQ(GetDateTime(1, &timeWord, &dateWord), dsOK);
    EXPECT_EQ(dateWord, (2015u << 16) | (1 << 8) | 2);
    // The weekday counts from Monday as 0, so Friday is 4. It follows from the date, not from the
    // 6 that was sent.
    EXPECT_EQ(timeWord, (4u << 24) | (0 << 16) | (1 << 8) | 0) << "Friday 00:01:00";
}

TEST_F(StateTest, ClockStartsAtTheHostsLocalTime) {
    uint32_t timeWord = 0, dateWord = 0;
    ASSERT_EQ(GetDateTime(1, &timeWord, &dateWord), dsOK);
    // Matches kStartMs, 5 November 2014 at 09:07:03. The fixture sets the time zone to UTC, or the
    // hour would depend on the machine.
    EXPECT_EQ(dateWord, (2014u << 16) | (11 << 8) | 5);
    // The top byte 2 is Wednesday, followed by hour, minute and second in one byte each.
    EXPECT_EQ(timeWord, (2u << 24) | (9 << 16) | (7 << 8) | 3);
}

TEST_F(StateTest, RadioTestCountsReceptionsWhileRunning) {
    ASSERT_EQ(StartRadioTest(1, 2, 0x00112233, 0xABCDEF01), dsOK);
    klx45r::test::AdvanceClock(10000);
    // The channel goes in through a pointer and has to name the one the test was started on.
    uint16_t ch = 2, etalon = 0, test = 0;
    ASSERT_EQ(StopRadioTest(1, &ch, &etalon, &test), dsOK);
    // Ten seconds give 100 receptions of the first tag, one every 100 ms, and nine tenths as many,
    // 90, of the second.
    EXPECT_EQ(etalon, 100);
    EXPECT_EQ(test, 90);
    EXPECT_GT(etalon, test);

    // Stopped: a second stop has nothing to count.
    ASSERT_EQ(StopRadioTest(1, &ch, &etalon, &test), dsOK);
    EXPECT_EQ(etalon, 0);
    EXPECT_EQ(test, 0);
}

// Runs a test on both channels at once, so one stretch of time covers both cases: a second tag of
// zero on channel 1, and channel 2 switched off before its test starts.
TEST_F(StateTest, RadioTestHearsNothingOfTagZeroOrAnInactiveChannel) {
    ASSERT_EQ(StartRadioTest(1, 1, 0x00112233, 0), dsOK);
    ASSERT_EQ(SetChannelActivity(1, 2, 0), dsOK);
    ASSERT_EQ(StartRadioTest(1, 2, 0x00112233, 0x44556677), dsOK);
    klx45r::test::AdvanceClock(5000);
    uint16_t ch = 1, etalon = 0, test = 9;
    ASSERT_EQ(StopRadioTest(1, &ch, &etalon, &test), dsOK);
    // Five seconds at one reception every 100 ms. The first tag is still counted although the
    // second is zero.
    EXPECT_EQ(etalon, 50);
    EXPECT_EQ(test, 0);
    ch = 2;
    ASSERT_EQ(StopRadioTest(1, &ch, &etalon, &test), dsOK);
    // Still 50 from the first stop, so the zero shows that the call wrote its result.
    EXPECT_EQ(etalon, 0);
    EXPECT_EQ(test, 0);
}

TEST_F(StateTest, HeldInputsAndTagsAreReportedWithoutTraffic) {
    // Sets the state directly instead of through a device call. The fixture has set the traffic
    // interval to 0, and the values must be reported as they were put in.
    ASSERT_TRUE(klx45r::test::UpdateReader(1, [](ReaderState& r) {
        r.inputs = 5;
        r.tags = {3, 0};
    }));
    uint16_t inputs = 0, tags1 = 0, tags2 = 9;
    ASSERT_EQ(GetInputsState(1, &inputs), dsOK);
    ASSERT_EQ(GetNumTags(1, 1, &tags1), dsOK);
    ASSERT_EQ(GetNumTags(1, 2, &tags2), dsOK);
    EXPECT_EQ(inputs, 5);
    EXPECT_EQ(tags1, 3);
    // Tag counts are held by channel, with index 0 for channel 1. The variable started at 9, so
    // the zero was really reported.
    EXPECT_EQ(tags2, 0);
}

} // namespace
} // namespace klx45r_tests
