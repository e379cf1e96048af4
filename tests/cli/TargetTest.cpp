#include "Target.h"
#include "CliFixture.h"

#include <QFile>

namespace cli_tests {
namespace {

struct AddressCase {
    const char* text;
    std::vector<std::uint16_t> addresses; // empty: refused
};

class AddressList : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressList, ParsesOrRefuses) {
    QString error;
    const auto parsed = cli::ParseAddresses(GetParam().text, &error);
    if (GetParam().addresses.empty()) {
        EXPECT_FALSE(parsed.has_value());
        EXPECT_FALSE(error.isEmpty());
    } else {
        ASSERT_TRUE(parsed.has_value()) << error.toStdString();
        EXPECT_EQ(*parsed, GetParam().addresses);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AddressList,
    ::testing::Values(AddressCase{"5", {5}}, AddressCase{"7,3,5", {7, 3, 5}},
                      AddressCase{"3-7", {3, 4, 5, 6, 7}}, AddressCase{"1,3-4,254", {1, 3, 4, 254}},
                      AddressCase{"4-4", {4}}, AddressCase{"0", {}}, AddressCase{"255", {}},
                      AddressCase{"7-3", {}}, AddressCase{"3,3", {}}, AddressCase{"3-5,4", {}},
                      AddressCase{"", {}}, AddressCase{"3,", {}}, AddressCase{"1-2-3", {}},
                      AddressCase{" 3", {}}, AddressCase{"0x3", {}}, AddressCase{"-3", {}}));

struct UsageCase {
    std::vector<std::string> args;
    const char* message; // part of what standard error says
};

class Usage : public CliTest, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(Usage, ExitsTwoNamingTheProblemAndCallsNothing) {
    const RunResult r = Run(GetParam().args);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find(GetParam().message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty());
    EXPECT_TRUE(klx45r::test::CallLog().empty());
}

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
        UsageCase{{"scan", "--to", "255"}, "255"},
        UsageCase{{"info", "--json", "--yes"}, "--yes"}));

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
        EXPECT_EQ(r.Json().value(QLatin1String(c.key)).toVariant().toString(),
                  QLatin1String(c.value));
        const int expected = std::string(c.key) == "address" ? 7 : 5;
        EXPECT_EQ(r.Json().value(QStringLiteral("rs485_address")).toInt(), expected) << r.out;
    }
}

} // namespace
} // namespace cli_tests
