/*
 * Runs the apply command against simulated readers on a bus and checks it from several sides: exit
 * status, JSON or text report, the library's call log and the values the readers hold. The command
 * reads a reader, compares it with the file, writes what differs and reads it back to verify. The
 * fixture first saves reader 3's configuration and edits it, so every test starts from a file that
 * differs from the readers. Readers keep what is written to them within a test, so a second run
 * sees the effect of the first.
 */
#include "CliFixture.h"

#include <QFile>
#include <QJsonArray>

namespace cli_tests {
namespace {

// Reader 3's configuration saved, with both tag memory times changed.
class ApplyTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        ASSERT_EQ(Run({"read", "--rs485", "3", "-o", Path("r3.ini")}).status, 0);
        QFile file(QString::fromStdString(Path("r3.ini")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray text = file.readAll();
        file.close();
        // Makes sure the replacement hits both channels; if the file's wording changed, the tests
        // would otherwise run on an unedited file.
        ASSERT_EQ(text.count("tag_memory_s = 3\n"), 2);
        // The readers count this time in tenths of a second: 7.5 appears as 75 in the calls, and
        // the former 3 is 30.
        text.replace("tag_memory_s = 3\n", "tag_memory_s = 7.5\n");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        file.close();
        // Drops the calls made by the read command, so that the log holds only what apply does.
        klx45r::test::ClearCallLog();
    }
    // Asks for JSON, which the helpers below need; tests of the text report call Run themselves.
    RunResult Apply(std::vector<std::string> extra) {
        std::vector<std::string> args{"apply", Path("r3.ini"), "--json"};
        args.insert(args.end(), extra.begin(), extra.end());
        return Run(args);
    }
    // The index is the position in the report, which follows the order of the addresses given, and
    // is not the address. A missing entry yields an empty object, so a check fails on its value
    // without a crash.
    static QJsonObject Reader(const RunResult& r, int index) {
        return r.Json().value(QStringLiteral("readers")).toArray().at(index).toObject();
    }
    // Goes through a variant so that numbers can be compared as text too; a missing key gives an
    // empty string.
    static QString Field(const RunResult& r, int index, const char* key) {
        return Reader(r, index).value(QLatin1String(key)).toVariant().toString();
    }
    // A kind that the summary does not mention counts as 0.
    static int Summary(const RunResult& r, const char* kind) {
        return r.Json()
            .value(QStringLiteral("summary"))
            .toObject()
            .value(QLatin1String(kind))
            .toInt();
    }
};

TEST_F(ApplyTest, WritesOnlyWhatDiffersVerifiesAndASecondRunIsUnchanged) {
    const RunResult first = Apply({"--rs485", "5,7"});
    ASSERT_EQ(first.status, 0) << first.err << first.out;
    const QJsonArray memTimes{QJsonObject{{"key", "channel1.tag_memory_s"}, {"value", "7.5"}},
                              QJsonObject{{"key", "channel2.tag_memory_s"}, {"value", "7.5"}}};
    for (int i : {0, 1}) {
        EXPECT_EQ(Field(first, i, "result"), QStringLiteral("changed"));
        EXPECT_TRUE(Reader(first, i).value(QStringLiteral("changed")).toBool());
        EXPECT_EQ(Field(first, i, "verification"), QStringLiteral("verified"));
    }
    // Reader 5's mode (standard) differs from the file's too.
    QJsonArray values5 = memTimes;
    values5.append(QJsonObject{{"key", "mode.mode"}, {"value", "monitoring"}});
    // Reader 5 gets three values and reader 7 two: the report names what was written, not the
    // whole file.
    EXPECT_EQ(Reader(first, 0).value(QStringLiteral("values")).toArray(), values5);
    EXPECT_EQ(Reader(first, 1).value(QStringLiteral("values")).toArray(), memTimes);
    EXPECT_EQ(Reader(first, 0).value(QStringLiteral("address")).toInt(), 5);
    EXPECT_EQ(Reader(first, 1).value(QStringLiteral("address")).toInt(), 7);
    // A call shows the address, its arguments and the returned status, 0 being OK. Reader 5 is
    // finished before reader 7 is begun, and nothing else is written.
    EXPECT_EQ(CallsOf("Set"),
              (std::vector<std::string>{"SetTagMemTime 5 1 75 -> 0", "SetTagMemTime 5 2 75 -> 0",
                                        "SetDeviceMode 5 0 -> 0", "SetTagMemTime 7 1 75 -> 0",
                                        "SetTagMemTime 7 2 75 -> 0"}));
    // Channels are counted from 0 here, so this is channel 2.
    EXPECT_EQ(klx45r::test::FindReader(5)->params.channels[1].memTime, 75);

    klx45r::test::ClearCallLog();
    const RunResult again = Apply({"--rs485", "5,7"});
    ASSERT_EQ(again.status, 0) << again.err;
    for (int i : {0, 1}) {
        EXPECT_EQ(Field(again, i, "result"), QStringLiteral("unchanged"));
        // The default of true makes a missing key fail the check; without it, absence would pass
        // for false.
        EXPECT_FALSE(Reader(again, i).value(QStringLiteral("changed")).toBool(true));
    }
    EXPECT_EQ(Summary(again, "unchanged"), 2);
    // An unchanged reader is read but not written to.
    EXPECT_TRUE(CallsOf("Set").empty());
    EXPECT_EQ(Run({"diff", Path("r3.ini"), "--rs485", "5"}).status, 0);
}

TEST_F(ApplyTest, DryRunSaysWhatWouldChangeAndWritesNothing) {
    const RunResult r = Apply({"--rs485", "7", "--dry-run"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Field(r, 0, "result"), QStringLiteral("would_change"));
    EXPECT_FALSE(Reader(r, 0).value(QStringLiteral("changed")).toBool(true));
    // The two values are still listed, although changed is false: the list tells what a real run
    // would write.
    EXPECT_EQ(Reader(r, 0).value(QStringLiteral("values")).toArray().size(), 2);
    EXPECT_TRUE(CallsOf("Set").empty());
}

// Only the values that differ, each with the reader's value beside the file's.
TEST_F(ApplyTest, DryRunListsOnlyTheValuesThatDifferWithTheReadersValue) {
    QFile file(QString::fromStdString(Path("r3.ini")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    // Adds a third difference of another kind, a yes or no value in a different section. The
    // section name is part of the search text so that only channel 1 is altered.
    text.replace("[channel1_access]\ncheck_opposite = no",
                 "[channel1_access]\ncheck_opposite = yes");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.close();
    const RunResult r = Apply({"--rs485", "7", "--dry-run"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(
        Reader(r, 0).value(QStringLiteral("values")).toArray(),
        (QJsonArray{
            QJsonObject{{"key", "channel1.tag_memory_s"}, {"reader", "3"}, {"value", "7.5"}},
            QJsonObject{{"key", "channel2.tag_memory_s"}, {"reader", "3"}, {"value", "7.5"}},
            QJsonObject{
                {"key", "channel1_access.check_opposite"}, {"reader", "no"}, {"value", "yes"}}}))
        << r.out;
    // The same question in text form gives the same answer, since the dry run before it changed
    // nothing. Columns are padded to the longest key, with the reader's value before the file's.
    const RunResult textRun = Run({"apply", Path("r3.ini"), "--rs485", "7", "--dry-run"});
    EXPECT_EQ(textRun.out, "reader 7: would_change\n"
                           "  channel1.tag_memory_s           3   7.5\n"
                           "  channel2.tag_memory_s           3   7.5\n"
                           "  channel1_access.check_opposite  no  yes\n"
                           "Summary: 1 would_change\n");
}

// One reader IP for several readers would put them all on one address.
TEST_F(ApplyTest, NetworkSettingsAreRefusedForSeveralReaders) {
    const RunResult r = Apply({"--rs485", "5,7", "--network"});
    EXPECT_EQ(r.status, 2) << r.out;
    EXPECT_NE(r.err.find("network.reader_ip"), std::string::npos) << r.err;
    // The refusal comes before the first call, so no reader has been touched, not even for
    // reading.
    EXPECT_TRUE(klx45r::test::CallLog().empty());
    // With a single reader the same option is accepted.
    EXPECT_EQ(Apply({"--rs485", "7", "--network"}).status, 0);
}

// A reader that does not answer costs one time-out and one line.
TEST_F(ApplyTest, AnAbsentReaderIsNoAnswerInOneLineAfterOneTimeOut) {
    const RunResult r = Run({"apply", Path("r3.ini"), "--rs485", "9"});
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.out, "reader 9: failed: No answer (Timeout)\nSummary: 1 failed\n");
    // The first read times out and ends the attempt. The 4 in the call is the library's status;
    // the exit status 4 above stands for a reader that could not be reached.
    EXPECT_EQ(CallsOf("Get"), std::vector<std::string>{"GetDeviceMode 9 -> 4"});
}

TEST_F(ApplyTest, ALostConnectionIsOneLine) {
    // The reads before the access record succeed. Once the connection is reported lost, the
    // remaining six are skipped and counted in the message instead of failing one by one.
    ASSERT_TRUE(klx45r::test::InjectFault("GetAccessConfig", dsInterfaceError, 0));
    const RunResult r = Run({"apply", Path("r3.ini"), "--rs485", "7"});
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.out, "reader 7: failed: Channel 1: Access record: Interface Error; 6 more not "
                     "asked\nSummary: 1 failed\n");
}

TEST_F(ApplyTest, TextOutputListsValuesPerReaderAndASummary) {
    const RunResult r = Run({"apply", Path("r3.ini"), "--rs485", "3,7"});
    ASSERT_EQ(r.status, 0) << r.err;
    // A real run prints only the value written; the column with the reader's value belongs to the
    // dry run.
    EXPECT_EQ(r.out, "reader 3: changed\n"
                     "  channel1.tag_memory_s  7.5\n"
                     "  channel2.tag_memory_s  7.5\n"
                     "reader 7: changed\n"
                     "  channel1.tag_memory_s  7.5\n"
                     "  channel2.tag_memory_s  7.5\n"
                     "Summary: 2 changed\n");
}

// A fault on reader 5 of 3,5,7: its kind is the exit status; --keep-going
// still sets the readers after it.
struct FaultCase {
    const char* operation;
    DeviceStatus fault;
    bool keepGoing;
    // Expected both as the exit status of the whole run and as reader 5's own exit_status in the
    // report.
    int status;
    const char* result5;
    const char* result7;
};

class ApplyFault : public ApplyTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(ApplyFault, IsReportedWithItsStatus) {
    const FaultCase& c = GetParam();
    // The last argument ties the fault to address 5, so readers 3 and 7 answer the same operation
    // normally.
    ASSERT_TRUE(klx45r::test::InjectFault(c.operation, c.fault, 0, 5));
    const RunResult r =
        Apply(c.keepGoing ? std::vector<std::string>{"--rs485", "3,5,7", "--keep-going"}
                          : std::vector<std::string>{"--rs485", "3,5,7"});
    EXPECT_EQ(r.status, c.status) << r.out;
    EXPECT_EQ(Field(r, 0, "result"), QStringLiteral("changed"));
    EXPECT_EQ(Field(r, 1, "result"), QLatin1String(c.result5));
    EXPECT_EQ(Reader(r, 1).value(QStringLiteral("exit_status")).toInt(), c.status);
    EXPECT_FALSE(Field(r, 1, "error").isEmpty());
    EXPECT_EQ(Field(r, 2, "result"), QLatin1String(c.result7));
    EXPECT_EQ(Summary(r, "failed"), 1);
    // Looks into reader 7 itself and does not rely on the report: 75 if it was set, still 30 if
    // the run stopped before it.
    EXPECT_EQ(klx45r::test::FindReader(7)->params.channels[0].memTime,
              std::string(c.result7) == "changed" ? 75 : 30);
}

// The kinds of failure keep separate statuses: 4 for no answer, 5 for a refused write, 6 for a
// failed verification. Without --keep-going the run ends at reader 5 and reader 7 is reported as
// not_tried.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApplyFault,
    ::testing::Values(
        // the reader does not answer its read
        FaultCase{"GetVersion", dsTimeout, true, 4, "failed", "changed"},
        // it refuses a write
        FaultCase{"SetTagMemTime", dsInvalidCommand, true, 5, "failed", "changed"},
        FaultCase{"SetTagMemTime", dsInvalidCommand, false, 5, "failed", "not_tried"},
        // it acknowledges a write it does not keep: the verification finds it
        FaultCase{"SetTagMemTime", dsOK, true, 6, "failed", "changed"},
        FaultCase{"SetTagMemTime", dsOK, false, 6, "failed", "not_tried"}));

TEST_F(ApplyTest, AMismatchNamesTheValuesReadBack) {
    // A fault with status OK makes the write look successful while the reader keeps its old 3, so
    // only reading back can reveal it.
    ASSERT_TRUE(klx45r::test::InjectFault("SetTagMemTime", dsOK, 0));
    const RunResult r = Apply({"--rs485", "7"});
    EXPECT_EQ(r.status, 6);
    EXPECT_EQ(Field(r, 0, "verification"), QStringLiteral("mismatch"));
    EXPECT_EQ(Reader(r, 0).value(QStringLiteral("mismatches")).toArray().at(0).toObject(),
              (QJsonObject{{"key", "channel1.tag_memory_s"}, {"reader", "3"}, {"file", "7.5"}}));
}

TEST_F(ApplyTest, InterruptedRunTriesNoFurtherReaderAndExits130) {
    // The flag is up before the first reader is begun, so both count as not_tried; a run that
    // reset it at its start would fail here.
    cli::SetInterrupted(true);
    const RunResult r = Apply({"--rs485", "3,5"});
    EXPECT_EQ(r.status, 130);
    EXPECT_EQ(Summary(r, "not_tried"), 2);
    EXPECT_TRUE(CallsOf("Set").empty());
}

TEST_F(ApplyTest, ABadFileWritesNothing) {
    QFile file(QString::fromStdString(Path("bad.ini")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The value is neither yes nor no. The file has to be checked as a whole before the bus is
    // used, hence the empty call log, reads included.
    file.write("[file]\nformat_version = 1\n[channel1]\nactive = maybe\n");
    file.close();
    const RunResult r = Run({"apply", Path("bad.ini"), "--rs485", "3"});
    EXPECT_EQ(r.status, 3);
    EXPECT_TRUE(klx45r::test::CallLog().empty());
}

} // namespace
} // namespace cli_tests
