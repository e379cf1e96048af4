/*
 * Feeds INI text to ResetFromIni and checks the messages it returns together with the readers,
 * faults and time-outs that result. A call replaces the bus set up by the one before, so a test
 * can load several texts in turn and compare them. State is read through FindReader, which gives
 * an empty optional for an address without a reader; behaviour is checked by starting RS-485 or
 * Ethernet and making library calls. Messages are matched by position and line number, so adding a
 * line to a text shifts what is expected. ConfigLookupTest stands apart: it checks only which file
 * path is chosen, using a temporary folder and changed environment variables.
 */
#include "Klx45rFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace klx45r_tests {
namespace {

using klx45r::test::FindReader;
using klx45r::test::Now;
using klx45r::test::ResetFromIni;

class IniConfigTest : public Klx45rTest {};

// Shared with FileIsReadFromDisk. [Reader2] and ADDRESS are capitalised on purpose, to show that
// section and key names match in any case.
const char* const kGoodIni = R"(; two readers at the north and south gates
[bus]
timeout_ms = 120
traffic_interval_s = 0

[reader1]
address = 3
ip = 10.0.0.3
serial = 01 02 03 04 05 06 07
version = 2.5
mode = 4
name = North gate
web_password = letmein
mac = 00-11-22-33-44-55
gateway = 10.0.0.1
mask = 255.0.0.0
host = 10.0.0.99
dns1 = 10.0.0.53
dns2 = 10.0.0.54
channel2_active = 0
mem_time1 = 50
dumping2 = 12
relay1_time = 70
relay34_active = 1
inputs = 5
tags1 = 2

[Reader2]
ADDRESS = 200
ip = 10.0.0.200

[fault1]
operation = GetVersion
status = 3
count = once
address = 200
)";

TEST_F(IniConfigTest, GoodFileDescribesTheBus) {
    // An empty list means that no line of the file was objected to.
    EXPECT_EQ(ResetFromIni(kGoodIni), std::vector<std::string>{});
    const auto north = FindReader(3);
    ASSERT_TRUE(north.has_value());
    EXPECT_FALSE(FindReader(1).has_value()) << "the file replaces the default reader";
    EXPECT_EQ(north->serial, (std::array<uint8_t, 7>{1, 2, 3, 4, 5, 6, 7}));
    // The two parts of "2.5" land in bytes 5 and 6 of the version answer.
    EXPECT_EQ(north->version.Bytes[5], 2);
    EXPECT_EQ(north->version.Bytes[6], 5);
    EXPECT_EQ(north->params.mode, 4);
    EXPECT_EQ(north->factory.mode, 4) << "the file gives the factory values too";
    EXPECT_EQ(north->name, "North gate");
    EXPECT_EQ(north->webPassword, "letmein");
    EXPECT_EQ(north->network.Mac[5], 0x55);
    EXPECT_EQ(north->network.NetMask[0], 255);
    EXPECT_EQ(north->network.NetMask[1], 0);
    EXPECT_EQ(north->network.HostIp[3], 99);
    EXPECT_EQ(north->network.SecDns[3], 54);
    // Numbers in key names count from 1 and the arrays from 0, so channel2_active is channels[1]
    // and tags1 is tags[0].
    EXPECT_EQ(north->params.channels[1].active, 0);
    EXPECT_EQ(north->params.channels[0].memTime, 50);
    EXPECT_EQ(north->params.channels[1].dumping, 12);
    EXPECT_EQ(north->params.relays.time1, 70);
    EXPECT_EQ(north->params.relays.active34, 1);
    EXPECT_EQ(north->inputs, 5);
    EXPECT_EQ(north->tags[0], 2);
    ASSERT_TRUE(FindReader(200).has_value());

    StartRs485();
    TReaderVersion version{};
    // The fault section names address 200, so this call to reader 3 neither meets the fault nor
    // uses up its single count.
    EXPECT_EQ(GetVersion(3, &version), dsOK);
    EXPECT_EQ(GetVersion(200, &version), dsBadCrc) << "the fault";
    EXPECT_EQ(GetVersion(200, &version), dsOK) << "once only";
    const std::int64_t before = Now();
    // No reader has address 4, so the call runs into the 120 ms of timeout_ms.
    EXPECT_EQ(GetVersion(4, &version), dsTimeout);
    EXPECT_EQ(Now() - before, 120);

    StartEthernet(0x0A0000C8);
    uint8_t address = 0;
    ASSERT_EQ(GetReaderAddr(&address), dsOK);
    EXPECT_EQ(address, 200);
}

TEST_F(IniConfigTest, FileWithoutReaderSectionsKeepsTheDefaultReader) {
    // Only a reader section displaces the default reader at address 1; a [bus] section alone does
    // not.
    EXPECT_TRUE(ResetFromIni("[bus]\ntimeout_ms=0\n").empty());
    EXPECT_TRUE(FindReader(1).has_value());
}

// One bad input per row: the message names the line and the key or the
// problem, and what the file meant otherwise still holds.
struct BadIniCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters and digits.
    const char* name;
    // A std::string and not a char pointer, because some rows hold zero bytes that would cut a C
    // string short.
    std::string text;
    std::string expected; // part of the one message
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const BadIniCase& c, std::ostream* os) {
    *os << c.name;
}

class BadIniTest : public IniConfigTest, public ::testing::WithParamInterface<BadIniCase> {};

TEST_P(BadIniTest, NamesTheProblemAndKeepsTheDefault) {
    ASSERT_TRUE(ResetFromIni("[reader1]\naddress = 9\n").empty());
    // A file reader without a serial key gets a derived serial, which need not be the default
    // reader's. The value to compare with therefore comes from a load of the same section without
    // the bad line.
    const auto serialOfTheSection = FindReader(9)->serial;
    const std::string text =
        "[reader1]\naddress = 9\n" + GetParam().text + "\n[bus]\ntimeout_ms=40\n";
    const std::vector<std::string> messages = ResetFromIni(text);
    // Exactly one message: a bad line must not cause follow-up complaints about the reader or the
    // lines after it.
    ASSERT_EQ(messages.size(), 1u) << ::testing::PrintToString(messages);
    EXPECT_NE(messages[0].find("KLX45R.ini:3: "), std::string::npos) << messages[0];
    EXPECT_NE(messages[0].find(GetParam().expected), std::string::npos) << messages[0];
    const auto reader = FindReader(9);
    ASSERT_TRUE(reader.has_value());
    const klx45r::ReaderState defaults = klx45r::test::DefaultReader();
    EXPECT_EQ(reader->params.mode, defaults.params.mode);
    EXPECT_EQ(reader->name, defaults.name);
    EXPECT_EQ(reader->serial, serialOfTheSection);
    EXPECT_EQ(reader->network.ReaderIp[3], 198);
    EXPECT_FALSE(reader->script.trafficIntervalMs.has_value());
    // 3 stands for both channels, the value without a traffic_channels key.
    EXPECT_EQ(reader->script.trafficChannels, 3);
    EXPECT_EQ(reader->script.frozenInputs, 0);
    EXPECT_TRUE(reader->script.radioShares[0].empty());
    EXPECT_TRUE(reader->script.radioShares[1].empty());
    StartRs485();
    uint16_t mode = 0;
    const std::int64_t before = Now();
    // Address 8 has no reader, so the call lasts as long as the time-out, which makes the 40 from
    // [bus] visible.
    EXPECT_EQ(GetDeviceMode(8, &mode), dsTimeout);
    EXPECT_EQ(Now() - before, 40) << "the rest of the file still counts";
}

// Many rows sit just past a limit: 65536 for a 16-bit mode, 3601 s and 3600001 ms for an interval
// of at most an hour, 101 for a percentage. Strings with zero bytes give their length, as in
// BinaryBytes, where 7 characters of "mode = " and 4 bytes make 11. DuplicateKey repeats the same
// address, 9, so that the checks can still find the reader.
const BadIniCase kBadInis[] = {
    {"Garbage", "this is not an ini line", "not key = value"},
    {"BinaryBytes", std::string("mode = \x01\xff\x00\x7f", 11), "key mode"},
    {"BinaryLine", std::string("\x00\x01\x02\x03", 4), "not key = value"},
    {"VeryLongLine", "name = " + std::string(100000, 'x'), "longer than 1024"},
    {"BadNumber", "mode = four", "key mode"},
    {"NegativeNumber", "mode = -1", "key mode"},
    {"HugeNumber", "mode = 99999999999999999999", "key mode"},
    {"NumberTooLarge", "mode = 65536", "key mode"},
    {"BadIp", "ip = 192.168.0", "key ip"},
    {"IpOctetTooLarge", "ip = 192.168.0.256", "key ip"},
    {"ShortSerial", "serial = 01 02 03", "key serial"},
    {"BadVersion", "version = 1.1.1", "key version"},
    {"NameTooLong", "name = " + std::string(64, 'n'), "key name"},
    {"UnknownKey", "colour = blue", "unknown key colour"},
    {"DuplicateKey", "address = 9", "key address repeated"},
    {"DuplicateSection", "[reader1]", "appears again"},
    {"UnknownSection", "[gates]", "unknown section [gates]"},
    {"IntervalTooLong", "traffic_interval_s = 3601", "for key traffic_interval_s in [reader1]"},
    {"IntervalMsTooLong", "traffic_interval_ms = 3600001", "for key traffic_interval_ms"},
    {"IntervalNegative", "traffic_interval_ms = -1", "for key traffic_interval_ms"},
    {"ChannelThree", "traffic_channels = 3", "bad value \"3\" for key traffic_channels"},
    {"ChannelsAsMask", "traffic_channels = 12", "for key traffic_channels"},
    {"ChannelRepeated", "traffic_channels = 1,1", "for key traffic_channels"},
    {"ChannelListEndsInComma", "traffic_channels = 1,", "for key traffic_channels"},
    {"ChannelsEmpty", "traffic_channels =", "for key traffic_channels"},
    {"FrozenWord", "frozen_inputs = gate", "for key frozen_inputs"},
    {"FrozenTooLarge", "frozen_inputs = 65536", "for key frozen_inputs"},
    {"ShareOverAHundred", "radio_share1 = 101", "for key radio_share1"},
    {"ShareNegative", "radio_share1 = -5", "for key radio_share1"},
    {"ShareListWithAGap", "radio_share2 = 30,,60", "for key radio_share2"},
    {"ShareListWithAWord", "radio_share2 = 30, most", "for key radio_share2"},
    {"ShareFraction", "radio_share2 = 92.5", "for key radio_share2"},
    {"TooManyShares",
     [] {
         // One share and a hundred more make 101. Each value is valid by itself, so it is the
         // length of the list that gets refused.
         std::string text = "radio_share1 = 1";
         for (int i = 0; i < 100; ++i) {
             text += ",1";
         }
         return text;
     }(),
     "for key radio_share1"},
};

INSTANTIATE_TEST_SUITE_P(Klx45r, BadIniTest, ::testing::ValuesIn(kBadInis),
                         [](const auto& info) { return std::string(info.param.name); });

// A reader's script: its own pace of vehicles, the channels they come to,
// inputs that never change, and the test tag's share of radio receptions.
struct ScriptCase {
    const char* name;
    std::string keys;
    // Empty when the section has neither interval key. That differs from 0, which is a value the
    // reader was given, as in NoTrafficAtThisReader.
    std::optional<std::uint32_t> intervalMs;
    // One bit for each channel: channel 1 is 1 and channel 2 is 2, so the list "1,2" becomes 3.
    // The file takes channel numbers and not this mask, which is why "3" is a bad value there.
    std::uint8_t channels;
    // 0 without the key; the file gives the number itself, up to 16 bits.
    std::uint16_t frozen;
    // Whole percentages from 0 to 100, kept in the order of the file; empty without the key.
    std::vector<std::uint8_t> shares1;
    std::vector<std::uint8_t> shares2;
};

void PrintTo(const ScriptCase& c, std::ostream* os) {
    *os << c.name;
}

class ScriptKeysTest : public IniConfigTest, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(ScriptKeysTest, ReaderTakesItsScript) {
    const ScriptCase& c = GetParam();
    // The 9 seconds in [bus] must not appear as the reader's own interval, and [reader2] comes
    // after the script keys to show that they end with their section.
    EXPECT_EQ(ResetFromIni("[bus]\ntraffic_interval_s = 9\n[reader1]\naddress = 2\n" + c.keys +
                           "\n[reader2]\naddress = 3\n"),
              std::vector<std::string>{});
    const auto reader = FindReader(2);
    ASSERT_TRUE(reader.has_value());
    EXPECT_EQ(reader->script.trafficIntervalMs, c.intervalMs);
    EXPECT_EQ(reader->script.trafficChannels, c.channels);
    EXPECT_EQ(reader->script.frozenInputs, c.frozen);
    EXPECT_EQ(reader->script.radioShares[0], c.shares1);
    EXPECT_EQ(reader->script.radioShares[1], c.shares2);
    const auto other = FindReader(3);
    ASSERT_TRUE(other.has_value());
    EXPECT_FALSE(other->script.trafficIntervalMs.has_value()) << "the script is the reader's own";
    EXPECT_EQ(other->script.trafficChannels, 3);
}

// Intervals are held in milliseconds, so 3600 s becomes 3600000, the longest one allowed.
// MillisecondsWinOverSeconds puts the seconds key last: the finer unit wins whatever the order,
// and giving both causes no message.
const ScriptCase kScripts[] = {
    {"NoScript", "", std::nullopt, 3, 0, {}, {}},
    {"OwnIntervalInSeconds", "traffic_interval_s = 2", 2000, 3, 0, {}, {}},
    {"OwnIntervalInMilliseconds", "traffic_interval_ms = 250", 250, 3, 0, {}, {}},
    {"MillisecondsWinOverSeconds",
     "traffic_interval_ms = 250\ntraffic_interval_s = 2",
     250,
     3,
     0,
     {},
     {}},
    {"NoTrafficAtThisReader", "TRAFFIC_INTERVAL_S = 0", 0, 3, 0, {}, {}},
    {"LongestInterval", "traffic_interval_s = 3600", 3600000, 3, 0, {}, {}},
    {"ChannelOne", "traffic_channels = 1", std::nullopt, 1, 0, {}, {}},
    {"ChannelTwo", "traffic_channels = 2", std::nullopt, 2, 0, {}, {}},
    {"BothChannels", "traffic_channels = 1,2", std::nullopt, 3, 0, {}, {}},
    {"BothChannelsAnyOrder", "traffic_channels = 2 , 1", std::nullopt, 3, 0, {}, {}},
    {"FrozenGateOne", "frozen_inputs = 1", std::nullopt, 3, 1, {}, {}},
    {"AllFrozen", "frozen_inputs = 15", std::nullopt, 3, 15, {}, {}},
    {"OneShare", "radio_share1 = 50", std::nullopt, 3, 0, {50}, {}},
    {"ShareList", "radio_share2 = 30, 60,95", std::nullopt, 3, 0, {}, {30, 60, 95}},
    {"ShareBounds", "radio_share1 = 0\nradio_share2 = 100", std::nullopt, 3, 0, {0}, {100}},
};

INSTANTIATE_TEST_SUITE_P(Klx45r, ScriptKeysTest, ::testing::ValuesIn(kScripts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(IniConfigTest, BadBusValuesFallBackToTheirDefaults) {
    const std::vector<std::string> messages =
        ResetFromIni("[bus]\ntimeout_ms = soon\ntraffic_interval_s = 99999\n");
    // One message for each bad line, in file order.
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_NE(messages[0].find("KLX45R.ini:2: bad value \"soon\" for key timeout_ms in [bus]"),
              std::string::npos)
        << messages[0];
    EXPECT_NE(messages[1].find("traffic_interval_s"), std::string::npos);
    StartRs485();
    uint16_t mode = 0;
    const std::int64_t before = Now();
    EXPECT_EQ(GetDeviceMode(8, &mode), dsTimeout);
    // The refused "soon" leaves the default time-out of 300 in force.
    EXPECT_EQ(Now() - before, 300);
}

TEST_F(IniConfigTest, BadReadersAndFaultsAreLeftOutByName) {
    // Both readers lack an address key and so fall to address 1, where the first section keeps its
    // place. The unknown operation costs two messages: one for the bad value, one for the fault
    // that is left without an operation.
    const std::vector<std::string> messages = ResetFromIni("[reader1]\n[reader2]\nip=1.2.3.4\n"
                                                           "[fault1]\noperation=Explode\n");
    ASSERT_EQ(messages.size(), 3u) << ::testing::PrintToString(messages);
    EXPECT_NE(messages[0].find("[reader2] has the RS-485 address 1 of [reader1]; left out"),
              std::string::npos)
        << messages[0];
    EXPECT_NE(messages[1].find("key operation"), std::string::npos);
    EXPECT_NE(messages[2].find("[fault1] names no operation"), std::string::npos);
    EXPECT_TRUE(FindReader(1).has_value());
    StartRs485();
    uint16_t mode = 0;
    // The reader that was kept answers normally, so the dropped fault has no effect on it.
    EXPECT_EQ(GetDeviceMode(1, &mode), dsOK);
}

// Fresh readers keep the factory IP: the three are served on RS-485, and
// over Ethernet their answers collide.
TEST_F(IniConfigTest, ReadersSharingTheFactoryIpAreAllServed) {
    EXPECT_EQ(ResetFromIni("[reader1]\naddress = 3\n[reader2]\naddress = 5\n"
                           "[reader3]\naddress = 7\n"),
              std::vector<std::string>{});
    StartRs485();
    TReaderVersion version{};
    for (const std::uint16_t address : {3, 5, 7}) {
        EXPECT_EQ(GetVersion(address, &version), dsOK) << address;
    }
    EXPECT_EQ(SetReaderAddr(5, 9), dsOK) << "an address change unrelated to the IP";
    EXPECT_EQ(GetVersion(9, &version), dsOK);
    // The reader now at 9 asks for an address in use and is refused, so the bus never holds two
    // readers with one address.
    EXPECT_EQ(SetReaderAddr(9, 3), dsInvalidParam) << "address 3 is taken";

    StartEthernet(kDefaultReaderIp);
    // Address 3 is unique, but over Ethernet the IP decides who answers, and three readers share
    // it.
    EXPECT_EQ(GetVersion(3, &version), dsDataError);
    const std::vector<std::string> log = klx45r::test::CallLog();
    ASSERT_FALSE(log.empty());
    // The list has 9 where the file had 5, so it follows the address change made above. The
    // collision is the newest entry of the log.
    EXPECT_NE(log.back().find("readers 3, 7, 9 answer at 192.168.0.198"), std::string::npos)
        << log.back();
}

// Each reader of a file has a serial of its own, the same in every run; a
// serial given twice is an error named in the message.
TEST_F(IniConfigTest, EachReaderHasItsOwnSerial) {
    // The third section has words after "reader" in place of a number, and it comes last so that a
    // key appended to the text belongs to address 7.
    const std::string text = "[reader1]\naddress = 3\n[reader2]\naddress = 5\n"
                             "[reader north gate]\naddress = 7\n";
    ASSERT_TRUE(ResetFromIni(text).empty());
    const std::array<std::uint8_t, 7> first = FindReader(3)->serial;
    const std::array<std::uint8_t, 7> second = FindReader(5)->serial;
    const std::array<std::uint8_t, 7> third = FindReader(7)->serial;
    EXPECT_NE(first, second);
    EXPECT_NE(first, third);
    EXPECT_NE(second, third);
    // Derived serials also keep clear of the one the default reader has.
    EXPECT_NE(first, klx45r::test::DefaultReader().serial);

    ASSERT_TRUE(ResetFromIni(text).empty());
    EXPECT_EQ(FindReader(3)->serial, first) << "stable from run to run";
    EXPECT_EQ(FindReader(5)->serial, second);

    // A serial given is kept, and none derived takes it.
    ASSERT_TRUE(ResetFromIni(text + "serial = " +
                             [&first] {
                                 // Writes the serial as two hex digits a byte without separators,
                                 // a form the serial key accepts too. A byte 0x39 gives 3 from its
                                 // upper half and 9 from its lower half.
                                 std::string hex;
                                 for (const std::uint8_t b : first) {
                                     hex += "0123456789abcdef"[b >> 4];
                                     hex += "0123456789abcdef"[b & 15];
                                 }
                                 return hex;
                             }())
                    .empty());
    EXPECT_EQ(FindReader(7)->serial, first);
    // Address 7 now holds the serial that [reader1] was given before, so the derived one has to
    // move on, although [reader1] comes earlier in the file.
    EXPECT_NE(FindReader(3)->serial, first);
    EXPECT_NE(FindReader(3)->serial, FindReader(5)->serial);
}

// The default reader's serial, given in a file, is the serial that reader has.
TEST_F(IniConfigTest, TheDefaultSerialGivenIsKept) {
    // Derived serials avoid this value, but a file may give it openly: with a reader section
    // present, the default reader is not on the bus to clash with.
    ASSERT_TRUE(ResetFromIni("[reader1]\naddress = 1\nserial = 39 30 12 45 01 02 01\n").empty());
    ASSERT_TRUE(FindReader(1).has_value());
    EXPECT_EQ(FindReader(1)->serial, klx45r::test::DefaultReader().serial);
}

TEST_F(IniConfigTest, SerialGivenTwiceIsAnErrorNamingBothReaders) {
    // The same seven bytes, once with spaces and once with dashes, so the comparison has to be of
    // the parsed bytes and not of the text.
    const std::vector<std::string> messages =
        ResetFromIni("[reader1]\naddress = 3\nserial = 01 02 03 04 05 06 07\n"
                     "[reader2]\naddress = 5\nserial = 01-02-03-04-05-06-07\n");
    ASSERT_EQ(messages.size(), 1u) << ::testing::PrintToString(messages);
    EXPECT_NE(messages[0].find("KLX45R.ini:4: [reader2] has the serial of [reader1]; left out"),
              std::string::npos)
        << messages[0];
    EXPECT_TRUE(FindReader(3).has_value());
    EXPECT_FALSE(FindReader(5).has_value());
}

TEST_F(IniConfigTest, ByteOrderMarkKeepsTheFirstSection) {
    // These three bytes are the UTF-8 byte order mark. Taken as part of the line, they would spoil
    // the heading, and its address key would belong to no section.
    EXPECT_EQ(ResetFromIni("\xEF\xBB\xBF[reader1]\naddress = 4\n"), std::vector<std::string>{});
    EXPECT_TRUE(FindReader(4).has_value());
    EXPECT_FALSE(FindReader(1).has_value());
}

// An address out of range never turns into the default address, where it
// would take another reader's place.
class BadAddressTest : public IniConfigTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BadAddressTest, ReaderIsLeftOutByName) {
    const std::vector<std::string> messages = ResetFromIni(
        std::string("[reader1]\naddress = 2\n[reader2]\naddress = ") + GetParam() + "\n");
    ASSERT_EQ(messages.size(), 2u) << ::testing::PrintToString(messages);
    EXPECT_NE(messages[0].find("KLX45R.ini:4: bad value"), std::string::npos) << messages[0];
    EXPECT_NE(messages[1].find("KLX45R.ini:3: [reader2] has no RS-485 address 1..254; left out"),
              std::string::npos)
        << messages[1];
    EXPECT_TRUE(FindReader(2).has_value());
    // Neither the file's reader nor the default one may turn up at address 1.
    EXPECT_FALSE(FindReader(1).has_value());
}

// 0 and 255 lie just outside 1..254 on either side; "none" is not a number at all.
INSTANTIATE_TEST_SUITE_P(Klx45r, BadAddressTest, ::testing::Values("0", "255", "none"));

TEST_F(IniConfigTest, MessagesGoToStandardError) {
    ::testing::internal::CaptureStderr();
    // The returned list is ignored here, since the same message has to reach standard error as
    // well.
    ResetFromIni("[bus]\ntimeout_ms = -5\n");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("KLX45R.ini:2: bad value \"-5\" for key timeout_ms"), std::string::npos)
        << err;
}

TEST_F(IniConfigTest, RepeatedKeyTakesTheLaterValue) {
    const std::vector<std::string> messages =
        ResetFromIni("[reader1]\naddress = 5\nmode = 2\nADDRESS = 6\naddress = 7\n");
    ASSERT_EQ(messages.size(), 2u) << ::testing::PrintToString(messages);
    EXPECT_NE(messages[1].find("KLX45R.ini:5: key address repeated"), std::string::npos);
    EXPECT_FALSE(FindReader(5).has_value());
    const auto reader = FindReader(7);
    ASSERT_TRUE(reader.has_value());
    // The mode read before the repeated keys stays with the reader.
    EXPECT_EQ(reader->params.mode, 2);
}

// A file of nothing but bad lines must not give a message for each of them.
TEST_F(IniConfigTest, ProblemsAfterTheHundredthAreOnlyCounted) {
    std::string text = "[bus]\n";
    for (int i = 0; i < 150; ++i) {
        text += "no key here\n";
    }
    ::testing::internal::CaptureStderr();
    const std::vector<std::string> messages = ResetFromIni(text);
    ::testing::internal::GetCapturedStderr();
    // A hundred messages and one closing line that counts the other 50 of the 150.
    ASSERT_EQ(messages.size(), 101u);
    EXPECT_NE(messages[99].find("KLX45R.ini:101: line \"no key here\""), std::string::npos)
        << messages[99];
    EXPECT_EQ(messages[100], "KLX45R.ini: 50 more problems not reported");
}

TEST_F(IniConfigTest, FileIsReadFromDisk) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.filePath("KLX45R.ini").toStdString();
    // The unnamed stream is closed at the end of this statement, so the whole text is on disk
    // before the file is read.
    std::ofstream(path) << kGoodIni;
    EXPECT_TRUE(klx45r::test::ResetFromIniFile(path).empty());
    EXPECT_TRUE(FindReader(3).has_value());

    // A missing file and a folder in place of a file are treated alike: one message with the path,
    // and the default reader on the bus.
    for (const std::string& unreadable :
         {dir.filePath("missing.ini").toStdString(), dir.path().toStdString()}) {
        const std::vector<std::string> messages = klx45r::test::ResetFromIniFile(unreadable);
        ASSERT_EQ(messages.size(), 1u) << unreadable;
        EXPECT_NE(messages[0].find(unreadable + ": cannot be read"), std::string::npos)
            << messages[0];
        EXPECT_TRUE(FindReader(1).has_value());
    }
}

// The file beside the program wins; the user's configuration folder follows
// the XDG rule (an unset or relative XDG_CONFIG_HOME means ~/.config).
struct ConfigLookupCase {
    const char* name;
    // The three flags choose the places where the test creates a KLX45R.ini before the lookup.
    bool beside;
    bool inConfigHome;
    bool inDotConfig;
    // A leading slash marks a path that is moved under the temporary folder; a value without one
    // goes into the environment as it is, and so stays relative.
    const char* xdgConfigHome; // under the temporary folder; nullptr: unset
    const char* expected;      // under the temporary folder; "" none
};

class ConfigLookupTest : public testing::TestWithParam<ConfigLookupCase> {
protected:
    // Saves both variables before a case changes them. An empty optional records that a variable
    // was unset, which is not the same as set to an empty string.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        for (const char* name : {"XDG_CONFIG_HOME", "HOME"}) {
            const char* value = std::getenv(name);
            saved.emplace_back(name,
                               value != nullptr ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    // The environment belongs to the whole process, so without this later tests would run with
    // HOME in a temporary folder that no longer exists.
    void TearDown() override {
        for (const auto& [name, value] : saved) {
            if (value)
                setenv(name, value->c_str(), 1);
            else
                unsetenv(name);
        }
    }
    std::string Path(const std::string& relative) const {
        return dir.filePath(QString::fromStdString(relative)).toStdString();
    }
    void Put(const std::string& relative) const {
        // Opening a file for writing does not create its folders, so they are made first.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(QString::fromStdString(Path(relative))).path()));
        // The content plays no part, since the lookup test compares only the path.
        std::ofstream(Path(relative)) << "[bus]\n";
    }

    // Each case has a folder of its own, deleted with everything in it when the fixture is
    // destroyed.
    QTemporaryDir dir;
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
};

TEST_P(ConfigLookupTest, BesideTheProgramThenTheUsersConfigFolder) {
    const ConfigLookupCase& c = GetParam();
    if (c.beside) {
        Put("program/KLX45R.ini");
    }
    if (c.inConfigHome) {
        Put("config/klx45r-setup/KLX45R.ini");
    }
    if (c.inDotConfig) {
        Put("home/.config/klx45r-setup/KLX45R.ini");
    }
    // Set in every case, so that a configuration file in the real home folder cannot influence the
    // result.
    setenv("HOME", Path("home").c_str(), 1);
    // For "/config" the + 1 drops the slash before the path is joined to the temporary folder; the
    // relative "config" is passed on unchanged.
    if (c.xdgConfigHome == nullptr)
        unsetenv("XDG_CONFIG_HOME");
    else if (c.xdgConfigHome[0] == '/')
        setenv("XDG_CONFIG_HOME", Path(c.xdgConfigHome + 1).c_str(), 1);
    else
        setenv("XDG_CONFIG_HOME", c.xdgConfigHome, 1);
    // Joining an empty path would give the temporary folder itself, so "nothing found" is kept as
    // an empty string.
    const std::string expected = c.expected[0] == '\0' ? std::string() : Path(c.expected);
    EXPECT_EQ(klx45r::test::ConfigFileFor(Path("program") + "/"), expected);
}

// In BesideWins and RelativeIsIgnored the losing place holds a file too, so the result shows a
// choice between two candidates and not just the only file there.
INSTANTIATE_TEST_SUITE_P(
    Lookup, ConfigLookupTest,
    testing::Values(ConfigLookupCase{"BesideWins", true, true, false, "/config",
                                     "program/KLX45R.ini"},
                    ConfigLookupCase{"ConfigHome", false, true, false, "/config",
                                     "config/klx45r-setup/KLX45R.ini"},
                    ConfigLookupCase{"UnsetMeansDotConfig", false, false, true, nullptr,
                                     "home/.config/klx45r-setup/KLX45R.ini"},
                    ConfigLookupCase{"RelativeIsIgnored", false, true, true, "config",
                                     "home/.config/klx45r-setup/KLX45R.ini"},
                    ConfigLookupCase{"None", false, false, false, "/config", ""}),
    [](const testing::TestParamInfo<ConfigLookupCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(IniConfigTest, RandomBytesNeverCrashTheParser) {
    // A fixed seed gives the same 300 texts in every run, so a failure can be repeated.
    std::mt19937 random(45);
    const std::string alphabet = "[]=;#\n\r\t .0123456789abcdefreaderbusfaultaddressip\x01\xff";
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int length = static_cast<int>(random() % 400);
        for (int i = 0; i < length; ++i) {
            // About a quarter of the characters are arbitrary bytes. The others come from the
            // alphabet of brackets, separators and letters of real key names, which gets more
            // lines past the first checks of the parser.
            text += random() % 4 == 0 ? static_cast<char>(random() % 256)
                                      : alphabet[random() % alphabet.size()];
        }
        ::testing::internal::CaptureStderr();
        ResetFromIni(text);
        ::testing::internal::GetCapturedStderr();
    }
    // A good text after all the garbage must load as usual, which shows that nothing of the
    // earlier rounds is left behind.
    ResetFromIni("[reader1]\naddress=4\n");
    EXPECT_TRUE(FindReader(4).has_value());
}

} // namespace
} // namespace klx45r_tests
