/*
 * Runs configuration reads and applies against simulated readers and checks both the returned
 * result and the calls logged on the way. A typical test saves one reader's configuration as text,
 * edits and parses it, then applies it to a reader, which is read, written in the groups that
 * differ and read back. The readers, the call log and the injected faults are shared through
 * klx45r::test. Preparing the wanted configuration makes calls of its own, so tests that check the
 * log of an apply clear it after that step.
 */
#include "ReaderConfigDevice.h"
#include "ReaderConfigFile.h"
#include "ReaderFixture.h"

#include <algorithm>
#include <functional>

namespace reader_tests {
namespace {

using namespace reader;

// The configuration file of `address`, with one line replaced.
QByteArray SavedWith(std::uint16_t address, const char* from, const char* to) {
    // A fatal ASSERT cannot stand in a function that returns a value, so a failed check is
    // reported and the text is returned all the same.
    const ReadResult read = ReadConfiguration(TwoReaders::At(address));
    EXPECT_TRUE(read.Complete()) << read.FailuresText().toStdString();
    QByteArray text = WriteConfigText(read.config);
    if (from != nullptr) {
        EXPECT_TRUE(text.contains(from)) << from;
        // Replaces each occurrence: "dumping_db = 0" stands under both channels, so that one edit
        // changes two groups. A caller that wants a single channel has to include the section
        // header in the pattern.
        text.replace(from, to);
    }
    return text;
}

ReaderConfig Parsed(const QByteArray& text) {
    const ParsedFile parsed = ParseConfigText(text);
    EXPECT_TRUE(parsed.Ok()) << parsed.ProblemsText().toStdString();
    return parsed.config;
}

TEST_F(TwoReaders, ReadMakesEachCallOnceInItsOrderAndTakesEveryValue) {
    klx45r::test::UpdateReader(kSecond, [](klx45r::ReaderState& r) {
        // Memory time is held in tenths of a second, so 35 must come out as "3.5" in the file's
        // text.
        r.params.channels[1].memTime = 35;
        r.params.mode = 3;
    });
    const ReadResult read = ReadConfiguration(At(kSecond));
    EXPECT_TRUE(read.Complete());
    // Compares the whole sequence, so an added, repeated or reordered call fails here. Calls that
    // exist per channel appear twice in a row, channel 1 first, which makes 16 in all.
    EXPECT_EQ(Operations(),
              (std::vector<std::string>{
                  "GetDeviceMode", "GetVersion", "ReadSerial", "GetReaderAddr", "GetRfChannelsStat",
                  "GetTagMemTime", "GetTagMemTime", "GetDumping", "GetDumping", "GetAccessConfig",
                  "GetAccessConfig", "GetRadioConfig", "GetRadioConfig", "GetRelayParams",
                  "GetNetworkConfig", "GetWebName"}));
    const ReaderConfig& c = read.config;
    EXPECT_EQ(FileText(fMode, *c.Get(fMode)), QStringLiteral("no_gate"));
    EXPECT_EQ(FileText(fMemTime2, *c.Get(fMemTime2)), QStringLiteral("3.5"));
    EXPECT_EQ(FileText(fRfChannel2, *c.Get(fRfChannel2)), QStringLiteral("2460"));
    EXPECT_EQ(FileText(fGateWaitTime1, *c.Get(fGateWaitTime1)), QStringLiteral("30"));
    EXPECT_EQ(FileText(fReaderIp, *c.Get(fReaderIp)), QStringLiteral("192.168.0.199"));
    EXPECT_EQ(FileText(fNetworkName, *c.Get(fNetworkName)), QStringLiteral("South gate"));
    EXPECT_EQ(c.identity.rs485Address, std::optional<std::uint8_t>(kSecond));
    // The next check dereferences the optional, so the test has to end here if it is empty.
    ASSERT_TRUE(c.identity.mac.has_value());
    EXPECT_EQ((*c.identity.mac)[5], 0x05);
}

TEST_F(TwoReaders, SavedFromOneEditedAndAppliedToTheOtherWritesOnlyThatGroup) {
    const ReaderConfig wanted =
        Parsed(SavedWith(kFirst, "[channel1]\nactive = yes\ntag_memory_s = 3\n",
                         "[channel1]\nactive = yes\ntag_memory_s = 7.5\n"));
    // The second reader differs in network values only, which stay out.
    klx45r::test::ClearCallLog();
    const ApplyResult r = ApplyConfiguration(At(kSecond), wanted, false);
    EXPECT_EQ(r.planned, std::vector<Group>{gMemTime1});
    // A log entry gives the address, the arguments and, after the arrow, the returned status. The
    // 7.5 s of the file is sent as 75 tenths to channel 1 of reader 5.
    EXPECT_EQ(CallsOf("Set"), std::vector<std::string>{"SetTagMemTime 5 1 75 -> 0"});
    EXPECT_TRUE(r.Verified());
    ASSERT_TRUE(r.after.has_value());
    EXPECT_EQ(klx45r::test::FindReader(kSecond)->params.channels[0].memTime, 75);
    EXPECT_EQ(klx45r::test::FindReader(kFirst)->params.channels[0].memTime, 30);
}

TEST_F(TwoReaders, ApplyingWhatTheReaderHoldsWritesNothing) {
    const ReaderConfig wanted = Parsed(SavedWith(kSecond, nullptr, nullptr));
    klx45r::test::ClearCallLog();
    // Network groups are allowed here too, so the empty plan comes from equal values and not from
    // the groups being left out.
    const ApplyResult r = ApplyConfiguration(At(kSecond), wanted, true);
    EXPECT_TRUE(r.Unchanged());
    EXPECT_TRUE(CallsOf("Set").empty());
    // With nothing written there is no second read, so the state afterwards stays empty, yet the
    // result still counts as verified.
    EXPECT_FALSE(r.after.has_value());
    EXPECT_TRUE(r.Verified());
}

TEST_F(TwoReaders, AFailedWriteStopsTheApplyAndSaysWhatWasNotWritten) {
    ReaderConfig wanted = Parsed(SavedWith(kFirst, "dumping_db = 0", "dumping_db = 4"));
    wanted.Set(fGateWaitTime2, 450);
    wanted.Set(fMode, 4);
    // The fault is bound to the second reader and set after the file was taken from the first. It
    // hits the third of the four planned writes, which leaves one group untried.
    klx45r::test::InjectFault("SetAccessConfig", dsBadCrc, 0, kSecond);
    klx45r::test::ClearCallLog();
    const ApplyResult r = ApplyConfiguration(At(kSecond), wanted, false);
    EXPECT_EQ(r.planned, (std::vector<Group>{gDumping1, gDumping2, gAccess2, gMode}));
    // The refused write is listed among the written groups with its status. Only the mode, which
    // was never sent, goes to notWritten, so the two lists together cover the plan.
    ASSERT_EQ(r.written.size(), 3u);
    EXPECT_EQ(r.written.back().group, gAccess2);
    EXPECT_EQ(r.written.back().status, dsBadCrc);
    EXPECT_EQ(r.notWritten, std::vector<Group>{gMode});
    EXPECT_FALSE(r.Verified());
    EXPECT_FALSE(r.after.has_value());
    // The access record goes out whole although one value changed. Times are stored low byte
    // first: 450 appears as 194 1, since 194 + 1 * 256 = 450.
    EXPECT_EQ(CallsOf("Set"), (std::vector<std::string>{
                                  "SetDumping 5 1 4 -> 0", "SetDumping 5 2 4 -> 0",
                                  "SetAccessConfig 5 2 [0 1 0 1 0 0 0 0 0 50 0 100 0 50 0 194 1 "
                                  "200 0 90 165 1 2] -> 3"}));
}

TEST_F(TwoReaders, AValueThatReadsBackDifferentIsReported) {
    ReaderConfig wanted = Parsed(SavedWith(kSecond, nullptr, nullptr));
    wanted.Set(fDumping2, 9);
    // The write is answered OK but never reaches the reader.
    klx45r::test::InjectFault("SetDumping", dsOK, 0, kSecond);
    const ApplyResult r = ApplyConfiguration(At(kSecond), wanted, false);
    ASSERT_EQ(r.written.size(), 1u);
    EXPECT_EQ(r.written[0].status, dsOK);
    // The status alone looks like success, so the difference can come only from reading the reader
    // again and comparing it with the wanted values.
    ASSERT_EQ(r.mismatches.size(), 1u);
    EXPECT_EQ(r.mismatches[0].field, fDumping2);
    EXPECT_FALSE(r.Verified());
}

TEST_F(TwoReaders, NetworkGroupsAreWrittenOnlyWhenAskedForLastAndWithTheReadersOwnMac) {
    ReaderConfig wanted =
        Parsed(SavedWith(kFirst, "reader_ip = 192.168.0.198", "reader_ip = 10.0.0.5"));
    wanted.Set(fMode, 2);
    klx45r::test::ClearCallLog();
    EXPECT_EQ(ApplyConfiguration(At(kSecond), wanted, false).planned, std::vector<Group>{gMode});
    EXPECT_EQ(CallsOf("SetNetworkConfig"), std::vector<std::string>{});

    // The first apply has already put mode 2 into the reader. Without a new value the mode group
    // would be equal and drop out of the second plan.
    wanted.Set(fMode, 3);
    klx45r::test::ClearCallLog();
    const ApplyResult r = ApplyConfiguration(At(kSecond), wanted, true);
    EXPECT_EQ(r.planned, (std::vector<Group>{gMode, gNetworkName, gNetwork}));
    const std::vector<std::string> sets = CallsOf("Set");
    ASSERT_EQ(sets.size(), 3u);
    EXPECT_EQ(sets[2],
              "SetNetworkConfig 5 [10 0 0 5 192 168 0 1 255 255 255 0 192 168 0 72 192 168 0 1 "
              "192 168 0 2 0 30 192 69 82 5] 30 -> 0");
    EXPECT_EQ(klx45r::test::FindReader(kSecond)->name, "KL-X45-R");
}

// A reader that has not answered anything is absent: one time-out, one line.
TEST_F(TwoReaders, ReadingASilentReaderGivesUpAfterItsFirstTimeOut) {
    const ReadResult read = ReadConfiguration(At(9));
    EXPECT_EQ(Operations(), std::vector<std::string>{"GetDeviceMode"});
    // One call is sent, but the result still holds an entry for each planned call, all of them
    // failures. The text folds them into a single line.
    EXPECT_EQ(read.calls.size(), static_cast<std::size_t>(kReadCallCount));
    EXPECT_EQ(read.Failures().size(), static_cast<std::size_t>(kReadCallCount));
    EXPECT_EQ(read.FailuresText(), QStringLiteral("No answer (Timeout)"));
    for (int f = 0; f < kFieldCount; ++f)
        EXPECT_FALSE(read.config.Has(static_cast<Field>(f))) << f;
}

// A reader that answered and then times out keeps the parts it still answers.
TEST_F(TwoReaders, ATimeOutAfterAnswersSkipsOnlyItsPart) {
    // A time-out on channel 1 makes the read skip the same record of channel 2, so one call fewer
    // than planned is logged. The radio records that follow are still asked for.
    klx45r::test::InjectFault("GetAccessConfig", dsTimeout, 1, kSecond);
    const ReadResult read = ReadConfiguration(At(kSecond));
    EXPECT_EQ(Operations().size(), static_cast<std::size_t>(kReadCallCount - 1));
    EXPECT_EQ(read.FailuresText(), QStringLiteral("Channel 1: Access record: Timeout\n"
                                                  "Channel 2: Access record: not asked"));
    EXPECT_TRUE(read.config.HasGroup(gRadio1));
}

// A failing interface ends the read: nothing after it is asked, and the rest
// is counted, not listed.
TEST_F(TwoReaders, ALostInterfaceEndsTheReadInOneLine) {
    klx45r::test::InjectFault("GetRadioConfig", dsInterfaceError, 0);
    const ReadResult read = ReadConfiguration(At(kSecond));
    EXPECT_EQ(Operations().back(), "GetRadioConfig");
    // The enumerator is the zero-based place of the call in the read order, so adding one gives
    // the number sent: 12 of 16, which leaves the 4 that the text counts.
    EXPECT_EQ(Operations().size(), static_cast<std::size_t>(rcRadio1 + 1));
    EXPECT_EQ(read.FailuresText(),
              QStringLiteral("Channel 1: Radio record: Interface Error; 4 more not asked"));
}

TEST_F(TwoReaders, AFailedReadNamesTheValueAndKeepsTheRest) {
    // Unlike a time-out, a data error does not make the read skip channel 2: all the planned calls
    // are made, and the fault, limited to one call, spares the second access record.
    klx45r::test::InjectFault("GetAccessConfig", dsDataError, 1, kSecond);
    const ReadResult read = ReadConfiguration(At(kSecond));
    EXPECT_EQ(klx45r::test::Calls().size(), static_cast<std::size_t>(kReadCallCount));
    const std::vector<CallResult> failed = read.Failures();
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].call, rcAccess1);
    EXPECT_EQ(read.FailuresText(), QStringLiteral("Channel 1: Access record: Data Error"));
    EXPECT_FALSE(read.config.HasGroup(gAccess1));
    EXPECT_TRUE(read.config.HasGroup(gAccess2));
    EXPECT_TRUE(read.config.HasGroup(gNetwork));
    // A file with only what was read still saves and loads.
    const ParsedFile back = ParseConfigText(WriteConfigText(read.config));
    EXPECT_TRUE(back.Ok()) << back.ProblemsText().toStdString();
    // Absent values take part in the comparison, so the groups that were not read must also be
    // missing after loading, not filled with defaults.
    EXPECT_EQ(back.config.values, read.config.values);
}

TEST_F(TwoReaders, AValueTheReaderCouldNotGiveBlocksTheApply) {
    ReaderConfig wanted = Parsed(SavedWith(kFirst, nullptr, nullptr));
    wanted.Set(fDumping1, 7);
    klx45r::test::InjectFault("GetAccessConfig", dsTimeout, 1, kSecond);
    klx45r::test::ClearCallLog();
    const ApplyResult r = ApplyConfiguration(At(kSecond), wanted, false);
    // The time-out on channel 1 leaves both access groups unknown. The file sets them, so it
    // cannot be told whether they differ, and even the readable dumping change is held back.
    EXPECT_EQ(r.unreadable, (std::vector<Group>{gAccess1, gAccess2}));
    EXPECT_TRUE(CallsOf("Set").empty());
    EXPECT_FALSE(r.Verified());
}

TEST_F(TwoReaders, StoppingFromTheProgressSendsNothingFurther) {
    ReaderConfig wanted = Parsed(SavedWith(kFirst, nullptr, nullptr));
    wanted.Set(fDumping1, 7);
    wanted.Set(fDumping2, 8);
    klx45r::test::ClearCallLog();
    const ApplyResult r = ApplyConfiguration(At(kSecond), wanted, false, [](const Progress& p) {
        // Returning false from the progress callback asks the apply to stop. Here that happens
        // once one write is done, so the second dumping group is planned but never sent.
        return !(p.phase == Phase::Write && p.done == 1);
    });
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(CallsOf("Set"), std::vector<std::string>{"SetDumping 5 1 7 -> 0"});
    EXPECT_EQ(r.notWritten, std::vector<Group>{gDumping2});
}

// A file holding only some groups applies only those.
TEST_F(TwoReaders, APartialFileAppliesOnlyItsGroups) {
    // The radio record must be complete, while relay2_time_s may stand alone because it forms a
    // group apart from the relay activity flags.
    const ReaderConfig wanted = Parsed("[file]\nformat_version = 1\n[channel2_radio]\n"
                                       "direction = rx\nfrequency_mhz = 2470\nrf_power_dbm = 0\n"
                                       "crystal_mhz = 16\ndata_rate_kbps = 1000\n"
                                       "comm_mode = shockburst\nreceive_channels = 1\ncrc = yes\n"
                                       "crc_16_bit = yes\naddress_bits = 8\nrx1_address = 53\n"
                                       "rx2_address = 53\nrx1_data_bits = 48\nrx2_data_bits = 48\n"
                                       "[relays]\nrelay2_time_s = 12\n");
    klx45r::test::ClearCallLog();
    const ApplyResult r = ApplyConfiguration(At(kSecond), wanted, true);
    EXPECT_TRUE(r.Verified());
    const std::vector<std::string> sets = CallsOf("Set");
    ASSERT_EQ(sets.size(), 2u);
    // The settings are packed into bits: 2470 MHz is channel 70, and 70 * 2 + 1 for receive gives
    // 141. Eight address bits times 4 plus 3 for the two CRC flags gives 35.
    EXPECT_EQ(sets[0], "SetRadioConfig 5 2 [48 48 0 0 0 0 53 0 0 0 0 53 35 111 141 90] -> 0");
    // Relay time is sent in tenths of a second, so 12 s becomes 120 for relay 2.
    EXPECT_EQ(sets[1], "SetRelayParams 5 2 120 -> 0");
}

} // namespace
} // namespace reader_tests

namespace reader_tests {
namespace {

// What an apply came to, classified once for both front ends. Reader 5 is
// asked for dumping 7 on channel 1 and 8 on channel 2 (two groups).
struct OutcomeCase {
    const char* name;
    // May be empty, in which case no fault is set; calling an empty std::function would throw.
    std::function<void()> fault;
    std::function<bool(const Progress&)> progress; // empty: never stops
    ApplyOutcome outcome;
    // Counts Set calls sent, including one that is refused or has no effect on the reader.
    std::size_t writes;
};

class Outcome : public TwoReaders, public testing::WithParamInterface<OutcomeCase> {};

TEST_P(Outcome, IsClassifiedOnce) {
    const OutcomeCase& c = GetParam();
    ReaderConfig wanted = Parsed(SavedWith(kSecond, nullptr, nullptr));
    // Compared as a std::string because comparing the two character pointers would compare
    // addresses, not text.
    if (std::string(c.name) != "Unchanged") {
        wanted.Set(fDumping1, 7);
        wanted.Set(fDumping2, 8);
    }
    // Must come after SavedWith, which reads the same reader: a GetDumping fault good for one call
    // would otherwise be used up there and never reach the apply.
    if (c.fault)
        c.fault();
    klx45r::test::ClearCallLog();
    const ApplyResult r = ApplyConfiguration(At(kSecond), wanted, false, c.progress);
    EXPECT_EQ(OutcomeOf(r), c.outcome);
    EXPECT_EQ(CallsOf("Set").size(), c.writes);
    EXPECT_EQ(r.Verified(),
              c.outcome == ApplyOutcome::Verified || c.outcome == ApplyOutcome::Unchanged);
    // A value that was not read back is not one that read back different.
    if (c.outcome != ApplyOutcome::Mismatch) {
        EXPECT_TRUE(r.mismatches.empty()) << r.mismatches.size();
    }
}

// Gives false, the request to stop, just when the given phase reports the given count, and true at
// other times.
bool StopAt(const Progress& p, Phase phase, int done) {
    return !(p.phase == phase && p.done == done);
}

// Two groups differ, so a finished write phase makes 2 calls and one that ends after its first
// call makes 1. The count is 0 when nothing differs or the apply ends in its first read.
const OutcomeCase kOutcomes[] = {
    {"Unchanged", {}, {}, ApplyOutcome::Unchanged, 0},
    {"Verified", {}, {}, ApplyOutcome::Verified, 2},
    {"Unreadable",
     [] { klx45r::test::InjectFault("GetDumping", dsTimeout, 1, kSecond); },
     {},
     ApplyOutcome::Unreadable,
     0},
    {"ReadStopped",
     {},
     [](const Progress& p) { return StopAt(p, Phase::Read, 3); },
     ApplyOutcome::ReadStopped,
     0},
    {"WriteFailed",
     [] { klx45r::test::InjectFault("SetDumping", dsInvalidParam, 1, kSecond); },
     {},
     ApplyOutcome::WriteFailed,
     1},
    {"WriteStopped",
     {},
     [](const Progress& p) { return StopAt(p, Phase::Write, 1); },
     ApplyOutcome::WriteStopped,
     1},
    {"VerifyStopped",
     {},
     [](const Progress& p) { return StopAt(p, Phase::Verify, 3); },
     ApplyOutcome::VerifyStopped,
     2},
    {"VerifyFailed",
     {},
     [](const Progress& p) {
         // Set at the start of the verify phase because the apply also calls GetDumping before
         // writing. Set earlier, the single fault would strike there and give Unreadable instead.
         if (p.phase == Phase::Verify && p.done == 0)
             klx45r::test::InjectFault("GetDumping", dsDataError, 1, kSecond);
         return true;
     },
     ApplyOutcome::VerifyFailed,
     2},
    {"Mismatch",
     [] { klx45r::test::InjectFault("SetDumping", dsOK, 1, kSecond); },
     {},
     ApplyOutcome::Mismatch,
     2},
};

INSTANTIATE_TEST_SUITE_P(Cases, Outcome, testing::ValuesIn(kOutcomes),
                         [](const testing::TestParamInfo<OutcomeCase>& info) {
                             // GoogleTest builds the test name from this, so case names must be
                             // unique and hold only letters and digits.
                             return std::string(info.param.name);
                         });

} // namespace
} // namespace reader_tests
