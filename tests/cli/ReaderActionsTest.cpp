/*
 * Runs the clock, reset, password and address commands against the test readers and compares exit
 * status and output with the state the reader is left in or the calls it received. Refused input
 * gives status 2 and must not reach the reader; 4 is a reader that does not answer, 5 one that
 * refuses or answers nonsense, and 6 a change that did not take effect. The time function and the
 * time zone belong to the whole process, so a test that replaces them puts them back before its
 * first check.
 */
#include "CliFixture.h"
#include "Sleep.h"

#include <ctime>
#include <utility>

namespace cli_tests {
namespace {

TEST_F(CliTest, ClockSetThenShowGivesTheMomentSet) {
    // A leap day just before midnight, which a slip in the date conversion would move to another
    // day.
    const RunResult set = Run({"clock", "set", "2020-02-29T23:59:58", "--rs485", "5", "--json"});
    ASSERT_EQ(set.status, 0) << set.err;
    EXPECT_EQ(set.Json().value(QStringLiteral("clock")).toString(),
              QStringLiteral("2020-02-29T23:59:58"));
    const RunResult show = Run({"clock", "show", "--rs485", "5"});
    EXPECT_EQ(show.out, "2020-02-29T23:59:58\n");
    // Reader 3 keeps its own time: the set reached only the reader it named.
    EXPECT_EQ(Run({"clock", "show", "--rs485", "3"}).out.find("2020"), std::string::npos);
}

TEST_F(CliTest, ClockSyncSetsThisComputersTime) {
    const QDateTime now(QDate(2026, 12, 15), QTime(9, 30, 15, 900));
    platform::SetNowFunction([now] { return now; });
    const RunResult r = Run({"clock", "sync", "--rs485", "7"});
    // Put back before the ASSERT, which could leave the test with the clock still fixed.
    platform::SetNowFunction({});
    ASSERT_EQ(r.status, 0) << r.err;
    // The 900 milliseconds are dropped, not rounded up to 16 seconds.
    EXPECT_EQ(r.out, "2026-12-15T09:30:15\n");
}

// The reader keeps local time: a moment given with a zone or an offset is
// that moment in local time.
TEST_F(CliTest, ClockSetTakesAZoneOrOffsetAsTheMomentItNames) {
    // A variable that is not set gives a null array, one set to nothing does not. That decides
    // below between removing TZ and restoring it.
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "KLX-3"); // three hours east of UTC, no summer time
    // The C library takes up the new TZ with this call; it is repeated after the old value is
    // back.
    tzset();
    const RunResult utc = Run({"clock", "set", "2026-12-15T09:30:00Z", "--rs485", "5"});
    const RunResult offset = Run({"clock", "set", "2026-12-15T09:30:00+01:00", "--rs485", "5"});
    const RunResult local = Run({"clock", "set", "2026-12-15T09:30:00", "--rs485", "5"});
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
    // 09:30 UTC is 12:30 three hours further east. 09:30+01:00 is 08:30 UTC and so 11:30. A time
    // without a zone is already local and stays as it is.
    EXPECT_EQ(utc.out, "2026-12-15T12:30:00\n") << utc.err;
    EXPECT_EQ(offset.out, "2026-12-15T11:30:00\n") << offset.err;
    EXPECT_EQ(local.out, "2026-12-15T09:30:00\n") << local.err;
}

TEST_F(CliTest, ClockFailuresAndBadTimes) {
    EXPECT_EQ(Run({"clock", "set", "2020-02-30T10:00:00", "--rs485", "5"}).status, 2);
    EXPECT_EQ(Run({"clock", "--rs485", "5"}).status, 2);
    EXPECT_EQ(Run({"clock", "show", "--rs485", "4"}).status, 4);
    ASSERT_TRUE(klx45r::test::UpdateReader(5, [](klx45r::ReaderState& r) {
        r.fixedClockWords = std::array<std::uint32_t, 2>{25u << 16, 2014u << 16 | 13u << 8 | 1u};
    }));
    const RunResult nonsense = Run({"clock", "show", "--rs485", "5"});
    // The reader did answer, so this is 5 and not the 4 of the silent reader above.
    EXPECT_EQ(nonsense.status, 5);
    EXPECT_NE(nonsense.err.find("no valid date"), std::string::npos) << nonsense.err;
}

TEST_F(CliTest, ResetAsksForYesWithoutATerminalAndRestoresFactorySettingsWithIt) {
    // Moved away from the factory value 4, so that the reset can be seen to have done something.
    ASSERT_TRUE(klx45r::test::UpdateReader(5, [](klx45r::ReaderState& r) { r.params.mode = 2; }));
    // A "y" that is piped in does not count as consent; without a terminal only --yes does.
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
    // The newline that ends the input is cut off, the space inside the password is kept.
    EXPECT_EQ(klx45r::test::FindReader(3)->webPassword, "s3cret pass");
    EXPECT_EQ((r.out + r.err).find("s3cret"), std::string::npos);
    EXPECT_EQ(r.Json().value(QStringLiteral("password")).toString(), QStringLiteral("set"));
    const RunResult cleared = Run({"password", "clear", "--rs485", "3"});
    ASSERT_EQ(cleared.status, 0) << cleared.err;
    EXPECT_TRUE(klx45r::test::FindReader(3)->webPassword.empty());
}

class BadPassword : public CliTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(BadPassword, IsRefusedWithUsageStatusAndNothingSent) {
    const RunResult r = Run({"password", "set", "--rs485", "3"}, GetParam());
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(CallsOf("SetWebPassword").empty());
}

// No input, an empty line, 34 characters, letters outside ASCII, then control characters. The
// string with a zero byte needs its length given, as it would otherwise end after "a". The last
// case is a control character that takes two bytes in UTF-8.
INSTANTIATE_TEST_SUITE_P(Cases, BadPassword,
                         ::testing::Values("", "\n", "0123456789012345678901234567890123\n",
                                           "\xD0\xBF\xD0\xB0\xD1\x80\n",
                                           // control characters the reader would cut or keep
                                           std::string("a\0b\n", 4), "a\tb\n", "\x1b[31m\n",
                                           "a\x7f\n", "a\xC2\x85\n"));

// An interrupt is 130, also while the prompt waits for a line.
TEST_F(CliTest, InterruptAtThePasswordPromptIsAnInterrupt) {
    // Standard input is empty here as well, which alone would give status 2 and "no password". The
    // interrupt has to win.
    cli::SetInterrupted(true);
    const RunResult r = Run({"password", "set", "--rs485", "3"});
    EXPECT_EQ(r.status, 130) << r.err;
    EXPECT_EQ(r.err.find("no password"), std::string::npos) << r.err;
    EXPECT_TRUE(CallsOf("SetWebPassword").empty());
}

// The confirmation on a terminal takes yes as a person types it.
class ResetAnswer : public CliTest,
                    public ::testing::WithParamInterface<std::pair<const char*, bool>> {};

TEST_P(ResetAnswer, ResetsOnlyOnYes) {
    std::istringstream in(GetParam().first);
    std::ostringstream out;
    std::ostringstream err;
    // Calls the program directly, since the answer is only asked for when the input counts as a
    // terminal. Declining is no failure: both answers exit 0, and only the reset call tells them
    // apart.
    EXPECT_EQ(cli::Run({"reset", "--rs485", "5"}, {in, out, err, true, false}), 0) << err.str();
    EXPECT_EQ(CallsOf("ResetReaderParams").size(), GetParam().second ? 1u : 0u) << err.str();
}

// Case and surrounding spaces do not matter, but the whole word does: "yesterday" starts with yes
// and is still a no.
INSTANTIATE_TEST_SUITE_P(
    Answers, ResetAnswer,
    ::testing::Values(std::make_pair("y\n", true), std::make_pair("Y\n", true),
                      std::make_pair("yes\n", true), std::make_pair("YES\n", true),
                      std::make_pair(" Yes \n", true), std::make_pair("n\n", false),
                      std::make_pair("\n", false), std::make_pair("yesterday\n", false)));

TEST_F(CliTest, AddressChangeMovesTheReaderAndChecksItAnswersThere) {
    const RunResult r = Run({"address", "9", "--rs485", "7", "--json"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.Json().value(QStringLiteral("new_address")).toInt(), 9);
    EXPECT_TRUE(klx45r::test::FindReader(9).has_value());
    EXPECT_FALSE(klx45r::test::FindReader(7).has_value());
    EXPECT_EQ(Run({"address", "255", "--rs485", "9"}).status, 2);
    ASSERT_TRUE(klx45r::test::InjectFault("SetReaderAddr", dsInvalidParam, 0));
    EXPECT_EQ(Run({"address", "11", "--rs485", "9"}).status, 5);
    // Removes the refusal, so that the next fault is the only one in force.
    klx45r::test::ClearFaults();
    // The reader acknowledges but stays where it was.
    ASSERT_TRUE(klx45r::test::InjectFault("SetReaderAddr", dsOK, 0));
    // The reader reported success, so only asking at address 11 shows that nobody is there. That
    // gives 6, apart from the 5 of an open refusal.
    EXPECT_EQ(Run({"address", "11", "--rs485", "9"}).status, 6);
}

} // namespace
} // namespace cli_tests
