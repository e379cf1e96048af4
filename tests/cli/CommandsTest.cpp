/*
 * Drives the command line in-process against the fixture's simulated bus and judges a run by its
 * exit status, its printed text or JSON and, in many tests, the log of calls made to the readers.
 * A fault or an interrupt is set up before the run, because the run itself starts from whatever
 * state the bus and the flag are in. The diff tests first save reader 3 to a file, then change
 * that file or point it at another reader. The statuses checked are 0 for success, 1 for
 * differences, 3 for a file error, 4 for a reader or bus that fails to answer properly, 5 for a
 * refusal and 130 for an interrupt.
 */
#include "CliFixture.h"

#include <QFile>
#include <QJsonArray>

namespace cli_tests {
namespace {

// Output that is not JSON, a missing key and a value of another type all give an empty array here,
// so an expected empty list needs a second check beside it.
QJsonArray Array(const RunResult& r, const char* key) {
    return r.Json().value(QLatin1String(key)).toArray();
}

TEST_F(CliTest, ScanListsEachReaderWithItsFirmwareAndAsksEachAddressOnce) {
    const RunResult r = Run({"scan", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Array(r, "readers"),
              (QJsonArray{QJsonObject{{"address", 3}, {"firmware", "1.12"}, {"status", "OK"}},
                          QJsonObject{{"address", 5}, {"firmware", "1.12"}, {"status", "OK"}},
                          QJsonObject{{"address", 7}, {"firmware", "2.1"}, {"status", "OK"}}}));
    EXPECT_TRUE(r.Json().value(QStringLiteral("complete")).toBool());
    // Silent addresses are counted too: a second try after a time-out, or a default range other
    // than 1 to 254, would change this number.
    EXPECT_EQ(CallsOf("GetVersion").size(), 254u);
    EXPECT_TRUE(r.err.empty()) << "no progress when standard error is no terminal";
}

TEST_F(CliTest, ScanOfARangeAsksOnlyThatRangeAndPrintsColumns) {
    const RunResult r = Run({"scan", "--from", "4", "--to", "6"});
    ASSERT_EQ(r.status, 0) << r.err;
    // The first column is as wide as its heading plus two spaces, so the one-digit address is
    // followed by eight spaces.
    EXPECT_EQ(r.out, "ADDRESS  FIRMWARE\n5        1.12\n");
    // A record holds the operation, the address, any bytes answered and, after the arrow, the
    // status. Addresses 4 and 6 end in 4, the time-out that scan takes as no reader; the last two
    // bytes from reader 5, 1 and 12, are the printed firmware 1.12.
    EXPECT_EQ(
        CallsOf("GetVersion"),
        (std::vector<std::string>{"GetVersion 4 -> 4", "GetVersion 5 [75 88 52 53 82 1 12] -> 0",
                                  "GetVersion 6 -> 4"}));
}

// Only a time-out means that no reader is there. A damaged answer is a reader
// listed with its status; a failing interface ends the scan.
struct ScanFaultCase {
    const char* name;
    DeviceStatus fault;
    std::optional<std::uint16_t> at; // every address when empty
    int status;
    QJsonArray readers;
    // False when the scan ended before the last address of its range, whatever it had found by
    // then.
    bool complete;
    // Expected number of GetVersion calls, which shows whether the scan went on after the fault.
    std::size_t asked;
};

// WithParamInterface is used because CliTest already derives from testing::Test; TestWithParam
// would bring in a second Test base.
class ScanFault : public CliTest, public ::testing::WithParamInterface<ScanFaultCase> {};

TEST_P(ScanFault, IsReportedAndTheBusIsNotCalledEmpty) {
    const ScanFaultCase& c = GetParam();
    // Asserted, since a fault that was not accepted would leave a healthy bus and make the later
    // failures misleading.
    ASSERT_TRUE(klx45r::test::InjectFault("GetVersion", c.fault, 0, c.at));
    // Without --from the scan starts at 1, so this asks eight addresses, readers 3, 5 and 7 among
    // them.
    const RunResult r = Run({"scan", "--to", "8", "--json"});
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(Array(r, "readers"), c.readers) << r.out;
    EXPECT_EQ(r.Json().value(QStringLiteral("complete")).toBool(), c.complete) << r.out;
    EXPECT_EQ(CallsOf("GetVersion").size(), c.asked);
    // The fault is reported on standard error even when the scan is complete, which leaves
    // standard output as plain JSON.
    EXPECT_FALSE(r.err.empty());
}

QJsonObject Found(int address, const char* firmware) {
    return {{"address", address}, {"firmware", firmware}, {"status", "OK"}};
}

// The firmware of a damaged answer is an explicit null. Objects compare by their keys as well, so
// a row that left the key out would not match.
QJsonObject Damaged(int address, const char* status) {
    return {{"address", address}, {"firmware", QJsonValue()}, {"status", status}};
}

// An interface error stops at address 1, so one call is made and no reader is listed. The other
// faults cost only their own row: a data error at 4, where the bus has no reader, adds a row
// between 3 and 5, and all eight addresses are asked. Communication faults exit 4, a refused
// command exits 5.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScanFault,
    ::testing::Values(
        ScanFaultCase{"InterfaceError", dsInterfaceError, std::nullopt, 4, {}, false, 1},
        ScanFaultCase{"BadCrc", dsBadCrc, 5, 4,
                      QJsonArray{Found(3, "1.12"), Damaged(5, "Bad CRC"), Found(7, "2.1")}, true,
                      8},
        ScanFaultCase{"DataErrorWhereNoReaderWas", dsDataError, 4, 4,
                      QJsonArray{Found(3, "1.12"), Damaged(4, "Data Error"), Found(5, "1.12"),
                                 Found(7, "2.1")},
                      true, 8},
        ScanFaultCase{"Refused", dsInvalidCommand, 7, 5,
                      QJsonArray{Found(3, "1.12"), Found(5, "1.12"), Damaged(7, "Invalid Command")},
                      true, 8}),
    [](const ::testing::TestParamInfo<ScanFaultCase>& info) {
        // Becomes part of the test's name, so a case name must be unique and hold only letters,
        // digits and underscores.
        return std::string(info.param.name);
    });

// Standard output that notes, for each line, how many addresses had been asked.
class LineTimes : public std::streambuf {
public:
    std::vector<std::size_t> asked;

protected:
    // No put area is set, so every character written to the stream arrives here, and the count is
    // taken at the moment a line ends. Returning the character tells the stream that the write
    // succeeded.
    int_type overflow(int_type c) override {
        if (traits_type::to_char_type(c) == '\n') {
            const std::vector<klx45r::CallRecord> calls = klx45r::test::Calls();
            asked.push_back(static_cast<std::size_t>(
                std::count_if(calls.begin(), calls.end(), [](const klx45r::CallRecord& r) {
                    return r.operation == "GetVersion";
                })));
        }
        return c;
    }
};

TEST_F(CliTest, ScanPrintsEachReaderAsItIsFound) {
    LineTimes lines;
    std::ostream out(&lines);
    std::istringstream in;
    std::ostringstream err;
    ASSERT_EQ(cli::Run({"scan", "--to", "20"}, {in, out, err}), 0) << err.str();
    // The heading and three readers make four lines. Entry 1 is reader 3, printed after addresses
    // 1, 2 and 3; entry 3 is reader 7, printed after seven calls. Output held back until the end
    // would show 20 in both.
    ASSERT_EQ(lines.asked.size(), 4u);
    EXPECT_EQ(lines.asked[1], 3u) << "reader 3 is printed once address 3 has answered";
    EXPECT_EQ(lines.asked[3], 7u);
}

TEST_F(CliTest, InterruptedScanStopsAndSaysSo) {
    // Set before the run, so the scan has to look at the flag before its first call. The fixture
    // clears it again for the next test.
    cli::SetInterrupted(true);
    const RunResult r = Run({"scan", "--json"});
    EXPECT_EQ(r.status, 130);
    // The default of true makes a missing key fail the test instead of passing as false.
    EXPECT_FALSE(r.Json().value(QStringLiteral("complete")).toBool(true));
    EXPECT_TRUE(CallsOf("GetVersion").empty());
}

TEST_F(CliTest, InfoShowsIdentityAndReadOut) {
    const RunResult r = Run({"info", "--rs485", "5", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    const QJsonObject j = r.Json();
    EXPECT_EQ(j.value(QStringLiteral("address")).toInt(), 5);
    EXPECT_EQ(j.value(QStringLiteral("model")).toString(), QStringLiteral("KLX45R"));
    EXPECT_EQ(j.value(QStringLiteral("firmware")).toString(), QStringLiteral("1.12"));
    const QJsonObject values = j.value(QStringLiteral("values")).toObject();
    // The fixture's bus gives reader 5 mode = 4, which is shown by its name.
    EXPECT_EQ(values.value(QStringLiteral("mode.mode")).toString(), QStringLiteral("standard"));
    EXPECT_EQ(values.value(QStringLiteral("channel2.tag_memory_s")).toString(),
              QStringLiteral("3"));
    EXPECT_EQ(values.value(QStringLiteral("network.reader_ip")).toString(),
              QStringLiteral("192.168.0.5"));
    const RunResult text = Run({"info", "--rs485", "5"});
    EXPECT_NE(text.out.find("firmware               1.12\n"), std::string::npos) << text.out;
}

TEST_F(CliTest, InfoOverEthernetReachesTheReaderOfThatIp) {
    const RunResult r =
        Run({"info", "--ethernet", "192.168.0.7", "--host-ip", "127.0.0.1", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.Json().value(QStringLiteral("reader_ip")).toString(),
              QStringLiteral("192.168.0.7"));
    EXPECT_EQ(r.Json().value(QStringLiteral("firmware")).toString(), QStringLiteral("2.1"));
    EXPECT_EQ(CallsOf("SetServerIp"), std::vector<std::string>{"SetServerIp 2130706433 -> 0"});
}

// A failed read: its exit status tells a silent reader from one that refused.
struct FailureCase {
    const char* command;
    const char* fault; // [fault] section lines, empty for none
    const char* address;
    int status;
};

class ReadFailure : public CliTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ReadFailure, ExitsWithItsKindNamesTheCallAndSavesNothing) {
    const FailureCase& c = GetParam();
    // Replaces the bus that SetUp made. The fault text is appended after the last reader, so it
    // must open its own section or its keys would land in that reader's.
    ASSERT_TRUE(klx45r::test::ResetFromIni(std::string(kBus) + c.fault).empty());
    std::vector<std::string> args{c.command, "--rs485", c.address};
    // Only read is given an output path; info prints what it finds.
    if (std::string(c.command) == "read")
        args.insert(args.end(), {"-o", Path("out.ini")});
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(std::string("reader ") + c.address + ": "), std::string::npos) << r.err;
    // A read that fails after some values have arrived must not leave a partial file.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("out.ini"))));
}

// Addresses 4 and 9 have no reader, hence 4. Statuses 2 and 6 are answers that refuse, hence 5.
// The last case is a time-out in the middle of a read from a reader that exists, and it counts as
// silence again.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadFailure,
    ::testing::Values(
        FailureCase{"info", "", "4", 4}, FailureCase{"read", "", "9", 4},
        FailureCase{"info", "[fault1]\noperation = GetVersion\nstatus = 2\n", "3", 5},
        FailureCase{"read", "[fault1]\noperation = GetRelayParams\nstatus = 6\n", "3", 5},
        FailureCase{"read", "[fault1]\noperation = GetWebName\nstatus = 4\n", "5", 4}));

TEST_F(CliTest, ReadSavesTheFileAndARefusedPathIsAFileError) {
    const RunResult r = Run({"read", "--rs485", "3", "-o", Path("r3.ini"), "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.Json().value(QStringLiteral("file")).toString().toStdString(), Path("r3.ini"));
    QFile saved(QString::fromStdString(Path("r3.ini")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_TRUE(saved.readAll().contains("name = North gate"));
    // The folder "missing" does not exist, and read is expected to fail with the file status, not
    // to create it.
    const RunResult refused = Run({"read", "--rs485", "3", "-o", Path("missing/r3.ini")});
    EXPECT_EQ(refused.status, 3);
    EXPECT_FALSE(refused.err.empty());
}

class DiffTest : public CliTest {
protected:
    void SetUp() override {
        // The base must run first: it sets up the bus that the read below needs.
        CliTest::SetUp();
        ASSERT_EQ(Run({"read", "--rs485", "3", "-o", Path("r3.ini")}).status, 0);
    }
    // Replaces every occurrence of the text. The check that it occurs at all keeps a change in the
    // file format from turning an edit into no edit.
    void Edit(const QByteArray& from, const QByteArray& to) {
        QFile file(QString::fromStdString(Path("r3.ini")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray text = file.readAll();
        file.close();
        ASSERT_TRUE(text.contains(from)) << from.toStdString();
        text.replace(from, to);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
};

TEST_F(DiffTest, SameReaderIsNoDifferenceAndExitsZero) {
    const RunResult r = Run({"diff", Path("r3.ini"), "--rs485", "3"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "No differences\n");
}

TEST_F(DiffTest, DifferencesAreListedAndExitOne) {
    // Including the section heading limits the replacement to the mode key directly under [mode].
    Edit("[mode]\nmode = monitoring", "[mode]\nmode = one_touch");
    const RunResult r = Run({"diff", Path("r3.ini"), "--rs485", "5", "--json"});
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(r.Json().value(QStringLiteral("different")).toBool());
    // Reader 5 is in mode standard; its other network values are not compared.
    EXPECT_EQ(Array(r, "differences"),
              (QJsonArray{QJsonObject{
                  {"key", "mode.mode"}, {"reader", "standard"}, {"file", "one_touch"}}}));
    const RunResult text = Run({"diff", Path("r3.ini"), "--rs485", "5"});
    // A column is as wide as its longest cell plus two spaces: mode.mode has nine characters, so
    // FILE's neighbour READER starts at the twelfth.
    EXPECT_EQ(text.out, "KEY        READER    FILE\nmode.mode  standard  one_touch\n");
}

TEST_F(DiffTest, NetworkIsComparedOnlyWhenAskedFor) {
    const RunResult r = Run({"diff", Path("r3.ini"), "--rs485", "5", "--network", "--json"});
    EXPECT_EQ(r.status, 1) << r.err;
    QStringList keys;
    for (const QJsonValue& d : Array(r, "differences"))
        keys << d.toObject().value(QStringLiteral("key")).toString();
    EXPECT_TRUE(keys.contains(QStringLiteral("network.reader_ip"))) << keys.join(' ').toStdString();
    EXPECT_TRUE(keys.contains(QStringLiteral("network.name")));
}

TEST_F(DiffTest, ABadFileIsAFileErrorNamingTheLineAndTheReaderIsNotAsked) {
    Edit("tag_memory_s = 3\n", "tag_memory_s = soon\n");
    // SetUp's read has already logged Get calls; they must go, or the check below that none was
    // made would fail.
    klx45r::test::ClearCallLog();
    const RunResult r = Run({"diff", Path("r3.ini"), "--rs485", "3"});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("tag_memory_s"), std::string::npos) << r.err;
    // The file has to be parsed in full before the reader is first asked.
    EXPECT_TRUE(CallsOf("Get").empty());
    EXPECT_EQ(Run({"diff", Path("none.ini"), "--rs485", "3"}).status, 3);
}

} // namespace
} // namespace cli_tests
