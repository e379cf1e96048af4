// The emulator's own units: its state file and its command line.
#include "Options.h"
#include "Reader.h"
#include "StateFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace klx45r_tests {
namespace {

using klx45r::ReaderState;
namespace sim = klx45r::sim;

// Every field away from its default.
ReaderState ChangedReader() {
    // The changes are spread unevenly on purpose: each setting is altered in one channel or one
    // relay group and left at its default in the other, so a parser that swapped or merged them
    // would not give this reader back.
    ReaderState r = klx45r::DefaultReaderState();
    r.address = 9;
    r.version.Bytes[6] = 77;
    r.serial[0] = 0xEE;
    r.params.mode = 3;
    r.params.channels[1].memTime = 123;
    r.params.channels[0].access.WaitTag = 4321;
    r.params.channels[1].radio.Bytes[3] = 0x42;
    r.params.relays.time2 = 55;
    r.factory.relays.active34 = 1;
    r.network.ReaderIp[3] = 7;
    r.network.Mac[5] = 0x99;
    r.name = "West gate";
    r.webPassword = "secret";
    // Minus one day (86,400,000 ms) and a further 123 ms, so both a lost sign and rounding to
    // whole seconds would show.
    r.clockOffsetMs = -86400123;
    r.fixedClockWords = std::array<std::uint32_t, 2>{0x01020304, 0x07E80102};
    r.inputs = 5;
    r.tags = {2, 3};
    r.script.trafficIntervalMs = 1500;
    r.script.trafficChannels = 2;
    r.script.frozenInputs = 4;
    // The two lists have different lengths, three entries and one, so the file has to keep a
    // length for each channel.
    r.script.radioShares = {std::vector<std::uint8_t>{30, 60, 95}, std::vector<std::uint8_t>{0}};
    return r;
}

// Compares field by field with EXPECT, so one run reports every difference and not just the first.
// A field added to ReaderState has to be added here and in ChangedReader, or the round trip no
// longer checks it.
void ExpectSameReader(const ReaderState& a, const ReaderState& b) {
    EXPECT_EQ(a.address, b.address);
    EXPECT_EQ(0, std::memcmp(&a.version, &b.version, sizeof a.version));
    EXPECT_EQ(a.serial, b.serial);
    // Runs the same checks over the current and the factory settings. The pairs hold pointers, so
    // no settings are copied.
    for (const auto& [x, y] :
         {std::pair(&a.params, &b.params), std::pair(&a.factory, &b.factory)}) {
        EXPECT_EQ(x->mode, y->mode);
        for (std::size_t c = 0; c < 2; ++c) {
            EXPECT_EQ(x->channels[c].active, y->channels[c].active);
            EXPECT_EQ(x->channels[c].memTime, y->channels[c].memTime);
            EXPECT_EQ(x->channels[c].dumping, y->channels[c].dumping);
            EXPECT_EQ(0, std::memcmp(&x->channels[c].access, &y->channels[c].access,
                                     sizeof(TAccessConfig)));
            EXPECT_EQ(
                0, std::memcmp(&x->channels[c].radio, &y->channels[c].radio, sizeof(TRadioConfig)));
        }
        EXPECT_EQ(x->relays.active12, y->relays.active12);
        EXPECT_EQ(x->relays.active34, y->relays.active34);
        EXPECT_EQ(x->relays.time1, y->relays.time1);
        EXPECT_EQ(x->relays.time2, y->relays.time2);
    }
    EXPECT_EQ(0, std::memcmp(&a.network, &b.network, sizeof a.network));
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.webPassword, b.webPassword);
    EXPECT_EQ(a.clockOffsetMs, b.clockOffsetMs);
    EXPECT_EQ(a.fixedClockWords, b.fixedClockWords);
    EXPECT_EQ(a.inputs, b.inputs);
    EXPECT_EQ(a.tags, b.tags);
    EXPECT_EQ(a.script.trafficIntervalMs, b.script.trafficIntervalMs);
    EXPECT_EQ(a.script.trafficChannels, b.script.trafficChannels);
    EXPECT_EQ(a.script.frozenInputs, b.script.frozenInputs);
    EXPECT_EQ(a.script.radioShares, b.script.radioShares);
}

// Two readers are written, a default one and a changed one, so the test also covers their order
// and where one ends and the next begins.
TEST(StateFile, EveryReaderFieldSurvivesTheFile) {
    const std::vector<ReaderState> readers = {klx45r::DefaultReaderState(), ChangedReader()};
    std::string error;
    const auto back = sim::ParseState(sim::StateText(readers), error);
    ASSERT_TRUE(back) << error;
    ASSERT_EQ(back->size(), 2u);
    ExpectSameReader((*back)[0], readers[0]);
    ExpectSameReader((*back)[1], readers[1]);
}

// A file of the emulator before readers had scripts: the readers come back
// with no script.
TEST(StateFile, FileWithoutScriptsIsStillRead) {
    ReaderState reader = ChangedReader();
    // The older format has no room for a script, so the expected reader must carry the default one
    // for the comparison at the end to hold.
    reader.script = klx45r::ReaderScript{};
    std::string text = sim::StateText({reader});
    // The older file is made from a current one by swapping the first line and cutting the end.
    // The cut takes 21 characters, the ten script bytes as 20 hex digits and the final newline,
    // which is then put back.
    const std::size_t firstLineEnd = text.find('\n');
    // Guards the cutting below: once the format number changes, the test stops here instead of
    // building a text that matches no format.
    ASSERT_EQ(text.substr(0, firstLineEnd), "klx45r-sim state 2");
    // The default script's ten bytes end the reader's line.
    text = "klx45r-sim state 1" + text.substr(firstLineEnd, text.size() - firstLineEnd - 21) + "\n";
    std::string error;
    const auto back = sim::ParseState(text, error);
    ASSERT_TRUE(back) << error;
    ASSERT_EQ(back->size(), 1u);
    ExpectSameReader((*back)[0], reader);
}

TEST(StateFile, DamagedTextIsRefusedWithItsLine) {
    const std::string good = sim::StateText({ChangedReader(), klx45r::DefaultReaderState()});
    const auto secondReader = good.find("\nreader ", good.find("reader ") + 1) + 1;
    ReaderState noChannel = ChangedReader();
    noChannel.script.trafficChannels = 0;
    ReaderState overFull = ChangedReader();
    overFull.script.radioShares[1] = {101};
    // Each text is paired with the line the error must name. Cutting three characters and adding a
    // newline back removes two hex digits, which leaves the last reader one byte short.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "line 1"},
        {"some other file\n", "line 1"},
        {good.substr(0, good.size() - 3) + "\n", "line 3"},       // cut short
        {good.substr(0, secondReader) + "reader zz\n", "line 3"}, // not hex
        {good + "reader " + std::string(400, '0') + "\n", "line 4"},
        {sim::StateText({noChannel}), "line 2"},
        {sim::StateText({ChangedReader(), overFull}), "line 3"},
    };
    for (const auto& [text, where] : cases) {
        std::string error;
        EXPECT_FALSE(sim::ParseState(text, error)) << text;
        // Compares just the start of the message, so the wording after the line number is free to
        // change.
        EXPECT_EQ(error.compare(0, where.size(), where), 0) << error;
    }
}

// Gives each test a new folder of its own, so tests can't meet each other's files and a listing
// shows just what the test itself made.
class StateFileOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place, so this must be a writable array and not a pointer to
        // a literal.
        char pattern[] = "/tmp/klx45r-state-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // Set only once the folder exists. TearDown runs even after a failed SetUp, and remove_all
        // then gets an empty path and removes nothing.
        folder_ = pattern;
        path_ = folder_ + "/state";
    }
    void TearDown() override {
        // With an error code passed in, remove_all reports a failed removal there instead of
        // throwing out of TearDown.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    std::string folder_;
    std::string path_;
};

TEST_F(StateFileOnDisk, WrittenFileReplacesTheOldOneWhole) {
    std::string error;
    // Puts a file in place first, so that the second write has to replace one and not merely
    // create it.
    ASSERT_TRUE(sim::WriteFileAtomically(path_, "old\n", error)) << error;
    ASSERT_TRUE(sim::WriteFileAtomically(path_, sim::StateText({ChangedReader()}), error)) << error;
    std::vector<ReaderState> readers;
    ASSERT_EQ(sim::LoadStateFile(path_, readers, error), sim::LoadResult::Loaded) << error;
    ASSERT_EQ(readers.size(), 1u);
    ExpectSameReader(readers[0], ChangedReader());
    // No temporary file is left beside it.
    std::vector<std::string> names;
    DIR* folder = opendir(folder_.c_str());
    ASSERT_NE(folder, nullptr);
    for (const dirent* entry = readdir(folder); entry != nullptr; entry = readdir(folder)) {
        // Leaves out names that begin with a dot, among them the entries for the folder itself and
        // its parent.
        if (entry->d_name[0] != '.') {
            names.emplace_back(entry->d_name);
        }
    }
    closedir(folder);
    EXPECT_EQ(names, std::vector<std::string>{"state"});
}

TEST_F(StateFileOnDisk, MissingAndDamagedFilesAreTold) {
    std::vector<ReaderState> readers;
    std::string error;
    // SetUp makes the folder but not the file, so this load has to come before the line that
    // writes one.
    EXPECT_EQ(sim::LoadStateFile(path_, readers, error), sim::LoadResult::Missing);
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next load.
    std::ofstream(path_) << "not a state file\n";
    EXPECT_EQ(sim::LoadStateFile(path_, readers, error), sim::LoadResult::Damaged);
    EXPECT_NE(error.find(path_), std::string::npos) << error;
}

TEST_F(StateFileOnDisk, UnwritableFolderFailsWithoutTouchingTheFile) {
    std::string error;
    // The parent folder doesn't exist, so the write fails even for a user whom file permissions
    // would not stop.
    EXPECT_FALSE(sim::WriteFileAtomically(folder_ + "/no/such/folder/state", "x", error));
    EXPECT_NE(error.find("no/such/folder"), std::string::npos) << error;
}

// One command line and its outcome. The arguments leave out the program name, and check is called
// for accepted lines alone, so refused rows can hold nullptr.
struct OptionsCase {
    const char* name;
    std::vector<const char*> args;
    bool accepted;
    void (*check)(const sim::Options&);
};

// GoogleTest finds this by argument lookup and prints the name instead of the raw bytes of the
// struct.
void PrintTo(const OptionsCase& c, std::ostream* os) {
    *os << c.name;
}

class OptionsTest : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(OptionsTest, CommandLineIsReadOrRefused) {
    // Takes the place of the program name at index 0. No null pointer ends the array, so the
    // parser has to go by the count.
    std::vector<const char*> argv = {"klx45r-sim"};
    argv.insert(argv.end(), GetParam().args.begin(), GetParam().args.end());
    std::string error;
    const auto options = sim::ParseOptions(static_cast<int>(argv.size()), argv.data(), error);
    // Stops on a mismatch, so a line that is wrongly accepted never reaches the null check of a
    // refused row.
    ASSERT_EQ(options.has_value(), GetParam().accepted) << error;
    if (options) {
        GetParam().check(*options);
    } else {
        EXPECT_FALSE(error.empty());
    }
}

// The names become parts of test names, so they must be unique and made of letters, digits and
// underscores. The port rows sit at the limits: 0 is accepted, 65536 is one more than 16 bits can
// hold.
const OptionsCase kOptions[] = {
    {"Nothing",
     {},
     true,
     [](const sim::Options& o) {
         EXPECT_TRUE(o.socketPath.empty());
         EXPECT_FALSE(o.tcpPort);
         EXPECT_FALSE(o.trace);
     }},
    {"Everything",
     {"--config", "a.ini", "--socket", "/tmp/s", "--tcp", "0", "--state", "st", "--trace"},
     true,
     [](const sim::Options& o) {
         EXPECT_EQ(o.config, "a.ini");
         EXPECT_EQ(o.socketPath, "/tmp/s");
         EXPECT_EQ(o.tcpPort, 0);
         EXPECT_EQ(o.stateFile, "st");
         EXPECT_TRUE(o.trace);
     }},
    {"HelpAndVersion",
     {"--help", "--version"},
     true,
     [](const sim::Options& o) { EXPECT_TRUE(o.help && o.version); }},
    {"MissingValue", {"--socket"}, false, nullptr},
    {"EmptyValue", {"--state", ""}, false, nullptr},
    {"RelativeSocket", {"--socket", "sim.sock"}, false, nullptr},
    {"PortTooHigh", {"--tcp", "65536"}, false, nullptr},
    {"PortNotANumber", {"--tcp", "-1"}, false, nullptr},
    {"UnknownOption", {"--listen", "0.0.0.0"}, false, nullptr},
};

INSTANTIATE_TEST_SUITE_P(Sim, OptionsTest, ::testing::ValuesIn(kOptions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Options, DefaultSocketLiesInTheRuntimeFolder) {
    const sim::Options options;
    std::string error;
    setenv("XDG_RUNTIME_DIR", "/run/user/4321", 1);
    EXPECT_EQ(sim::SocketPathFor(options, error), "/run/user/4321/klx45r-sim.sock");
    // With neither the option nor the variable there is no default path: the result is empty and
    // the error has to point to the option that helps.
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(sim::SocketPathFor(options, error), "");
    EXPECT_NE(error.find("--socket"), std::string::npos) << error;
}

} // namespace
} // namespace klx45r_tests
