/*
 * Pins the conversions between text and numbers: integers, hex, IP addresses in both byte orders,
 * MAC addresses, serial numbers, tenths and flags. The functions for IP text differ in strictness
 * and have to be changed together. TextToIpMsbFirst and TextToIpLsbFirst fill in missing octets
 * and throw EConvertError on a bad one; IpTextError describes what they refuse and also rejects
 * text without a digit; IsValidIpText further asks for exactly four fields. The tests share no
 * state and can run in any order.
 */
#include "RUtils.h"
#include "Exceptions.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

TEST(RUtils, ZeroPad) {
    EXPECT_EQ(ZeroPad(7, 2), QStringLiteral("07"));
    // The width is a minimum: a longer number is not cut.
    EXPECT_EQ(ZeroPad(2014, 2), QStringLiteral("2014"));
    EXPECT_EQ(ZeroPad(0, 3), QStringLiteral("000"));
    EXPECT_EQ(ZeroPad(5, 0), QStringLiteral("5"));
}

struct IntCase {
    const char* text;
    bool ok;
    // Compared only where ok is true; in the refused rows it is a filler.
    std::int32_t value;
};

void PrintTo(const IntCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class StrToIntTest : public testing::TestWithParam<IntCase> {};

TEST_P(StrToIntTest, ReadsOrRefuses) {
    const IntCase& c = GetParam();
    // No row expects this number, so a call that returns true without storing a result is noticed.
    std::int32_t value = 12345;
    EXPECT_EQ(TryStrToInt(QString::fromUtf8(c.text), value), c.ok);
    if (c.ok) {
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(StrToInt(QString::fromUtf8(c.text)), c.value);
    } else {
        // The two functions must agree on every text: where one returns false, the other throws.
        EXPECT_THROW(StrToInt(QString::fromUtf8(c.text)), EConvertError);
    }
}

// Decimal text must fit the signed range, while hex text fills all 32 bits: "$FFFFFFFF" is -1, but
// "2147483648" is refused. The hex limit is on the value and not on the digits, so "0x0000000012"
// is 18 and "$100000000" is too large. Blanks may lead but not trail. The smallest value is
// written as -2147483647 - 1 because 2147483648 does not fit an int before the minus is applied.
INSTANTIATE_TEST_SUITE_P(
    Table, StrToIntTest,
    testing::Values(IntCase{"0", true, 0}, IntCase{"1049", true, 1049}, IntCase{"-7", true, -7},
                    IntCase{"+7", true, 7}, IntCase{"  12", true, 12}, IntCase{"0x10", true, 16},
                    IntCase{"0XfF", true, 255}, IntCase{"$1A", true, 26},
                    IntCase{"$FFFFFFFF", true, -1}, IntCase{"0x0000000012", true, 18},
                    IntCase{"2147483647", true, 2147483647},
                    IntCase{"-2147483648", true, -2147483647 - 1}, IntCase{"2147483648", false, 0},
                    IntCase{"$100000000", false, 0}, IntCase{"0x", false, 0},
                    IntCase{"$", false, 0}, IntCase{"", false, 0}, IntCase{"yes", false, 0},
                    IntCase{"12 ", false, 0}, IntCase{"1.5", false, 0}, IntCase{"-", false, 0},
                    IntCase{"0x-1", false, 0}, IntCase{"0xG", false, 0}));

TEST(RUtils, StrToIntMessageNamesTheText) {
    try {
        StrToInt(QStringLiteral("abc"));
        // Reached when nothing was thrown; without it such a run would pass unnoticed.
        FAIL() << "no error raised";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'abc' is not a valid integer value"));
    }
}

struct HexCase {
    const char* text;
    // There is no sign of failure: unreadable text gives 0, the same as a real zero.
    std::uint32_t value;
};

void PrintTo(const HexCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class HexToIntTest : public testing::TestWithParam<HexCase> {};

TEST_P(HexToIntTest, Reads) {
    EXPECT_EQ(HexToInt(QString::fromUtf8(GetParam().text)), GetParam().value);
}

// Blanks between digits are skipped, so "00 11 22 33" is 0x00112233. At most eight digits count
// after the leading zeros: "00 FF FF FF FF" has ten digits but eight significant ones and is read,
// while "1 00 00 00 00" has nine and gives 0. The prefixes $ and 0x, which StrToInt takes, give 0
// here.
INSTANTIATE_TEST_SUITE_P(
    Table, HexToIntTest,
    testing::Values(HexCase{"00 11 22 33", 0x00112233u}, HexCase{"", 0}, HexCase{"   ", 0},
                    HexCase{"1G", 0}, HexCase{"ff", 255}, HexCase{"AB CD EF 01", 0xABCDEF01u},
                    HexCase{"FF FF FF FF", 0xFFFFFFFFu}, HexCase{"00 FF FF FF FF", 0xFFFFFFFFu},
                    HexCase{"1 00 00 00 00", 0}, // nine significant digits
                    HexCase{"-1", 0}, HexCase{"$1", 0}, HexCase{"0x1", 0}, HexCase{"\t1", 0}));

TEST(RUtils, ReadBigEndian32AndIpToText) {
    // The first byte is the highest: C0, A8, 00 and C6 are 192, 168, 0 and 198.
    const std::uint8_t bytes[] = {0xC0, 0xA8, 0x00, 0xC6};
    EXPECT_EQ(ReadBigEndian32(bytes), 0xC0A800C6u);
    EXPECT_EQ(IpToText(ReadBigEndian32(bytes)), QStringLiteral("192.168.0.198"));
    EXPECT_EQ(IpToText(0), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(IpToText(0xFFFFFFFFu), QStringLiteral("255.255.255.255"));
}

struct IpCase {
    const char* text;
    // The first octet goes into the highest byte here and into the lowest in lsbFirst, so 192 is
    // the leading C0 of 0xC0A800C6 and the trailing C0 of 0xC600A8C0.
    std::uint32_t msbFirst;
    std::uint32_t lsbFirst;
};

void PrintTo(const IpCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class IpParseTest : public testing::TestWithParam<IpCase> {};

TEST_P(IpParseTest, ParsesInBothOrders) {
    const IpCase& c = GetParam();
    EXPECT_EQ(TextToIpMsbFirst(QString::fromUtf8(c.text)), c.msbFirst);
    EXPECT_EQ(TextToIpLsbFirst(QString::fromUtf8(c.text)), c.lsbFirst);
}

INSTANTIATE_TEST_SUITE_P(
    Table, IpParseTest,
    testing::Values(IpCase{"192.168.0.198", 0xC0A800C6u, 0xC600A8C0u},
                    IpCase{"192.168.0  .198", 0xC0A800C6u, 0xC600A8C0u},
                    IpCase{"192. 168. 0. 198", 0xC0A800C6u, 0xC600A8C0u},
                    IpCase{"192.168.0  . 72", 0xC0A80048u, 0x4800A8C0u},
                    IpCase{"10.1", 0x0A010000u, 0x0000010Au}, IpCase{"", 0, 0},
                    IpCase{"   .   .   .   ", 0, 0}, IpCase{"1.2.3.4.5", 0x01020304u, 0x04030201u},
                    IpCase{"1.2.3.4.x", 0x01020304u, 0x04030201u}, // after the fourth: ignored
                    IpCase{"001.002.003.004", 0x01020304u, 0x04030201u},
                    IpCase{"255.255.255.255", 0xFFFFFFFFu, 0xFFFFFFFFu},
                    IpCase{"0255.1.1.1", 0xFF010101u, 0x010101FFu}));

class IpParseErrorTest : public testing::TestWithParam<const char*> {};

TEST_P(IpParseErrorTest, NonNumericOrAbove255OctetRaises) {
    const QString text = QString::fromUtf8(GetParam());
    EXPECT_THROW(TextToIpMsbFirst(text), EConvertError);
    EXPECT_THROW(TextToIpLsbFirst(text), EConvertError);
    // Whatever makes the parsers throw must have a message. The reverse does not hold, as the text
    // without a digit shows further down.
    EXPECT_FALSE(IpTextError(text).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, IpParseErrorTest,
                         testing::Values("192.168.a.1", "1.2.3.4x", "-1.2.3.4", "+1.2.3.4",
                                         "x10.1.1.1", "1.2.3.$4", "1,2.3.4", "99999999999.1.1.1",
                                         "1.2.3.256", "1.2.300.4", "300.1.1.1", "0256.1.1.1",
                                         "\u00B292.168.0.1", "1.\u0663.0.1"));

TEST(RUtils, IpTextErrorIsEmptyForWhatTheParsersRead) {
    // No error is not the same as valid: "10.1" passes here, while IsValidIpText refuses a text
    // with fewer than four fields.
    for (const char* text : {"192.168.0.198", "192.168.0  .198", "10.1", "1.2.3.4.x"})
        EXPECT_TRUE(IpTextError(QString::fromUtf8(text)).isEmpty()) << text;
}

// The parsers read them as 0.0.0.0, but nobody typed or stored that address.
TEST(RUtils, ATextWithoutADigitIsNoAddress) {
    for (const char* text : {"", "...", "   .   .   .   ", "  "}) {
        // The message repeats the text as it was given, blanks included.
        EXPECT_EQ(IpTextError(QString::fromUtf8(text)),
                  QStringLiteral("Invalid IP address: ") + QString::fromUtf8(text));
        EXPECT_FALSE(IsValidIpText(QString::fromUtf8(text))) << text;
    }
}

TEST(RUtils, AnOctetAbove255IsNamedWithTheText) {
    EXPECT_EQ(IpTextError(QStringLiteral("300.1.1.1")),
              QStringLiteral("'300' is above 255 in the IP address '300.1.1.1'"));
    try {
        // The exception carries the same wording that IpTextError gave for 300 above.
        TextToIpLsbFirst(QStringLiteral("1.2.3.256"));
        FAIL() << "no error raised";
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("'256' is above 255 in the IP address '1.2.3.256'"));
    }
}

TEST(RUtils, IpParseErrorNamesOctetAndText) {
    try {
        TextToIpMsbFirst(QStringLiteral("192.168.a.1"));
        FAIL() << "no error raised";
    } catch (const EConvertError& e) {
        // Looks for the two parts that must be named, the octet and the whole text, and leaves the
        // rest of the wording open.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("'a'"))) << e.what();
        EXPECT_TRUE(e.Message().contains(QStringLiteral("192.168.a.1"))) << e.what();
    }
}

struct ValidIpCase {
    const char* text;
    bool valid;
};

void PrintTo(const ValidIpCase& c, std::ostream* os) {
    *os << '"' << c.text << '"';
}

class IsValidIpTextTest : public testing::TestWithParam<ValidIpCase> {};

TEST_P(IsValidIpTextTest, Judges) {
    EXPECT_EQ(IsValidIpText(QString::fromUtf8(GetParam().text)), GetParam().valid)
        << GetParam().text;
}

// Four fields are required, but one of them may be empty as long as the text has a digit:
// "192.168..1" is valid and the blank mask is not. A field of three digits such as "010" passes
// and "0004" does not, which is stricter than the parsers with their "0255". Blanks are allowed, a
// tab is not.
INSTANTIATE_TEST_SUITE_P(
    Table, IsValidIpTextTest,
    testing::Values(ValidIpCase{"192.168.0.198", true}, ValidIpCase{"192.168.0  .198", true},
                    ValidIpCase{"255.255.255.255", true}, ValidIpCase{"0.0.0.0", true},
                    ValidIpCase{"   .   .   .   ", false}, // untouched mask: no address
                    ValidIpCase{"192.168..1", true}, ValidIpCase{"010.001.000.001", true},
                    ValidIpCase{"192.168.0.256", false}, ValidIpCase{"300.1.1.1", false},
                    ValidIpCase{"1.2.3", false}, ValidIpCase{"1.2.3.4.5", false},
                    ValidIpCase{"", false}, ValidIpCase{"1.2.3.a", false},
                    ValidIpCase{"1.2.3.-4", false}, ValidIpCase{"1.2.3.0004", false},
                    ValidIpCase{"1.2.3.4\t", false}));

TEST(RUtils, InvalidIpMessage) {
    EXPECT_EQ(InvalidIpMessage(QStringLiteral("1.2.3.300")),
              QStringLiteral("Invalid IP address: 1.2.3.300"));
}

TEST(RUtils, TenthsText) {
    // A fraction of zero is dropped together with its point, so 30 tenths are "3" and not "3.0".
    EXPECT_EQ(TenthsText(30), QStringLiteral("3"));
    EXPECT_EQ(TenthsText(35), QStringLiteral("3.5"));
    EXPECT_EQ(TenthsText(9), QStringLiteral("0.9"));
    EXPECT_EQ(TenthsText(65535), QStringLiteral("6553.5"));
}

TEST(RUtils, MacToText) {
    const std::uint8_t mac[] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E};
    EXPECT_EQ(MacToText(mac), QStringLiteral("00-1A-2B-3C-4D-5E"));
    // Small values keep two digits and letters come out in upper case: 0x0f becomes 0F.
    const std::uint8_t high[] = {0xFF, 0xab, 0x01, 0x10, 0x00, 0x0f};
    EXPECT_EQ(MacToText(high), QStringLiteral("FF-AB-01-10-00-0F"));
}

struct SerialCase {
    std::uint8_t bytes[7];
    const char* text;
};

void PrintTo(const SerialCase& c, std::ostream* os) {
    *os << c.text;
}

class SerialToTextTest : public testing::TestWithParam<SerialCase> {};

TEST_P(SerialToTextTest, Formats) {
    EXPECT_EQ(SerialToText(GetParam().bytes), QString::fromUtf8(GetParam().text));
}

// The text starts with the last byte in hex without padding, followed by the sum of the fifth and
// sixth bytes in at least two digits: 0x05 + 0x06 is 0x0B, which gives "70B". The sum is not cut
// to a byte, so 0x9A + 0x80 is 0x11A and gives "711A". Then come the fourth byte and, in reverse
// order, the third, second and first, two digits each.
INSTANTIATE_TEST_SUITE_P(
    Table, SerialToTextTest,
    testing::Values(SerialCase{{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}, "70B-04-030201"},
                    SerialCase{{0x01, 0x02, 0x03, 0x04, 0x9A, 0x80, 0x07}, "711A-04-030201"},
                    SerialCase{{0, 0, 0, 0, 0, 0, 0}, "000-00-000000"},
                    SerialCase{{0xFF, 0xFE, 0xFD, 0xFC, 0xFF, 0xFF, 0xAB}, "AB1FE-FC-FDFEFF"}));

TEST(RUtils, FlagByte) {
    EXPECT_EQ(FlagByte(true), 1);
    EXPECT_EQ(FlagByte(false), 0);
}

} // namespace
