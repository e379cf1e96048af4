#include "CliFixture.h"
#include "Sleep.h"

namespace cli_tests {
namespace {

TEST_F(CliTest, ClockSetThenShowGivesTheMomentSet) {
    const RunResult set = Run({"clock", "set", "2020-02-29T23:59:58", "--rs485", "5", "--json"});
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(set.Json().value(QStringLiteral("clock")).toString(),
              QStringLiteral("2020-02-29T23:59:58"));
    const RunResult show = Run({"clock", "show", "--rs485", "5"});
    EXPECT_EQ(show.out, "2020-02-29T23:59:58\n");
    EXPECT_EQ(Run({"clock", "show", "--rs485", "3"}).out.find("2020"), std::string::npos);
}

TEST_F(CliTest, ClockSyncSetsThisComputersTime) {
    const QDateTime now(QDate(2026, 12, 15), QTime(9, 30, 15, 900));
    platform::SetNowFunction([now] { return now; });
    const RunResult r = Run({"clock", "sync", "--rs485", "7"});
    platform::SetNowFunction({});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "2026-12-15T09:30:15\n");
}

TEST_F(CliTest, ClockFailuresAndBadTimes) {
    EXPECT_EQ(Run({"clock", "set", "2020-02-30T10:00:00", "--rs485", "5"}).status, 2);
    EXPECT_EQ(Run({"clock", "--rs485", "5"}).status, 2);
    EXPECT_EQ(Run({"clock", "show", "--rs485", "4"}).status, 4);
    ASSERT_TRUE(klx45r::test::UpdateReader(5, [](klx45r::ReaderState& r) {
        r.fixedClockWords = std::array<std::uint32_t, 2>{25u << 16, 2014u << 16 | 13u << 8 | 1u};
    }));
    const RunResult nonsense = Run({"clock", "show", "--rs485", "5"});
    EXPECT_EQ(nonsense.status, 5);
    EXPECT_NE(nonsense.err.find("no valid date"), std::string::npos) << nonsense.err;
}

TEST_F(CliTest, ResetAsksForYesWithoutATerminalAndRestoresFactorySettingsWithIt) {
    ASSERT_TRUE(klx45r::test::UpdateReader(5, [](klx45r::ReaderState& r) { r.params.mode = 2; }));
    const RunResult refused = Run({"reset", "--rs485", "5"}, "y\n");
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.err.find("--yes"), std::string::npos);
    EXPECT_TRUE(CallsOf("ResetReaderParams").empty());
    const RunResult r = Run({"reset", "--rs485", "5", "--yes", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.Json().value(QStringLiteral("reset")).toBool());
    EXPECT_EQ(klx45r::test::FindReader(5)->params.mode, 4);
}

TEST_F(CliTest, PasswordIsReadFromStandardInputAndNeverPrinted) {
    const RunResult r = Run({"password", "set", "--rs485", "3", "--json"}, "s3cret pass\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(klx45r::test::FindReader(3)->webPassword, "s3cret pass");
    EXPECT_EQ((r.out + r.err).find("s3cret"), std::string::npos);
    EXPECT_EQ(r.Json().value(QStringLiteral("password")).toString(), QStringLiteral("set"));
    const RunResult cleared = Run({"password", "clear", "--rs485", "3"});
    ASSERT_EQ(cleared.status, 0) << cleared.err;
    EXPECT_TRUE(klx45r::test::FindReader(3)->webPassword.empty());
}

class BadPassword : public CliTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(BadPassword, IsRefusedWithUsageStatusAndNothingSent) {
    const RunResult r = Run({"password", "set", "--rs485", "3"}, GetParam());
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(CallsOf("SetWebPassword").empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, BadPassword,
                         ::testing::Values("", "\n", "0123456789012345678901234567890123\n",
                                           "\xD0\xBF\xD0\xB0\xD1\x80\n"));

TEST_F(CliTest, AddressChangeMovesTheReaderAndChecksItAnswersThere) {
    const RunResult r = Run({"address", "9", "--rs485", "7", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.Json().value(QStringLiteral("new_address")).toInt(), 9);
    EXPECT_TRUE(klx45r::test::FindReader(9).has_value());
    EXPECT_FALSE(klx45r::test::FindReader(7).has_value());
    EXPECT_EQ(Run({"address", "255", "--rs485", "9"}).status, 2);
    ASSERT_TRUE(klx45r::test::InjectFault("SetReaderAddr", dsInvalidParam, 0));
    EXPECT_EQ(Run({"address", "11", "--rs485", "9"}).status, 5);
    klx45r::test::ClearFaults();
    // The reader acknowledges but stays where it was.
    ASSERT_TRUE(klx45r::test::InjectFault("SetReaderAddr", dsOK, 0));
    EXPECT_EQ(Run({"address", "11", "--rs485", "9"}).status, 6);
}

} // namespace
} // namespace cli_tests
