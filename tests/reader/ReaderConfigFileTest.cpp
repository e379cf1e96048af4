/*
 * Checks the text form of a configuration: writing, parsing, saving and loading files, reporting
 * problems, and comparing a file with what a reader holds. Full supplies raw values for all
 * fields, from which the tests derive the expected text and differences. Parsing returns a
 * configuration together with a list of problems, so tests look at Ok or at that list before they
 * rely on the values. No reader is involved.
 */
#include "ReaderConfigFile.h"

#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace reader_tests {
namespace {

using namespace reader;

// A configuration with every field set, values chosen to show the units.
ReaderConfig Full() {
    ReaderConfig c;
    for (int i = 0; i < kFieldCount; ++i) {
        const auto f = static_cast<Field>(i);
        // Flags alternate between 0 and 1 by field index so that both words get written, and other
        // fields start at 1. The settings below must follow the loop, which would otherwise
        // overwrite them.
        c.Set(f, Info(f).kind == Kind::Flag ? (i % 2) : 1);
    }
    c.Set(fMode, 4);
    c.Set(fMemTime1, 35);   // 3.5 s
    c.Set(fMemTime2, 5110); // 511 s
    c.Set(fDumping2, 31);
    // Frequency is 2400 plus the raw number, so 127 is the top of the range. The crystal is 4 *
    // (raw + 1) MHz, which makes 7 stand for 32.
    c.Set(fRfChannel1, 127); // 2527 MHz
    c.Set(fXoFrequency1, 7); // 32 MHz, past the named crystals
    c.Set(fRfPower2, 2);     // -5 dBm
    // The first octet is the highest byte: C0 A8 00 C6 is 192.168.0.198.
    c.Set(fReaderIp, 0xC0A800C6);
    c.Set(fNetMask, 0xFFFFFF00);
    // Spaces at both ends, quotes, a semicolon and a byte above ASCII are what a plain key = value
    // line would most easily lose. Names travel in the bytes member, and the number stays 0.
    c.Set(fNetworkName, Value{0, QByteArray("  Gate \"North\" ; \xE9 ")});
    c.identity.model = QStringLiteral("KLX45R");
    c.identity.firmware = {{1, 12}};
    c.identity.serial = {{0x39, 0x30, 0x12, 0x45, 0x01, 0x02, 0x01}};
    c.identity.mac = {{0x00, 0x1E, 0xC0, 0x45, 0x52, 0x01}};
    c.identity.rs485Address = 5;
    // A fixed UTC time keeps the expected text the same whatever time zone the machine uses.
    c.identity.readAt = QDateTime(QDate(2026, 12, 15), QTime(10, 20, 27), QTimeZone::utc());
    c.identity.connection = Connection{false, QString(), 5};
    return c;
}

TEST(ConfigFile, WhatIsWrittenReadsBackAsItWas) {
    const ReaderConfig c = Full();
    const QByteArray text = WriteConfigText(c);
    const ParsedFile back = ParseConfigText(text);
    ASSERT_TRUE(back.Ok()) << back.ProblemsText().toStdString() << text.toStdString();
    // Compares raw values, so each unit conversion has to be exact in both directions: 35 is
    // written as 3.5 and must return as 35.
    EXPECT_EQ(back.config.values, c.values);
    EXPECT_EQ(back.config.identity.firmware, c.identity.firmware);
    EXPECT_EQ(back.config.identity.serial, c.identity.serial);
    EXPECT_EQ(back.config.identity.mac, c.identity.mac);
    EXPECT_EQ(back.config.identity.rs485Address, c.identity.rs485Address);
    EXPECT_EQ(back.config.identity.readAt, c.identity.readAt);
    ASSERT_TRUE(back.config.identity.connection.has_value());
    EXPECT_EQ(back.config.identity.connection->address, 5);
}

TEST(ConfigFile, ReadsAsAPersonWouldWriteIt) {
    const QByteArray text = WriteConfigText(Full());
    // Entries that span lines also fix the key order and show that the keys stand directly under
    // their section header. Where Full sets nothing special the raw 1 shows through, as in
    // gate_open_s = 0.1. The name's Latin-1 byte E9 is written as the UTF-8 pair C3 A9.
    for (const char* line :
         {"; Reader: KLX45R, firmware 1.12, serial 39 30 12 45 01 02 01, MAC 00-1E-C0-45-52-01",
          "; Read 2026-12-15 10:20:27 UTC over RS-485 address 5", "format_version = 1",
          "[mode]\nmode = standard", "[channel1]\nactive = yes\ntag_memory_s = 3.5\ndumping_db = 1",
          "tag_memory_s = 511", "dumping_db = 31", "frequency_mhz = 2527", "crystal_mhz = 32",
          "rf_power_dbm = -5", "gate_open_s = 0.1", "reader_ip = 192.168.0.198",
          "mask = 255.255.255.0", "name = \"  Gate \"North\" ; \xC3\xA9 \""})
        EXPECT_TRUE(text.contains(line)) << line << "\n" << text.toStdString();
    // The written text must hold no password key.
    EXPECT_FALSE(text.contains("password ="));
}

// Whatever name a reader holds, its saved file applies it back as it was:
// every byte value, at the start, inside and at the end of a name.
TEST(ConfigFile, EveryByteOfANetworkNameReadsBackAsItWas) {
    // Starts at 1 because a zero byte cannot be part of a name; the parser refuses it even when
    // escaped.
    for (int b = 1; b < 256; ++b) {
        const QByteArray byte(1, static_cast<char>(b));
        // The last form holds a literal backslash followed by x41. It must return as those four
        // characters and not as the letter A, which works only if the writer escapes the backslash
        // itself.
        for (const QByteArray& name : {byte, "a" + byte + "b", byte + "\\x41" + byte}) {
            ReaderConfig c;
            c.Set(fNetworkName, Value{0, name});
            const QByteArray text = WriteConfigText(c);
            const ParsedFile back = ParseConfigText(text);
            ASSERT_TRUE(back.Ok())
                << "byte " << b << ": " << back.ProblemsText().toStdString() << "\n"
                << text.toStdString();
            ASSERT_TRUE(back.config.Has(fNetworkName)) << b;
            EXPECT_EQ(back.config.Get(fNetworkName)->bytes, name) << "byte " << b;
        }
    }
}

TEST(ConfigFile, ANameWithControlCharactersIsWrittenEscaped) {
    ReaderConfig c;
    c.Set(fNetworkName, Value{0, QByteArray("North\tgate \\ 2")});
    // Inside quotes a control character becomes a backslash, x and two hex digits, and a backslash
    // is doubled so that it cannot be taken for the start of an escape.
    EXPECT_TRUE(WriteConfigText(c).contains("\nname = \"North\\x09gate \\\\ 2\"\n"))
        << WriteConfigText(c).toStdString();
    // An unquoted value is taken as it stands, backslashes and all.
    const ParsedFile plain =
        ParseConfigText("[file]\nformat_version = 1\n[network]\nname = C:\\x41\n");
    ASSERT_TRUE(plain.Ok()) << plain.ProblemsText().toStdString();
    EXPECT_EQ(plain.config.Get(fNetworkName)->bytes, QByteArray("C:\\x41"));
}

TEST(ConfigFile, SavesAndLoadsThroughAFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gate.ini"));
    QString error;
    ASSERT_TRUE(SaveConfigFile(path, Full(), &error)) << error.toStdString();
    const ParsedFile back = LoadConfigFile(path);
    ASSERT_TRUE(back.Ok()) << back.ProblemsText().toStdString();
    EXPECT_EQ(back.config.values, Full().values);
    // Saving does not create missing folders. It returns false and fills in the error text, which
    // the next check reads.
    EXPECT_FALSE(
        SaveConfigFile(dir.filePath(QStringLiteral("no/such/folder.ini")), Full(), &error));
    EXPECT_FALSE(error.isEmpty());
    // A file that cannot be opened is reported as a problem, not returned as an empty
    // configuration that passes as good.
    EXPECT_FALSE(LoadConfigFile(dir.filePath(QStringLiteral("missing.ini"))).Ok());
}

TEST(ConfigFile, ALargeFileIsRefusedUnread) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.ini"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // One byte above the limit, so the test sits right at the edge of what is refused.
    f.write(QByteArray(kMaxFileSize + 1, ';'));
    // Closing flushes QFile's buffer, without which the loader could see a shorter file.
    f.close();
    const ParsedFile p = LoadConfigFile(path);
    ASSERT_EQ(p.problems.size(), 1u);
    EXPECT_EQ(p.problems[0].line, 0);
}

TEST(ConfigFile, KeysSectionsAndWordsIgnoreCaseAndCommentsAndBlanksAreSkipped) {
    const ParsedFile p =
        ParseConfigText("\xEF\xBB\xBF; comment\r\n# another\r\n\r\n"
                        "[FILE]\r\nFormat_Version = 1\r\n"
                        "[Channel2]\r\n  Active=YES  \r\n[mode]\nmode = One_Touch\n");
    ASSERT_TRUE(p.Ok()) << p.ProblemsText().toStdString();
    EXPECT_EQ(p.config.Get(fActive2)->number, 1u);
    EXPECT_EQ(p.config.Get(fMode)->number, 1u);
    // A key that is not given stays unset instead of taking a default, so an apply would leave
    // that value alone.
    EXPECT_FALSE(p.config.Has(fMemTime2));
}

struct BadCase {
    const char* name;
    const char* body; // after "[file]\nformat_version = 1\n" (line 3 on)
    int line;
    // Empty where the problem concerns a whole line or section and there is no key to name.
    const char* key;
    // Only a part of the message, so its wording around this may change without breaking the case.
    const char* reason;
};

class BadFile : public testing::TestWithParam<BadCase> {};

TEST_P(BadFile, NamesTheLineAndTheKey) {
    const BadCase& c = GetParam();
    const ParsedFile p =
        ParseConfigText(QByteArray("[file]\nformat_version = 1\n") + QByteArray(c.body));
    // The first problem is the one the case is about; a radio record given in
    // part also lacks its other keys.
    ASSERT_FALSE(p.Ok());
    EXPECT_EQ(p.problems[0].line, c.line);
    EXPECT_EQ(p.problems[0].key, QString::fromLatin1(c.key));
    EXPECT_TRUE(p.problems[0].text.contains(QString::fromUtf8(c.reason)))
        << p.problems[0].Message().toStdString();
}

const BadCase kBadCases[] = {
    {"UnknownKey", "[channel1]\ntag_memory = 5\n", 4, "tag_memory", "not a key of [channel1]"},
    {"UnknownSection", "[channel3]\nactive = yes\n", 3, "", "unknown section [channel3]"},
    {"NotAFlag", "[channel1]\nactive = maybe\n", 4, "active", "'maybe' is not yes or no"},
    {"TwoDecimals", "[channel1]\ntag_memory_s = 3.25\n", 4, "tag_memory_s", "with at most one"},
    {"PastTheRecord", "[channel1]\ndumping_db = 65536\n", 4, "dumping_db", "from 0 to 65535"},
    {"NegativeTime", "[relays]\nrelay1_time_s = -1\nrelay2_time_s = 3\n", 4, "relay1_time_s",
     "seconds"},
    {"FrequencyOffTheChannels", "[channel1_radio]\nfrequency_mhz = 2399\n", 4, "frequency_mhz",
     "from 2400 to 2527"},
    {"CrystalNotAMultiple", "[channel1_radio]\ncrystal_mhz = 10\n", 4, "crystal_mhz",
     "from 4 to 32"},
    {"UnknownMode", "[mode]\nmode = parking\n", 4, "mode", "one of monitoring, one_touch"},
    {"NamedModeAsNumber", "[mode]\nmode = 2\n", 4, "mode", "one of"},
    {"OctetTooLarge",
     "[network]\nreader_ip = 10.0.0.256\ngateway = 1.1.1.1\nmask = 1.1.1.1\nhost_ip = 1.1.1.1\n"
     "dns1 = 1.1.1.1\ndns2 = 1.1.1.1\n",
     4, "reader_ip", "four numbers from 0 to 255"},
    {"NameTooLong",
     "[network]\nname = 0123456789012345678901234567890123456789012345678901234567890123\n", 4,
     "name", "at most 63"},
    {"NameBeyondLatin1", "[network]\nname = \xD0\x96\n", 4, "name", "Latin-1"},
    {"GivenTwice", "[channel2]\nactive = yes\nactive = no\n", 5, "active", "given twice"},
    {"NoEquals", "[channel2]\nactive\n", 4, "", "neither a [section]"},
    {"UnclosedSection", "[channel2\n", 3, "", "neither a [section]"},
    {"GroupInPart", "[relays]\nrelays_1_2_active = yes\n", 4, "relays_3_4_active",
     "missing from [relays]"},
    {"BadIdentity", "[reader]\nserial = 39 30\n", 4, "serial", "'39 30' is not"},
    {"Latin1Text", "[network]\nname = Caf\xE9\n", 4, "", "not valid UTF-8"},
    {"BadEscape", "[network]\nname = \"a\\qb\"\n", 4, "name", "is not a name"},
    {"CutEscape", "[network]\nname = \"a\\x4\"\n", 4, "name", "is not a name"},
    {"EscapedZero", "[network]\nname = \"a\\x00\"\n", 4, "name", "is not a name"},
};

INSTANTIATE_TEST_SUITE_P(Cases, BadFile, testing::ValuesIn(kBadCases),
                         [](const testing::TestParamInfo<BadCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(ConfigFile, AFileWithoutItsVersionIsNoConfiguration) {
    // The version is missing in three ways: no text at all, no [file] section, and a [file]
    // section without the key.
    for (const char* text : {"", "[channel1]\nactive = yes\n", "active = yes\n[file]\n"}) {
        const ParsedFile p = ParseConfigText(text);
        ASSERT_FALSE(p.Ok()) << text;
        // Looks at the last problem because the third text also has a key before its first
        // section, which is reported earlier.
        EXPECT_EQ(p.problems.back().key, QStringLiteral("format_version")) << text;
    }
    // With the version present, the stray key must be the only problem left.
    const ParsedFile before = ParseConfigText("active = yes\n[file]\nformat_version = 1\n");
    ASSERT_EQ(before.problems.size(), 1u);
    EXPECT_EQ(before.problems[0].Message(),
              QStringLiteral("Line 1, key active: stands before the first [section]"));
    const ParsedFile newer = ParseConfigText("[file]\nformat_version = 2\n");
    ASSERT_EQ(newer.problems.size(), 1u);
    EXPECT_EQ(newer.problems[0].Message(),
              QStringLiteral("Line 2, key format_version: format version 2 is not one this "
                             "program reads"));
}

TEST(ConfigFile, ManyProblemsAreCountedNotAllKept) {
    QByteArray text("[file]\nformat_version = 1\n");
    for (int i = 0; i < 5000; ++i)
        text += "[nothing]\n";
    const ParsedFile p = ParseConfigText(text);
    EXPECT_EQ(static_cast<int>(p.problems.size()), kMaxProblems);
    EXPECT_EQ(p.unreportedProblems, 5000 - kMaxProblems);
    // The 4900 is written out and holds only while kMaxProblems is 100; a new limit needs a new
    // text here.
    EXPECT_TRUE(p.ProblemsText().endsWith(QStringLiteral("... and 4900 more problems")));
}

TEST(Compare, ListsWhatDiffersInFileOrderWithTheUnitsAUserKnows) {
    // Both sides start equal, so the differences found below come from the edits that follow and
    // nothing else.
    ReaderConfig now = Full();
    ReaderConfig file = Full();
    file.Set(fNetMask, 0xFFFF0000);
    file.Set(fMemTime1, 70);
    file.Set(fRfChannel2, 10);
    file.values[fDumping1].reset(); // not in the file: not compared
    now.values[fDumping2].reset();  // not read: differs
    // Results follow the order of the fields, not the order of the edits above: the mask is
    // changed first but comes last.
    const std::vector<Difference> d = Compare(now, file);
    ASSERT_EQ(d.size(), 4u);
    EXPECT_EQ(d[0].field, fMemTime1);
    EXPECT_EQ(FieldName(d[0].field), QStringLiteral("Channel 1: Tag memory time, s"));
    EXPECT_EQ(DisplayText(d[0].field, d[0].before), QStringLiteral("3.5"));
    // A whole number of seconds is shown without a decimal, so 70 tenths is "7" while 35 is "3.5".
    EXPECT_EQ(DisplayText(d[0].field, d[0].after), QStringLiteral("7"));
    EXPECT_EQ(d[1].field, fDumping2);
    // A value that was not read is shown as two dashes, which keeps it apart from a real zero.
    EXPECT_EQ(DisplayText(d[1].field, d[1].before), QStringLiteral("--"));
    EXPECT_EQ(d[2].field, fRfChannel2);
    EXPECT_EQ(FieldName(d[2].field), QStringLiteral("Channel 2: RF frequency, MHz"));
    EXPECT_EQ(DisplayText(d[2].field, d[2].after), QStringLiteral("2410"));
    EXPECT_EQ(FieldName(d[3].field), QStringLiteral("Subnet mask"));
    EXPECT_EQ(DisplayText(d[3].field, d[3].after), QStringLiteral("255.255.0.0"));
    // Turns differing fields into the groups that hold them. The unread dumping value counts as a
    // difference and is planned for writing, while the mask is left out until network groups are
    // allowed.
    EXPECT_EQ(GroupsToWrite(now, file, false), (std::vector<Group>{gMemTime1, gDumping2, gRadio2}));
    EXPECT_EQ(GroupsToWrite(now, file, true),
              (std::vector<Group>{gMemTime1, gDumping2, gRadio2, gNetwork}));
}

} // namespace
} // namespace reader_tests
