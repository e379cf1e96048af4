/*
 * Checks how the klx45r command line turns its arguments, or a settings file, into the readers it
 * acts on. The address table calls cli::ParseAddresses directly; the other tests run whole
 * commands through Run of the CliTest fixture and judge exit status, standard output and standard
 * error. What reached a reader is taken from klx45r::test::CallLog. Readers and log keep their
 * state from one Run to the next, so a test with several runs depends on their order.
 */
#include "Target.h"
#include "CliFixture.h"

#include "ProgramPath.h"

#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace cli_tests {
namespace {

struct AddressCase {
    // The list as typed after --rs485. Its order is kept, not sorted: "7,3,5" must give {7, 3, 5}.
    const char* text;
    std::vector<std::uint16_t> addresses; // empty: refused
};

class AddressList : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressList, ParsesOrRefuses) {
    QString error;
    const auto parsed = cli::ParseAddresses(GetParam().text, &error);
    if (GetParam().addresses.empty()) {
        EXPECT_FALSE(parsed.has_value());
        // A refusal must come with a text to show; its wording is not fixed here.
        EXPECT_FALSE(error.isEmpty());
    } else {
        // ASSERT and not EXPECT, because the next line dereferences the optional, which is
        // undefined when it is empty.
        ASSERT_TRUE(parsed.has_value()) << error.toStdString();
        EXPECT_EQ(*parsed, GetParam().addresses);
    }
}

// A range includes both ends, so "3-7" gives five addresses and "4-4" gives one. The rows 254, 0
// and 255 mark the limits: 254 is taken, the other two are refused. An address may be named once,
// and a range counts as naming all it covers, so "3-5,4" is refused like "3,3". A descending
// range, an empty item, a blank, a sign or a hex prefix refuses the whole list, not just the item.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddressList,
    ::testing::Values(AddressCase{"5", {5}}, AddressCase{"7,3,5", {7, 3, 5}},
                      AddressCase{"3-7", {3, 4, 5, 6, 7}}, AddressCase{"1,3-4,254", {1, 3, 4, 254}},
                      AddressCase{"4-4", {4}}, AddressCase{"0", {}}, AddressCase{"255", {}},
                      AddressCase{"7-3", {}}, AddressCase{"3,3", {}}, AddressCase{"3-5,4", {}},
                      AddressCase{"", {}}, AddressCase{"3,", {}}, AddressCase{"1-2-3", {}},
                      AddressCase{" 3", {}}, AddressCase{"0x3", {}}, AddressCase{"-3", {}}));

struct UsageCase {
    // The words after the program's name; an empty list is a run without any subcommand.
    std::vector<std::string> args;
    const char* message; // part of what standard error says
};

// CliTest already brings ::testing::Test as a base, so the parameter comes from
// WithParamInterface; TestWithParam would add a second, ambiguous one.
class Usage : public CliTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(Usage, ExitsTwoNamingTheProblemAndCallsNothing) {
    const RunResult r = Run(GetParam().args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    // With --json the failure is a JSON document on standard output too.
    const std::vector<std::string>& args = GetParam().args;
    // Both sides are bools. Without --json, find returns end(), the right side is true and the
    // output must be empty; with it, the output must hold something.
    EXPECT_EQ(r.out.empty(), std::find(args.begin(), args.end(), "--json") == args.end()) << r.out;
    // A usage error has to be found before the first call to a reader, even where a valid address
    // stands beside the wrong argument.
    EXPECT_TRUE(klx45r::test::CallLog().empty());
}

// For the commands that act on one reader, a list is refused after it has been counted: "3,5" is
// reported as 2. In the last row "2" is no format, so a number is not taken as a position in the
// list of names.
INSTANTIATE_TEST_SUITE_P(
    Cases, Usage,
    ::testing::Values(
        UsageCase{{}, "subcommand"}, UsageCase{{"frobnicate"}, "frobnicate"},
        UsageCase{{"info", "--rs485", "3,5"}, "info acts on one reader; --rs485 names 2"},
        UsageCase{{"diff", "f.ini", "--rs485", "3-7"}, "diff acts on one reader"},
        UsageCase{{"read", "-o", "f.ini", "--rs485", "3,5"}, "read acts on one reader"},
        UsageCase{{"info", "--rs485", "300"}, "--rs485"},
        UsageCase{{"info", "--ethernet", "192.168.0"}, "not an IPv4 address"},
        UsageCase{{"info", "--ethernet", "192.168.0.5", "--host-ip", "x"}, "--host-ip"},
        UsageCase{{"info", "--ethernet", "192.168.0.5", "--rs485", "3"}, "excludes"},
        UsageCase{{"info", "--settings", "/nonexistent/klx45r-setup.set"}, "no such file"},
        UsageCase{{"read", "--rs485", "3"}, "--output"},
        UsageCase{{"apply", "--rs485", "3"}, "FILE"},
        UsageCase{{"scan", "--from", "9", "--to", "3"}, "--from must not be above --to"},
        UsageCase{{"scan", "--to", "255"}, "255"}, UsageCase{{"info", "--json", "--yes"}, "--yes"},
        // an empty option, as a script with an empty variable gives it, is no default
        UsageCase{{"info", "--rs485", ""}, "--rs485"},
        UsageCase{{"info", "--ethernet", ""}, "--ethernet: not an IPv4 address"},
        UsageCase{{"scan", "--from", ""}, "--from"},
        // command-line numbers are decimal, whatever their leading zeros
        UsageCase{{"address", "0x10", "--rs485", "5"}, "NEW"},
        UsageCase{{"scan", "--from", "0x10"}, "--from"},
        UsageCase{{"address", "+9", "--rs485", "5"}, "NEW"},
        // what a user meets first
        UsageCase{{"--rs485", "3", "info"}, "options follow the command: klx45r info --rs485 3"},
        UsageCase{{"clock", "--rs485", "5"}, "clock needs show, sync or set"},
        UsageCase{{"password", "--rs485", "5"}, "password needs set or clear"},
        UsageCase{{"audit", "--rs485", "5", "--format", "xml"},
                  "--format: xml is not text, csv or jsonl"},
        UsageCase{{"audit", "--rs485", "5", "--format", "2"},
                  "--format: 2 is not text, csv or jsonl"}));

// Leading zeros do not make a number octal.
TEST_F(CliTest, AddressesAreDecimalWithOrWithoutLeadingZeros) {
    // Read as octal, "010" would move the reader to 8.
    const RunResult moved = Run({"address", "010", "--rs485", "007", "--json"});
    ASSERT_EQ(moved.status, 0) << moved.err;
    EXPECT_EQ(moved.Json().value(QStringLiteral("new_address")).toInt(), 10);
    EXPECT_TRUE(klx45r::test::FindReader(10).has_value());
    // Needs the run above, which left the reader at 10. "09" is no octal number at all, so a
    // parser that guesses the base from the leading zero would refuse it.
    EXPECT_EQ(Run({"address", "09", "--rs485", "10"}).status, 0);
    EXPECT_TRUE(klx45r::test::FindReader(9).has_value());
    // Drops the calls of the two moves, so that front() below belongs to the scan.
    klx45r::test::ClearCallLog();
    EXPECT_EQ(Run({"scan", "--from", "010", "--to", "011"}).status, 0);
    // rfind with position 0 matches at the start of the text only. The blank after 10 keeps 100 to
    // 109 from matching; an octal start would show up as 8.
    EXPECT_EQ(CallsOf("GetVersion").front().rfind("GetVersion 10 ", 0), 0u);
}

// The connection is what the options say or what a readable settings file
// holds; never a default reader the user did not name.
TEST_F(CliTest, AnUnreadableSettingsFileIsAFileErrorAndReachesNoReader) {
    QFile file(QString::fromStdString(Path("s.set")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The same kind of content selects a reader in the last test of this group, so here only the
    // denied access can stop the run.
    file.write("[INTERFACE]\nINT_RS_485=1\nRS485_ADDR=3\n");
    file.close();
    // An empty set takes the right to read from the owner as well.
    ASSERT_TRUE(file.setPermissions(QFileDevice::Permissions()));
    // Others may pass through the folder. Without that, the run under another user ID would fail
    // at the folder and not at the file.
    ASSERT_TRUE(QFile::setPermissions(QFileInfo(file).absolutePath(),
                                      QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner | QFileDevice::ExeGroup |
                                          QFileDevice::ExeOther));
    // root reads any file: the run drops to nobody's rights while it opens it.
    const bool root = geteuid() == 0;
    // For an ordinary user the condition is true without calling seteuid.
    ASSERT_TRUE(!root || seteuid(65534) == 0);
    const RunResult r = Run({"info", "--settings", Path("s.set")});
    // Root's rights come back before the checks and the fixture's cleanup. This works because
    // seteuid leaves the saved user ID alone.
    ASSERT_TRUE(!root || seteuid(0) == 0);
    // 3 and not the 2 of a usage error. A path that does not exist gives 2, as the Usage table
    // shows.
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("--settings: cannot read " + Path("s.set")), std::string::npos) << r.err;
    EXPECT_TRUE(klx45r::test::CallLog().empty());
}

TEST_F(CliTest, WithoutConnectionOrSettingsFileTheToolAsksForAConnection) {
    const QString program = platform::ProgramFilePath();
    // The path is shared by the whole process. It now points into the test's own folder, where
    // this test has put no settings file.
    platform::SetProgramFilePath(QString::fromStdString(Path("klx45r-setup")));
    const RunResult r = Run({"info"});
    // Restored before the first check, so that no later test sees the changed path.
    platform::SetProgramFilePath(program);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("no connection given: give --rs485 ADDRESS or --ethernet READER_IP"),
              std::string::npos)
        << r.err;
    // The bound keeps the answer to a short hint; a whole help text would exceed it.
    EXPECT_LT(r.err.size(), 200u) << r.err;
    EXPECT_TRUE(klx45r::test::CallLog().empty());
}

TEST_F(CliTest, HelpAndVersionGoToStandardOutputAndExitZero) {
    const RunResult version = Run({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("klx45r ", 0), 0u) << version.out;
    for (const char* command : {"scan", "info", "read", "diff", "apply"}) {
        const RunResult help = Run({command, "--help"});
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_NE(help.out.find(std::string("Usage: klx45r ") + command), std::string::npos)
            << help.out;
        EXPECT_NE(help.out.find("Exit status"), std::string::npos) << command;
    }
}

TEST_F(CliTest, WithoutConnectionOptionsTheSettingsFileChoosesTheReader) {
    struct Case {
        const char* settings;
        const char* key; // the key naming the reader in the JSON document
        const char* value;
    };
    // INT_RS_485 picks the connection: with 1 the reader is named by RS485_ADDR, with 0 by
    // READER_IP.
    for (const Case& c : {Case{"[INTERFACE]\nINT_RS_485=1\nRS485_ADDR=7\n", "address", "7"},
                          Case{"[INTERFACE]\nINT_RS_485=0\nREADER_IP=192.168.0.5\n"
                               "HOST_IP=192.168.0.72\n",
                               "reader_ip", "192.168.0.5"}}) {
        QFile file(QString::fromStdString(Path("s.set")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.settings);
        file.close();
        const RunResult r = Run({"info", "--settings", Path("s.set"), "--json"});
        ASSERT_EQ(r.status, 0) << r.err;
        // Going through QVariant gives the same text for a JSON number and a JSON string, so one
        // comparison serves both rows.
        EXPECT_EQ(r.Json().value(QLatin1String(c.key)).toVariant().toString(),
                  QLatin1String(c.value));
        // The Ethernet settings name no RS-485 address, so the 5 cannot come from the file.
        // std::string makes this a comparison of text and not of pointers.
        const int expected = std::string(c.key) == "address" ? 7 : 5;
        EXPECT_EQ(r.Json().value(QStringLiteral("rs485_address")).toInt(), expected) << r.out;
    }
}

} // namespace
} // namespace cli_tests
