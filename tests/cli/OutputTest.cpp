// What the commands write and where: standard output that fails, the files
// -o names, standard input and output as "-", and the JSON document of a
// failure.
#include "CliFixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include <sys/stat.h>

namespace cli_tests {
namespace {

// The braces zero every field that is not set here. The tests vary the event code alone and give
// all transactions the same valid date.
TTransactionRec Transaction(std::uint16_t code) {
    TTransactionRec t{};
    t.Channel = 1;
    t.EventCode = code;
    t.Year = 2014;
    t.Month = 11;
    t.Day = 5;
    return t;
}

// A write to standard output that fails is a failed command: exit 3 and a
// message, whatever the command.
class FailedOutput : public CliTest,
                     public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(FailedOutput, ExitsThreeAndSaysSo) {
    std::vector<std::string> args = GetParam();
    for (std::string& a : args)
        if (a == "FILE")
            a = Path("r3.ini");
    // Made with a working standard output, so diff and apply have a valid file and the failure
    // below can only come from writing their output. FILE was replaced by this path above.
    ASSERT_EQ(Run({"read", "--rs485", "3", "-o", Path("r3.ini")}).status, 0);
    const RunResult r = RunIntoFull(args, 0);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("klx45r: cannot write standard output"), std::string::npos) << r.err;
}

// The commands range from --version, which needs no reader, to apply, whose work on the reader is
// done by the time its output fails. Info is tried both as text and as JSON.
INSTANTIATE_TEST_SUITE_P(
    Commands, FailedOutput,
    ::testing::Values(std::vector<std::string>{"info", "--rs485", "3", "--json"},
                      std::vector<std::string>{"info", "--rs485", "3"},
                      std::vector<std::string>{"scan", "--from", "3", "--to", "3"},
                      std::vector<std::string>{"diff", "FILE", "--rs485", "3"},
                      std::vector<std::string>{"apply", "FILE", "--rs485", "5"},
                      std::vector<std::string>{"clock", "show", "--rs485", "3"},
                      std::vector<std::string>{"--version"}));

// Reading a transaction takes it off the reader: the log is written first,
// and the reader is asked no further once standard output fails.
TEST_F(CliTest, AuditStopsAtTheFirstFailedWriteAndTheLogKeepsThatTransaction) {
    for (std::uint16_t code : {0x3005, 0x3001, 0x3003})
        ASSERT_TRUE(klx45r::test::PushTransaction(5, Transaction(code)));
    // The jsonl format has no header, so the first thing to fail is the line of the first
    // transaction, which has already been taken off the reader.
    const RunResult r =
        RunIntoFull({"audit", "--rs485", "5", "--format", "jsonl", "--log", Path("a.log")}, 0);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("cannot write standard output"), std::string::npos) << r.err;
    // Three were pushed and one was taken, so two wait for the next audit. Going on would take
    // these as well with nowhere to print them.
    EXPECT_EQ(klx45r::test::FindReader(5)->pendingTransactions, 2u);
    QFile log(QString::fromStdString(Path("a.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // One line for the one transaction taken: it is lost to standard output but kept in the log.
    EXPECT_EQ(log.readAll().count('\n'), 1);
}

TEST_F(CliTest, AuditThatCannotWriteItsCsvHeaderTakesNothing) {
    // The csv format starts with a header, and that is written before the reader is asked. When it
    // fails, the transaction is still waiting on the reader.
    ASSERT_TRUE(klx45r::test::PushTransaction(5, Transaction(0x3005)));
    const RunResult r = RunIntoFull({"audit", "--rs485", "5", "--format", "csv"}, 3);
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(klx45r::test::FindReader(5)->pendingTransactions, 1u);
}

// -o: a regular file replaced whole, "-" standard output, anything else refused
// before the reader is read, the path named in the message.
TEST_F(CliTest, ReadToStandardOutputWritesTheFileTextThere) {
    const RunResult r = Run({"read", "--rs485", "3", "-o", "-"});
    ASSERT_EQ(r.status, 0) << r.err;
    // rfind with position 0 tests how the text starts. Nothing may stand before the first line of
    // the file, or the output could not be fed back to diff or apply.
    EXPECT_EQ(r.out.rfind("; KLX45R reader configuration\n", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("name = North gate\n"), std::string::npos);
    // The dash must not be taken for a file name in the working folder.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("-")));
}

struct DestinationCase {
    // A path below the test's folder; it also gives the test its name.
    const char* name;
    const char* message; // after "cannot write PATH: "
};

class RefusedDestination : public CliTest, public ::testing::WithParamInterface<DestinationCase> {};

TEST_P(RefusedDestination, IsAFileErrorNamingThePathAndTheReaderIsNotRead) {
    const QString folder = QString::fromStdString(Path("folder"));
    // Both the folder and the FIFO are made for every case, so a case has only to name its path.
    ASSERT_TRUE(QDir().mkpath(folder));
    const std::string fifo = Path("fifo");
    // Opening a FIFO for writing waits until someone reads from it. A command that opened its
    // destination before looking at its type would hang here instead of failing.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string path = Path(GetParam().name);
    const RunResult r = Run({"read", "--rs485", "3", "-o", path});
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("cannot write " + path + ": " + GetParam().message), std::string::npos)
        << r.err;
    // The destination is judged first, so a path that cannot work costs no calls to the reader for
    // its settings.
    EXPECT_TRUE(CallsOf("Get").empty());
    struct stat info {};
    // Replacing a file by renaming a new one over it would have turned the FIFO into a regular
    // file.
    ASSERT_EQ(stat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << "the FIFO is left as it was";
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedDestination,
                         ::testing::Values(DestinationCase{"fifo", "not a regular file"},
                                           DestinationCase{"folder", "not a regular file"},
                                           DestinationCase{"missing/r.ini",
                                                           "No such file or directory"},
                                           DestinationCase{"fifo/r.ini", "Not a directory"}),
                         [](const ::testing::TestParamInfo<DestinationCase>& info) {
                             std::string name = info.param.name;
                             // Test names cannot hold slashes or dots, so missing/r.ini becomes
                             // missing_r_ini.
                             std::replace(name.begin(), name.end(), '/', '_');
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

TEST_F(CliTest, DiffAndApplyTakeTheFileFromStandardInput) {
    const RunResult saved = Run({"read", "--rs485", "3", "-o", "-"});
    ASSERT_EQ(saved.status, 0);
    const RunResult diff = Run({"diff", "-", "--rs485", "3"}, saved.out);
    EXPECT_EQ(diff.status, 0) << diff.err;
    EXPECT_EQ(diff.out, "No differences\n");
    std::string changed = saved.out;
    // The 17 is the length of the old line with its newline. Only the first such line is replaced,
    // the one of channel 1, which is why channels[0] is checked below.
    changed.replace(changed.find("tag_memory_s = 3\n"), 17, "tag_memory_s = 9\n");
    const RunResult apply = Run({"apply", "-", "--rs485", "7", "--json"}, changed);
    EXPECT_EQ(apply.status, 0) << apply.err;
    // The file gives seconds and the reader holds tenths: 9 becomes 90.
    EXPECT_EQ(klx45r::test::FindReader(7)->params.channels[0].memTime, 90);
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("-")));
}

// A failing command with --json prints one JSON document naming the error.
struct JsonFailureCase {
    // Each case includes --json itself; the test adds nothing to the command line.
    std::vector<std::string> args;
    int status;
    const char* error; // part of the document's error
};

class JsonFailure : public CliTest, public ::testing::WithParamInterface<JsonFailureCase> {};

TEST_P(JsonFailure, PrintsTheErrorAndItsStatusAsOneDocument) {
    const RunResult r = Run(GetParam().args);
    EXPECT_EQ(r.status, GetParam().status) << r.err;
    QJsonParseError parse{};
    // The parser accepts a single document and reports an error for text after it, so a stray
    // message or a second document on standard output fails here.
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(r.out), &parse);
    ASSERT_EQ(parse.error, QJsonParseError::NoError) << r.out;
    // The document repeats the status of the process, so a program that sees only the output can
    // still tell the kinds of failure apart.
    EXPECT_EQ(doc.object().value(QStringLiteral("exit_status")).toInt(), GetParam().status)
        << r.out;
    EXPECT_TRUE(doc.object()
                    .value(QStringLiteral("error"))
                    .toString()
                    .contains(QString::fromUtf8(GetParam().error)))
        << r.out;
    // The message for people goes to standard error as well, even with --json.
    EXPECT_FALSE(r.err.empty());
}

// The cases cover a reader that does not answer (4), an address out of range and a missing
// password (2), and a file that does not exist (3).
INSTANTIATE_TEST_SUITE_P(
    Cases, JsonFailure,
    ::testing::Values(
        JsonFailureCase{{"info", "--rs485", "4", "--json"}, 4, "reader 4"},
        JsonFailureCase{{"info", "--rs485", "300", "--json"}, 2, "--rs485"},
        JsonFailureCase{{"clock", "show", "--rs485", "9", "--json"}, 4, "reader 9"},
        JsonFailureCase{
            {"diff", "/nonexistent.ini", "--rs485", "3", "--json"}, 3, "nonexistent.ini"},
        JsonFailureCase{{"password", "set", "--rs485", "3", "--json"}, 2, "no password"}));

TEST_F(CliTest, ReadersNotTriedCarryNoExitStatus) {
    ASSERT_EQ(Run({"read", "--rs485", "3", "-o", Path("r3.ini")}).status, 0);
    // Reader 9 comes first and does not answer, so apply stops there and leaves reader 3 alone.
    // The order matters: with 3 first, it would have been tried.
    const RunResult r = Run({"apply", Path("r3.ini"), "--rs485", "9,3", "--json"});
    EXPECT_EQ(r.status, 4);
    const QJsonArray readers = r.Json().value(QStringLiteral("readers")).toArray();
    ASSERT_EQ(readers.size(), 2);
    EXPECT_EQ(readers[1].toObject().value(QStringLiteral("result")).toString(),
              QStringLiteral("not_tried"));
    // isNull is true for a null in the document but not for a key that is missing, so exit_status
    // has to be present. A number such as 0 would read as success.
    EXPECT_TRUE(readers[1].toObject().value(QStringLiteral("exit_status")).isNull()) << r.out;
}

// Control characters from a reader or a file never reach the terminal as they are.
TEST_F(CliTest, ControlCharactersAreEscapedInText) {
    // The name holds a sequence that sets a terminal's window title, followed by a tab. It reaches
    // the output by way of the saved file, and the tab has to be escaped too, as \x09.
    ASSERT_TRUE(klx45r::test::UpdateReader(
        3, [](klx45r::ReaderState& r) { r.name = "Gate\x1b]0;owned\x07\tA"; }));
    ASSERT_EQ(Run({"read", "--rs485", "3", "-o", Path("r3.ini")}).status, 0);
    const RunResult diff = Run({"diff", Path("r3.ini"), "--rs485", "5", "--network"});
    EXPECT_EQ(diff.status, 1);
    EXPECT_EQ(diff.out.find('\x1b'), std::string::npos) << diff.out;
    EXPECT_NE(diff.out.find("Gate\\x1B]0;owned\\x07\\x09A"), std::string::npos) << diff.out;
    QFile bad(QString::fromStdString(Path("bad.ini")));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // The second way in is a bad value in the file, which the error message quotes. The escaping
    // is therefore needed on standard error as well.
    bad.write("[file]\nformat_version = 1\n[channel1]\nactive = \x1b[2J\n");
    // Closed here so that the text is on disk before the command opens the file.
    bad.close();
    const RunResult refused = Run({"diff", Path("bad.ini"), "--rs485", "3"});
    EXPECT_EQ(refused.status, 3);
    EXPECT_EQ(refused.err.find('\x1b'), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("\\x1B[2J"), std::string::npos) << refused.err;
}

} // namespace
} // namespace cli_tests
