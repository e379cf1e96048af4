/*
 * Runs the audit command against simulated readers and checks its output formats, its log file,
 * its exit statuses and the follow mode. Transactions are queued in reader 5 and leave it when
 * they are read, so a test can fetch them once. The follow test replaces the sleep function, which
 * drives the simulated clock and finally ends the endless run.
 */
#include "CliFixture.h"
#include "Sleep.h"

#include <QFile>
#include <QJsonArray>

namespace cli_tests {
namespace {

TTransactionRec Transaction(std::uint16_t code, std::uint8_t channel, std::uint32_t tag) {
    TTransactionRec t{};
    t.Channel = channel;
    t.EventCode = code;
    t.Year = 2014;
    t.Month = 11;
    t.Day = 5;
    t.Hour = 9;
    t.Minute = 7;
    t.Second = 3;
    t.TagCode = tag;
    return t;
}

class AuditTest : public CliTest {
protected:
    void SetUp() override {
        CliTest::SetUp();
        // Two transactions, one without a tag and one with, on different channels, so that each
        // format shows both ways of writing a tag.
        ASSERT_TRUE(klx45r::test::PushTransaction(5, Transaction(0x3005, 1, 0)));
        ASSERT_TRUE(klx45r::test::PushTransaction(5, Transaction(0x3001, 2, 0xA3F1C2)));
    }
};

struct FormatCase {
    std::vector<std::string> options;
    const char* out;
};

class AuditFormats : public AuditTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(AuditFormats, PrintWhatTheReaderHoldsOnceInOrder) {
    std::vector<std::string> args{"audit", "--rs485", "5"};
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
    const RunResult r = Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, GetParam().out);
    // The first run has emptied the reader, so the same command prints nothing, not even a header
    // for CSV.
    EXPECT_EQ(Run({"audit", "--rs485", "5"}).out, "") << "the reader gives each transaction once";
}

// Event codes are printed in decimal: 0x3005 is 12293 and 0x3001 is 12289. A missing tag is a dash
// in the table, an empty field in CSV and null in JSON. Plain --json gives one object per line,
// the same as jsonl.
INSTANTIATE_TEST_SUITE_P(
    Cases, AuditFormats,
    ::testing::Values(
        FormatCase{{},
                   "05-11-14 09:07:03  1  -           Car on sensor\n"
                   "05-11-14 09:07:03  2  0x00A3F1C2  New tag found\n"},
        FormatCase{{"--format", "csv"},
                   "time,channel,tag,event_code,event\n"
                   "2014-11-05T09:07:03,1,,12293,Car on sensor\n"
                   "2014-11-05T09:07:03,2,0x00A3F1C2,12289,New tag found\n"},
        FormatCase{{"--format", "jsonl"},
                   "{\"channel\":1,\"event\":\"Car on sensor\",\"event_code\":12293,\"tag\":null,"
                   "\"time\":\"2014-11-05T09:07:03\"}\n"
                   "{\"channel\":2,\"event\":\"New tag found\",\"event_code\":12289,"
                   "\"tag\":\"0x00A3F1C2\",\"time\":\"2014-11-05T09:07:03\"}\n"},
        FormatCase{{"--json"},
                   "{\"channel\":1,\"event\":\"Car on sensor\",\"event_code\":12293,"
                   "\"tag\":null,\"time\":\"2014-11-05T09:07:03\"}\n"
                   "{\"channel\":2,\"event\":\"New tag found\",\"event_code\":12289,"
                   "\"tag\":\"0x00A3F1C2\",\"time\":\"2014-11-05T09:07:03\"}\n"}));

TEST_F(AuditTest, LogIsAppendedInTheAuditLogsFormat) {
    QFile log(QString::fromStdString(Path("audit.log")));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write("earlier line\r\n");
    log.close();
    const RunResult r = Run({"audit", "--rs485", "5", "--log", Path("audit.log")});
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The old line stays. The log writes a missing tag as 0x00000000, unlike the printed formats,
    // and ends its lines with CR LF.
    EXPECT_EQ(log.readAll().toStdString(), "earlier line\r\n"
                                           "05-11-14 09:07:03\t1\t0x00000000\tCar on sensor\r\n"
                                           "05-11-14 09:07:03\t2\t0x00A3F1C2\tNew tag found\r\n");
    // A log that cannot be opened is a file error, 3, and its folder is not created; an unknown
    // format is a usage error, 2.
    EXPECT_EQ(Run({"audit", "--rs485", "5", "--log", Path("missing/audit.log")}).status, 3);
    EXPECT_EQ(Run({"audit", "--rs485", "5", "--format", "xml"}).status, 2);
}

TEST_F(AuditTest, SilentReaderIsNoAnswer) {
    EXPECT_EQ(Run({"audit", "--rs485", "4"}).status, 4);
}

// Vehicles every 5 ms, each six events; the sleeps between empty answers
// move the simulated clock. Every transaction is printed once and in order.
TEST_F(CliTest, FollowKeepsUpWithTheFastestTraffic) {
    // The bus is replaced by one with reader 5 alone; an empty answer means that the description
    // was accepted.
    ASSERT_TRUE(
        klx45r::test::ResetFromIni("[bus]\ntraffic_interval_s = 6\ntraffic_interval_ms = 5\n"
                                   "[reader1]\naddress = 5\n")
            .empty());
    int sleeps = 0;
    // No real time passes: a sleep only moves the clock, which lets new vehicles arrive. Following
    // has no end of its own, so the 450th sleep interrupts it.
    platform::SetSleepFunction([&sleeps](unsigned ms) {
        klx45r::test::AdvanceClock(ms);
        if (++sleeps == 450)
            cli::SetInterrupted(true);
    });
    const RunResult r = Run({"audit", "--follow", "--rs485", "5", "--format", "jsonl"});
    // The function refers to the local counter and must be gone before that is.
    platform::SetSleepFunction({});
    EXPECT_EQ(r.status, 130);
    const QList<QByteArray> lines = QByteArray::fromStdString(r.out).trimmed().split('\n');
    // At six events per vehicle, 10000 lines are about 1667 vehicles, or some 8.3 seconds of
    // simulated time.
    ASSERT_GE(lines.size(), 10000);
    // The six events of one vehicle, in the order in which they occur.
    const int steps[] = {0x3005, 0x3001, 0x3003, 0x3006, 0x3004, 0x3014};
    const auto code = [&](int i) {
        return QJsonDocument::fromJson(lines[i])
            .object()
            .value(QStringLiteral("event_code"))
            .toInt();
    };
    // The output may begin in the middle of a vehicle, so the position of its first event is
    // looked up. An unknown code gives 6, which the next check catches.
    const int first =
        static_cast<int>(std::find(std::begin(steps), std::end(steps), code(0)) - steps);
    ASSERT_LT(first, 6) << lines[0].toStdString();
    for (int i = 0; i < lines.size(); ++i) {
        const QJsonObject t = QJsonDocument::fromJson(lines[i]).object();
        const int step = (first + i) % 6;
        const int vehicle = (first + i) / 6;
        ASSERT_EQ(t.value(QStringLiteral("event_code")).toInt(), steps[step]) << "line " << i;
        ASSERT_EQ(t.value(QStringLiteral("channel")).toInt(), vehicle % 2 == 0 ? 1 : 2)
            << "line " << i;
    }
}

} // namespace
} // namespace cli_tests
