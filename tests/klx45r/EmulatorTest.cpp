// The library and klx45r-sim through a real connection: shared and kept
// state, faults as their real causes, and an emulator that keeps serving
// through bad clients, dropped connections and load.
#include "ConnectedLibraryFixture.h"
#include "EmulatorProcess.h"
#include "Klx45Dll.h"
#include "Klx45Test.h"
#include "Wire.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <poll.h>
#include <set>
#include <sstream>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace klx45r_tests {
namespace {

// A long time-out, so that no answer is late on a loaded machine, and a
// reader whose version shows that the emulator answered.
const char* const kBus = "[bus]\ntimeout_ms = 20000\ntraffic_interval_s = 0\n"
                         "[reader1]\naddress = 1\nversion = 2.34\n";

// Folds both outcomes into one number: version 2.34 gives 2 * 100 + 34 = 234 and 5.6 gives 506,
// while a failed call gives its status negated, such as -dsDataError. One comparison thus checks
// the status and which reader answered.
int VersionMinor() {
    TReaderVersion version{};
    const DeviceStatus status = GetVersion(1, &version);
    return status == dsOK ? version.Bytes[5] * 100 + version.Bytes[6] : -status;
}

// Runs body in a process of its own (a client of its own); WaitChild gives
// body's result.
pid_t StartChild(const std::function<int()>& body) {
    // The child leaves through _exit, so gtest's own ending, static destructors and exit handlers
    // run in the parent alone. The result travels as an exit status, which keeps 8 bits: bodies
    // have to return 0 to 255.
    const pid_t pid = fork();
    if (pid == 0) {
        _exit(body());
    }
    return pid;
}

// Gives -1 for a failed fork, a failed wait or a child ended by a signal, none of which a body's
// own result can be mistaken for. The pid is checked first because waitpid takes 0 and negative
// numbers to mean groups of children and would reap some other one.
int WaitChild(pid_t pid) {
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

int RunChild(const std::function<int()>& body) {
    return WaitChild(StartChild(body));
}

// Connects past the library, for clients that send what the library would not. The caller owns the
// descriptor; -1 means no connection. The address starts zeroed and the copy stops one byte short
// of the array, so the path stays terminated.
int RawConnect(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// True when the emulator closed the connection.
bool ClosedByPeer(int fd) {
    // Waits up to 60 s for something to read. A recv of 0 is the orderly end of the stream; a byte
    // of data, an error or silence for the whole minute gives false.
    pollfd p{fd, POLLIN, 0};
    char byte = 0;
    return poll(&p, 1, 60000) == 1 && recv(fd, &byte, 1, 0) == 0;
}

// Reads the VmRSS line of /proc, such as "VmRSS:   5120 kB": stoul skips the blanks after the
// label and stops at the unit. Without that line the result is 0.
std::size_t ResidentKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stoul(line.substr(6));
        }
    }
    return 0;
}

// A whole, well-formed request to address 1. Tests cut it short or change bytes in it to get input
// that goes wrong in one known way.
std::vector<std::uint8_t> RequestBytes(std::uint8_t operation) {
    klx45r::wire::Frame frame;
    frame.sequence = 1;
    frame.operation = operation;
    frame.route = klx45r::wire::kHasAddress;
    frame.address = 1;
    return klx45r::wire::Encode(frame);
}

// Adds a real emulator to the fixture, listening on the very path that SetUp put into
// KLX45R_EMULATOR; a test therefore starts the emulator first and calls DllStart afterwards. The
// returned pointer belongs to the test body, so the emulator is gone before TearDown calls
// DllStop.
class EmulatorTest : public ConnectedLibraryTest {
protected:
    std::unique_ptr<EmulatorProcess> StartEmulator(const std::string& ini,
                                                   const std::vector<std::string>& more = {}) {
        std::vector<std::string> args = {"--config", folder_.Write("KLX45R.ini", ini), "--socket",
                                         socket_};
        args.insert(args.end(), more.begin(), more.end());
        auto emulator = std::make_unique<EmulatorProcess>(args);
        // An EXPECT, because gtest's ASSERT macros return without a value and do not compile in a
        // function that returns one. After a failure here the test still runs on.
        EXPECT_TRUE(emulator->Running());
        return emulator;
    }
};

// One process writes 77, a second reads it after the first has ended, and then the test's own
// process reads it too. The value can survive that only in the emulator. The parent calls DllStart
// after both forks, so the children inherit no connection from it.
TEST_F(EmulatorTest, ReadersAreSharedByClientProcesses) {
    const auto emulator = StartEmulator(kBus);
    EXPECT_EQ(
        RunChild([] { return DllStart(0) == dsOK && SetTagMemTime(1, 2, 77) == dsOK ? 0 : 1; }), 0);
    EXPECT_EQ(RunChild([] {
                  std::uint16_t memTime = 0;
                  return DllStart(0) == dsOK && GetTagMemTime(1, 2, &memTime) == dsOK &&
                                 memTime == 77
                             ? 0
                             : 1;
              }),
              0);
    ASSERT_EQ(DllStart(0), dsOK);
    std::uint16_t memTime = 0;
    EXPECT_EQ(GetTagMemTime(1, 2, &memTime), dsOK);
    EXPECT_EQ(memTime, 77);
    EXPECT_EQ(VersionMinor(), 234);
}

TEST_F(EmulatorTest, EthernetReachesTheReaderByItsIpAndDialsNothing) {
    // kBus ends inside its [reader1] section, so the first ip line added here belongs to reader 1.
    const auto emulator = StartEmulator(
        std::string(kBus) + "ip = 10.1.2.3\n[reader2]\naddress = 2\nip = 10.1.2.4\nversion = 5.6\n",
        {"--trace"});
    ASSERT_EQ(SetReaderIp(0x0A010204), dsOK);
    ASSERT_EQ(DllStart(1), dsOK);
    EXPECT_EQ(VersionMinor(), 506);
    EXPECT_TRUE(emulator->WaitForLines("GetVersion 10.1.2.4"));
}

// The parameter is the signal that ends the first emulator.
class StateRestartTest : public EmulatorTest, public ::testing::WithParamInterface<int> {};

// What a call changed is on disk before it is answered: even an emulator
// killed outright keeps it.
TEST_P(StateRestartTest, StateSurvivesARestart) {
    const std::vector<std::string> state = {"--state", folder_.Path() + "/state"};
    auto emulator = StartEmulator(kBus, state);
    ASSERT_EQ(DllStart(0), dsOK);
    ASSERT_EQ(SetTagMemTime(1, 1, 91), dsOK);
    const std::uint8_t name[KLX_NAME_BUFFER] = "Kept";
    // The length 5 counts the terminating zero of "Kept", which the string comparison at the end
    // relies on.
    ASSERT_EQ(SetWebName(1, name, 5), dsOK);
    // Stop returns after the process has ended, so socket and state file have no other user when
    // the next emulator starts. The exit code is checked for SIGTERM alone, since a process killed
    // by SIGKILL has none.
    const int status = emulator->Stop(GetParam());
    if (GetParam() == SIGTERM) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // The new emulator is constructed before the assignment destroys the old object. Without the
    // Stop above, the two would run at the same time on one socket and one state file.
    emulator = StartEmulator(kBus, state);
    ASSERT_EQ(DllStop(), dsOK);
    ASSERT_EQ(DllStart(0), dsOK);
    std::uint16_t memTime = 0;
    EXPECT_EQ(GetTagMemTime(1, 1, &memTime), dsOK);
    EXPECT_EQ(memTime, 91);
    std::uint8_t back[KLX_NAME_BUFFER] = {};
    EXPECT_EQ(GetWebName(1, back), dsOK);
    EXPECT_STREQ(reinterpret_cast<const char*>(back), "Kept");
}

INSTANTIATE_TEST_SUITE_P(Emulator, StateRestartTest, ::testing::Values(SIGTERM, SIGKILL),
                         [](const auto& info) {
                             return std::string(info.param == SIGTERM ? "Stopped" : "Killed");
                         });

TEST_F(EmulatorTest, DamagedStateFileStopsTheStartAndStaysAsItWas) {
    const std::string path = folder_.Write("state", "half a state file\n");
    // Constructed directly, since StartEmulator would report the refused start as a failure. The
    // log has to name the file, and the last check shows that its text was not replaced by a fresh
    // state.
    EmulatorProcess emulator(
        {"--config", folder_.Write("KLX45R.ini", kBus), "--socket", socket_, "--state", path});
    EXPECT_FALSE(emulator.Running());
    EXPECT_NE(emulator.LineWith(path).find("move it away"), std::string::npos);
    std::ifstream file(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "half a state file\n");
}

TEST_F(EmulatorTest, LibraryFaultsActBeforeTheConnection) {
    const auto emulator = StartEmulator(kBus);
    // The fault goes into the library's own configuration, not the emulator's. The first call gets
    // it; the second finds it used up and brings 234 from the emulator, which proves that the
    // session itself was working all along.
    klx45r::test::ResetFromIni("[fault1]\noperation = GetVersion\nstatus = 6\ncount = once\n");
    ASSERT_EQ(DllStart(0), dsOK);
    EXPECT_EQ(VersionMinor(), -dsDataError);
    EXPECT_EQ(VersionMinor(), 234);
}

struct FaultCase {
    const char* name;
    DeviceStatus status;
};

// gtest finds this by argument type when it prints a parameter, and shows the case's name instead
// of a dump of the struct's bytes.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class EmulatorFaultTest : public EmulatorTest, public ::testing::WithParamInterface<FaultCase> {};

// A fault of the emulator's configuration arrives as its real cause: no
// answer, a damaged frame, an answer that does not fit; the connection
// carries on after it.
TEST_P(EmulatorFaultTest, FaultArrivesAsItsCause) {
    // The same number is written into the emulator's fault and expected from the library. No
    // reader is configured, yet address 1 answers. The bus time-out is 2 s here instead of the 20
    // s of kBus, because the NoAnswer case has to wait it out.
    const auto emulator =
        StartEmulator("[bus]\ntimeout_ms = 2000\ntraffic_interval_s = 0\n"
                      "[fault1]\noperation = GetDeviceMode\ncount = once\nstatus = " +
                      std::to_string(GetParam().status) + "\n");
    ASSERT_EQ(DllStart(0), dsOK);
    // 9 differs from the mode expected at the end, so the final 0 must have been written by the
    // second call.
    std::uint16_t mode = 9;
    EXPECT_EQ(GetDeviceMode(1, &mode), GetParam().status);
    // No DllStart in between: the session has to be usable straight after the fault, whose count
    // is used up.
    EXPECT_EQ(GetDeviceMode(1, &mode), dsOK);
    EXPECT_EQ(mode, 0);
}

const FaultCase kFaults[] = {
    {"NoAnswer", dsTimeout},
    {"DamagedFrame", dsBadCrc},
    {"OtherAnswer", dsDataError},
    {"InvalidParam", dsInvalidParam},
    {"InterfaceError", dsInterfaceError},
};

INSTANTIATE_TEST_SUITE_P(Emulator, EmulatorFaultTest, ::testing::ValuesIn(kFaults),
                         [](const auto& info) { return std::string(info.param.name); });

// Address 7 is on no reader, so the call waits for the whole time-out of 2 s. The answer from
// address 1 afterwards shows that the silence did not cost the connection.
TEST_F(EmulatorTest, ReaderThatIsNotThereAnswersTimeout) {
    const auto emulator = StartEmulator("[bus]\ntimeout_ms = 2000\ntraffic_interval_s = 0\n");
    ASSERT_EQ(DllStart(0), dsOK);
    std::uint16_t mode = 0;
    EXPECT_EQ(GetDeviceMode(7, &mode), dsTimeout);
    EXPECT_EQ(GetDeviceMode(1, &mode), dsOK);
}

struct StartCase {
    const char* name;
    std::string emulator; // relative to the test's folder when it starts with '@'
    std::string reason;
};

void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class FailedStartTest : public EmulatorTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(FailedStartTest, StartFailsWithItsReasonInTheTrace) {
    std::string named = GetParam().emulator;
    // The folder's name is known only when the test runs, so the table marks such paths with '@':
    // "@missing.sock" becomes the folder, a slash and "missing.sock". Other entries are used as
    // they stand.
    if (named[0] == '@') {
        named = folder_.Path() + "/" + named.substr(1);
    }
    folder_.Write("plain.txt", "not a socket\n");
    // Replaces the socket path that SetUp put there, and has to come before DllStart. TearDown
    // removes the variable again.
    setenv("KLX45R_EMULATOR", named.c_str(), 1);
    EXPECT_EQ(DllStart(0), dsInterfaceError);
    EXPECT_NE(LastCall().find(GetParam().reason), std::string::npos) << LastCall();
    // A start that failed leaves the library stopped, not half started.
    EXPECT_EQ(DllStarted(), 0);
}

const StartCase kStarts[] = {
    {"NoEmulator", "@missing.sock", "no emulator at "},
    {"OtherHost", "192.168.0.198:5020", "neither a socket path nor 127.0.0.1:PORT"},
    {"HostName", "localhost:5020", "neither a socket path nor 127.0.0.1:PORT"},
    {"NotASocket", "@plain.txt", "no emulator at "},
};

INSTANTIATE_TEST_SUITE_P(Emulator, FailedStartTest, ::testing::ValuesIn(kStarts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EmulatorTest, ConfigurationNamesTheEmulator) {
    const auto emulator = StartEmulator(kBus);
    // With the variable that SetUp made still set, the test could not tell which of the two named
    // the emulator.
    unsetenv("KLX45R_EMULATOR");
    klx45r::test::ResetFromIni("[bus]\nemulator = " + socket_ + "\n");
    ASSERT_EQ(DllStart(0), dsOK);
    EXPECT_EQ(VersionMinor(), 234);
}

TEST_F(EmulatorTest, ConfigurationNamingAnotherHostIsRefused) {
    unsetenv("KLX45R_EMULATOR");
    // The address that fails the start when it comes from the environment variable is here
    // rejected as the configuration is read. The setting is dropped with one message, and the
    // start then succeeds without an emulator.
    const auto messages = klx45r::test::ResetFromIni("[bus]\nemulator = 192.168.0.198:5020\n");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("bad value"), std::string::npos) << messages[0];
    // The bus in the process answers instead.
    ASSERT_EQ(DllStart(0), dsOK);
    // 1.12 is the version of the reader in the process; an emulator running with kBus would give
    // 234.
    EXPECT_EQ(VersionMinor(), 112);
}

// Over TCP a request is taken into a connection whose other end has
// closed: after a restart of the emulator the library asks before it sends.
TEST_F(EmulatorTest, LoopbackPortServesTooAndIsConnectedAgainAfterARestart) {
    // Port 0 lets the system pick a free one, so tests running side by side do not collide. The
    // port is learned from the "serving" line, where the address has to come last, as everything
    // from it to the end of the line is taken as the endpoint.
    auto emulator = StartEmulator(kBus, {"--tcp", "0"});
    const std::string line = emulator->LineWith("serving");
    const auto at = line.find("127.0.0.1:");
    ASSERT_NE(at, std::string::npos) << line;
    const std::string endpoint = line.substr(at);
    setenv("KLX45R_EMULATOR", endpoint.c_str(), 1);
    ASSERT_EQ(DllStart(0), dsOK);
    EXPECT_EQ(VersionMinor(), 234);
    emulator->Stop(SIGKILL);
    emulator = StartEmulator(kBus, {"--tcp", endpoint.substr(std::string("127.0.0.1:").size())});
    EXPECT_EQ(VersionMinor(), 234) << LastCall();
}

// The call under way when the emulator dies fails; the calls after it
// connect again by themselves once an emulator serves the socket again.
TEST_F(EmulatorTest, EmulatorKilledMidCallFailsTheCallAndTheCallsAfterItsRestartConnect) {
    // Status 4 is the fault without an answer. Together with the time-out of 20 s in kBus it keeps
    // the call waiting long enough for the emulator to be killed under it.
    const std::string silentVersion =
        std::string(kBus) + "[fault1]\noperation = GetVersion\nstatus = 4\ncount = once\n";
    auto emulator = StartEmulator(silentVersion, {"--trace"});
    ASSERT_EQ(DllStart(0), dsOK);
    int during = 0;
    std::thread call([&during] { during = VersionMinor(); });
    // The trace line proves that the request has reached the emulator. Killing it earlier could
    // catch the call before it was sent, which is a different case.
    const bool arrived = emulator->WaitForLines("GetVersion 1 [] -> 4 (no answer)");
    emulator->Stop(SIGKILL);
    // Joined before the assertion below, because an ASSERT returns from the test and destroying a
    // thread that is still joinable ends the whole program. The join also makes it right to read
    // during.
    call.join();
    ASSERT_TRUE(arrived);
    EXPECT_EQ(during, -dsInterfaceError);
    EXPECT_EQ(VersionMinor(), -dsInterfaceError) << "no emulator serves the socket";
    EXPECT_NE(LastCall().find("no emulator at " + socket_), std::string::npos) << LastCall();
    emulator = StartEmulator(kBus);
    EXPECT_EQ(VersionMinor(), 234) << LastCall();
    // The session outlived both failures: the library counts as started although no DllStart
    // followed the first one.
    EXPECT_EQ(DllStarted(), 1);
}

// Fresh readers keep the factory IP: over RS-485 each is reached, over
// Ethernet their answers collide and the trace names them.
TEST_F(EmulatorTest, ReadersSharingAnIpAreServed) {
    const auto emulator = StartEmulator("[bus]\ntimeout_ms = 20000\ntraffic_interval_s = 0\n"
                                        "[reader1]\naddress = 3\n[reader2]\naddress = 5\n"
                                        "[reader3]\naddress = 7\n",
                                        {"--trace"});
    EXPECT_NE(emulator->LineWith("serving").find("serving 3 readers"), std::string::npos)
        << emulator->LineWith("serving");
    ASSERT_EQ(DllStart(0), dsOK);
    TReaderVersion version{};
    for (const std::uint16_t address : {3, 5, 7}) {
        EXPECT_EQ(GetVersion(address, &version), dsOK) << address;
    }
    ASSERT_EQ(DllStop(), dsOK);
    ASSERT_EQ(SetReaderIp(0xC0A800C6), dsOK);
    ASSERT_EQ(DllStart(1), dsOK);
    EXPECT_EQ(GetVersion(3, &version), dsDataError);
    EXPECT_TRUE(emulator->WaitForLines("readers 3, 5, 7 answer at 192.168.0.198"));
}

// A symlink planted where the temporary file goes is not followed: the file
// it points to stays as it was.
TEST_F(EmulatorTest, StateIsNeverWrittenThroughAPlantedSymlink) {
    const std::string victim = folder_.Write("victim", "precious\n");
    const std::string state = folder_.Path() + "/state";
    ASSERT_EQ(symlink(victim.c_str(), (state + ".tmp").c_str()), 0);
    const auto emulator = StartEmulator(kBus, {"--state", state});
    ASSERT_EQ(DllStart(0), dsOK);
    // A change makes the emulator write its state, and so brings the planted link into play.
    ASSERT_EQ(SetTagMemTime(1, 1, 91), dsOK);
    std::ifstream kept(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "precious\n");
    struct stat info {};
    ASSERT_EQ(stat(state.c_str(), &info), 0) << "the state is kept all the same";
    // The mask drops the file type and keeps the permissions: the state can be read and written by
    // its owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    std::ifstream file(state);
    // rfind with position 0 looks at the start of the text and nowhere else, so 0 means that the
    // file begins with these words.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}).rfind("klx45r-sim state", 0),
              0u);
}

TEST_F(EmulatorTest, SecondEmulatorOnOneStateFileRefusesToStart) {
    const std::string state = folder_.Path() + "/state";
    const auto first = StartEmulator(kBus, {"--state", state});
    // The second emulator gets a socket of its own, which leaves the state file as the one thing
    // the two compete for.
    EmulatorProcess second({"--config", folder_.Write("KLX45R.ini", kBus), "--socket",
                            folder_.Path() + "/other.sock", "--state", state});
    EXPECT_FALSE(second.Running());
    // A status from waitpid carries the exit code in its second byte, so 1 << 8 is a plain exit
    // with 1. Had the emulator still been running, the signal would have ended it and the status
    // would be 9.
    EXPECT_EQ(second.Stop(SIGKILL), 1 << 8);
    EXPECT_NE(second.LineWith(state + ".lock").find("another emulator keeps its state there"),
              std::string::npos)
        << second.LineWith("klx45r-sim");
    ASSERT_EQ(DllStart(0), dsOK);
    EXPECT_EQ(VersionMinor(), 234) << "the first one serves on";
}

TEST_F(EmulatorTest, ReadersOfTheStateFileAreServedAndTheLogSaysSo) {
    const std::string state = folder_.Path() + "/state";
    auto emulator = StartEmulator(kBus, {"--state", state});
    // On the first start nothing has been kept yet, so configuration and state cannot disagree and
    // the log has no reason to speak.
    EXPECT_EQ(emulator->LineWith("are not served"), "");
    ASSERT_EQ(DllStart(0), dsOK);
    ASSERT_EQ(SetTagMemTime(1, 1, 91), dsOK);
    emulator->Stop(SIGTERM);
    // The state holds reader 1 and the configuration now names reader 4. The kept reader wins, and
    // the log has to name both files so that the user learns why the edited configuration has no
    // effect.
    emulator = StartEmulator("[reader1]\naddress = 4\n", {"--state", state});
    const std::string line = emulator->LineWith("are not served");
    EXPECT_NE(line.find("the 1 readers kept in " + state), std::string::npos) << line;
    EXPECT_NE(line.find(folder_.Path() + "/KLX45R.ini"), std::string::npos) << line;
}

// One radio test of half a second on channel 2: the test tag is heard at
// the share given, of about ten etalon receptions a second.
void ExpectRadioShare(int share) {
    // The ASSERTs in here leave this helper, not the test that called it; the caller goes on with
    // its next step.
    ASSERT_EQ(StartRadioTest(1, 2, 0x00112233, 0x44556677), dsOK);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::uint16_t channel = 2, etalon = 0, test = 0;
    ASSERT_EQ(StopRadioTest(1, &channel, &etalon, &test), dsOK);
    // Half a second at about ten receptions a second gives around 5. Without this floor a test
    // that heard nothing would pass too, as 0 lies between the bounds below.
    EXPECT_GE(etalon, 5);
    // The bounds allow for one reception more or less and for whole-number division: with 5 etalon
    // receptions a share of 70 allows 5 * 70 / 100 = 3 up to 6 * 70 / 100 = 4, and a share of 20
    // allows exactly 1.
    EXPECT_GE(test, etalon * share / 100) << etalon;
    EXPECT_LE(test, (etalon + 1) * share / 100) << etalon;
}

// The emulator plays a reader's script as the bus in the process does, and
// its state file keeps the script.
TEST_F(EmulatorTest, ReaderScriptIsServedAndKeptInTheState) {
    const std::string scripted = "[bus]\ntimeout_ms = 20000\ntraffic_interval_s = 0\n"
                                 "[reader1]\naddress = 1\ntraffic_interval_ms = 200\n"
                                 "traffic_channels = 2\nfrozen_inputs = 4\ninputs = 4\n"
                                 "radio_share2 = 20, 70\n";
    const std::vector<std::string> state = {"--state", folder_.Path() + "/state"};
    auto emulator = StartEmulator(scripted, state);
    ASSERT_EQ(DllStart(0), dsOK);
    // radio_share2 lists 20 and 70. Each test takes the next entry and the last one repeats, hence
    // 20, 70, 70.
    ExpectRadioShare(20);
    ExpectRadioShare(70);
    ExpectRadioShare(70);

    std::set<std::uint16_t> codes;
    // Empties the reader's log until a record without an event comes. New traffic arrives
    // meanwhile, so the number of asks is limited and the loop cannot run on for ever.
    for (int asked = 0; asked < 1000; ++asked) {
        TTransactionRec transaction{};
        ASSERT_EQ(AskTransaction(1, &transaction), dsOK);
        if (transaction.EventCode == 0) {
            break;
        }
        EXPECT_EQ(transaction.Channel, 2);
        // The unary plus passes a copy of the value, not a reference to the record's field. A set
        // fits because passing cars repeat the same codes; what counts is which codes occur.
        codes.insert(+transaction.EventCode);
    }
    EXPECT_EQ(codes, (std::set<std::uint16_t>{0x3001, 0x3005, 0x3006, 0x3014}))
        << "cars at channel 2, whose gate never moves";
    // Ten samples 30 ms apart cover about 300 ms, more than the 200 ms between two cars, so a car
    // passes while the inputs are watched. Of the three lowest bits just the one worth 4 may be
    // set.
    for (int sample = 0; sample < 10; ++sample) {
        std::uint16_t inputs = 0;
        ASSERT_EQ(GetInputsState(1, &inputs), dsOK);
        EXPECT_EQ(inputs & 0x7, 0x4) << "gate 2 held open, nothing at channel 1";
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }

    ASSERT_EQ(SetTagMemTime(1, 1, 91), dsOK) << "a change, so that the state is written";
    emulator->Stop(SIGTERM);
    // Started with kBus, which has no script: the share of 20 below can come only from the state
    // file. It also shows that the list starts again from its first entry after a restart.
    emulator = StartEmulator(kBus, state);
    ASSERT_EQ(DllStop(), dsOK);
    ASSERT_EQ(DllStart(0), dsOK);
    ExpectRadioShare(20);
}

// Adds up fields 14 and 15 of /proc's stat line, the time spent in user mode and in the kernel.
// Field 2 is the program's name in parentheses and may itself contain blanks or parentheses, so
// counting starts after the last ')' with field 3. The process must still exist, as an empty text
// makes substr throw.
long CpuTicks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text(std::istreambuf_iterator<char>(stat), {});
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        ticks += i >= 14 ? std::stol(field) : 0;
    }
    return ticks;
}

// Out of descriptors, the emulator waits for a client to leave instead of
// trying to take new ones in a loop.
TEST_F(EmulatorTest, OutOfDescriptorsTheEmulatorWaitsForAClientToLeave) {
    const auto emulator = StartEmulator(kBus);
    ASSERT_EQ(DllStart(0), dsOK);
    // Room for two clients beside what the emulator holds already (a test
    // runner may hand it descriptors of its own).
    const auto open = static_cast<rlim_t>(std::distance(
        std::filesystem::directory_iterator("/proc/" + std::to_string(emulator->Pid()) + "/fd"),
        std::filesystem::directory_iterator{}));
    // The library's connection is already open and counted, so it keeps its descriptor. prlimit
    // sets the limit on the running emulator from outside.
    const rlimit few{open + 2, open + 2};
    ASSERT_EQ(prlimit(emulator->Pid(), RLIMIT_NOFILE, &few, nullptr), 0);
    std::vector<int> fds;
    // Four clients for two free places. All four connects succeed, because the kernel completes
    // them into the listening socket's queue before the emulator accepts anything.
    for (int i = 0; i < 4; ++i) {
        fds.push_back(RawConnect(socket_));
        ASSERT_GE(fds.back(), 0);
    }
    EXPECT_EQ(VersionMinor(), 234) << "a client connected before is served";
    const long before = CpuTicks(emulator->Pid());
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const long used = CpuTicks(emulator->Pid()) - before;
    // With the usual 100 ticks a second the bound is 20 ticks, a tenth of the 2 s. An emulator
    // that kept polling a listener with clients still queued would use nearly all of that time.
    EXPECT_LT(used, sysconf(_SC_CLK_TCK) / 5) << "ticks of CPU time in 2 s";
    EXPECT_EQ(emulator->Count("out of file descriptors"), 1u);
    for (const int fd : fds) {
        close(fd);
    }
    // A process of its own is a new client: it is served only if the emulator takes connections
    // again once the others have left.
    EXPECT_EQ(RunChild([] { return DllStart(0) == dsOK && VersionMinor() == 234 ? 0 : 1; }), 0);
}

// A client that stops in the middle of a frame holds no place for long.
TEST_F(EmulatorTest, HalfAFrameIsDroppedAfterFiveSeconds) {
    const auto emulator = StartEmulator(kBus);
    const int fd = RawConnect(socket_);
    ASSERT_GE(fd, 0);
    const std::vector<std::uint8_t> bytes = RequestBytes(2);
    ASSERT_EQ(send(fd, bytes.data(), 10, MSG_NOSIGNAL), 10);
    const auto sent = std::chrono::steady_clock::now();
    EXPECT_TRUE(ClosedByPeer(fd));
    // The clock is read after the send, a little later than the emulator may have begun to count,
    // so 100 ms of the five seconds are allowed for. Closing too early fails here, closing too
    // late fails in ClosedByPeer.
    EXPECT_GE(std::chrono::steady_clock::now() - sent, std::chrono::milliseconds(4900));
    close(fd);
    EXPECT_TRUE(emulator->WaitForLines("closed: half a frame for 5 s"));
}

// With every place taken, a new client gets the place of the one that has
// been idle longest; that client connects again at its next call.
TEST_F(EmulatorTest, NewClientTakesThePlaceOfTheLongestIdleOne) {
    const auto emulator = StartEmulator(kBus);
    std::vector<int> idle;
    // These clients send nothing, so the first one connected is the one idle longest. The library
    // comes as number 513 and must push out exactly that one.
    for (int i = 0; i < 512; ++i) {
        idle.push_back(RawConnect(socket_));
        ASSERT_GE(idle.back(), 0);
    }
    ASSERT_EQ(DllStart(0), dsOK) << LastCall();
    EXPECT_EQ(VersionMinor(), 234);
    EXPECT_TRUE(ClosedByPeer(idle.front()));
    EXPECT_TRUE(emulator->WaitForLines("closed: idle longest of 512 clients, for a new one"));
    for (const int fd : idle) {
        close(fd);
    }
}

// The trace goes into a pipe that nobody reads: calls are answered all the
// same.
TEST_F(EmulatorTest, TraceThatIsNotReadHoldsUpNoCall) {
    int trace[2];
    ASSERT_EQ(pipe2(trace, O_CLOEXEC), 0);
    const std::string config =
        folder_.Write("KLX45R.ini", "[bus]\ntimeout_ms = 2000\ntraffic_interval_s = 0\n");
    const std::string log = folder_.Path() + "/log";
    // Forked by hand because EmulatorProcess collects what its emulator prints, while this test
    // needs a pipe that fills up.
    const pid_t pid = fork();
    if (pid == 0) {
        // dup2 makes copies without the close-on-exec flag, so standard output and error survive
        // the execl while the descriptors they were made from are closed by it.
        dup2(trace[1], STDOUT_FILENO);
        const int err = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(err, STDERR_FILENO);
        execl(KLX_SIM_PATH, KLX_SIM_PATH, "--config", config.c_str(), "--socket", socket_.c_str(),
              "--trace", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The read end stays open in this process, unread, until the test ends. Closing it would turn
    // the emulator's writes into errors instead of letting the pipe fill.
    close(trace[1]);
    ASSERT_GT(pid, 0);
    // Ends the emulator once, also when an assertion ends the test early.
    struct Child {
        pid_t pid;
        int traceFd;
        void Stop(int signal) {
            // Stop runs at the end of the test and again in the destructor. Setting pid to -1
            // after the wait makes the second call do nothing; otherwise it would signal a number
            // that may already belong to another process.
            if (pid > 0) {
                kill(pid, signal);
                waitpid(pid, nullptr, 0);
                pid = -1;
            }
        }
        ~Child() {
            Stop(SIGKILL);
            close(traceFd);
        }
    } child{pid, trace[0]};
    // No "serving" line can be read here, so the socket's appearance in the folder stands in for
    // it, for up to 600 * 100 ms = 60 s.
    for (int i = 0; i < 600 && access(socket_.c_str(), F_OK) != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_EQ(DllStart(0), dsOK);
    // Far more trace than a pipe and the emulator hold.
    for (int i = 0; i < 40000; ++i) {
        std::uint16_t memTime = 0;
        ASSERT_EQ(GetTagMemTime(1, 1, &memTime), dsOK) << "call " << i;
    }
    // Stop waits for the emulator to end, so the log is complete when it is read below.
    child.Stop(SIGTERM);
    std::ifstream file(log);
    const std::string text(std::istreambuf_iterator<char>(file), {});
    EXPECT_NE(text.find("trace lines dropped"), std::string::npos) << text;
}

struct UnusableStartCase {
    const char* name;
    // A function, since the paths depend on a folder that does not exist yet when the table is
    // built.
    std::function<std::vector<std::string>(const TempFolder&, const std::string& socket)> args;
    const char* logged;
};

void PrintTo(const UnusableStartCase& c, std::ostream* os) {
    *os << c.name;
}

class UnusableStartTest : public EmulatorTest,
                          public ::testing::WithParamInterface<UnusableStartCase> {};

// What the emulator was told to use and cannot: it says what, and exits 1.
TEST_P(UnusableStartTest, EmulatorSaysWhatAndExitsOne) {
    EmulatorProcess emulator(GetParam().args(folder_, socket_));
    EXPECT_FALSE(emulator.Running());
    EXPECT_EQ(emulator.Stop(SIGKILL), 1 << 8);
    EXPECT_NE(emulator.LineWith(GetParam().logged), "")
        << ::testing::PrintToString(emulator.Lines());
}

const UnusableStartCase kUnusableStarts[] = {
    {"MissingConfig",
     [](const TempFolder& folder, const std::string& socket) {
         return std::vector<std::string>{"--config", folder.Path() + "/missing.ini", "--socket",
                                         socket};
     },
     "missing.ini: cannot be read"},
    {"ConfigIsAFolder",
     [](const TempFolder& folder, const std::string& socket) {
         return std::vector<std::string>{"--config", folder.Path(), "--socket", socket};
     },
     ": cannot be read: Is a directory"},
    {"FileAtTheSocketPath",
     [](const TempFolder& folder, const std::string& socket) {
         // The name must match the end of the fixture's socket path: the plain file has to lie
         // exactly where the emulator wants to listen.
         folder.Write("sim.sock", "a plain file\n");
         return std::vector<std::string>{"--config", folder.Write("KLX45R.ini", kBus), "--socket",
                                         socket};
     },
     "sim.sock: not a socket"},
};

INSTANTIATE_TEST_SUITE_P(Emulator, UnusableStartTest, ::testing::ValuesIn(kUnusableStarts),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadClientCase {
    const char* name;
    std::function<std::vector<std::uint8_t>()> bytes;
    const char* logged; // empty: the emulator waits for the rest
};

void PrintTo(const BadClientCase& c, std::ostream* os) {
    *os << c.name;
}

class BadClientTest : public EmulatorTest, public ::testing::WithParamInterface<BadClientCase> {};

// Whatever one client sends, the others are served; a client whose bytes
// can be no frame is closed.
TEST_P(BadClientTest, OthersAreServedWhileABadClientIsDealtWith) {
    const auto emulator = StartEmulator(kBus);
    ASSERT_EQ(DllStart(0), dsOK);
    const int fd = RawConnect(socket_);
    ASSERT_GE(fd, 0);
    const std::vector<std::uint8_t> bytes = GetParam().bytes();
    ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
    // Asked while the bad client is still connected, so this call competes with whatever the
    // emulator is doing about it.
    EXPECT_EQ(VersionMinor(), 234);
    if (*GetParam().logged != '\0') {
        EXPECT_TRUE(ClosedByPeer(fd));
        EXPECT_TRUE(emulator->WaitForLines(GetParam().logged));
    }
    close(fd);
    // Half a frame is no reason to close at once, so it is the test that closes, and the log line
    // shows that the emulator saw the client leave. The close above has to come first, or there
    // would be nothing to wait for.
    if (*GetParam().logged == '\0') {
        EXPECT_TRUE(emulator->WaitForLines("closed by the client"));
    }
    EXPECT_EQ(VersionMinor(), 234);
}

const BadClientCase kBadClients[] = {
    {"Garbage",
     [] {
         const std::string text = "GET / HTTP/1.0\r\n\r\n";
         return std::vector<std::uint8_t>(text.begin(), text.end());
     },
     "closed: bytes that are no frame"},
    {"FrameLongerThanAnyOperation",
     [] {
         std::vector<std::uint8_t> bytes = RequestBytes(2);
         // The frame is padded to 4096 bytes, and the client is expected to be closed just as for
         // garbage, without the emulator waiting for more to arrive.
         bytes[4] = 0xFF;
         bytes[5] = 0xFF;
         bytes.resize(4096, 0);
         return bytes;
     },
     "closed: bytes that are no frame"},
    {"DamagedFrame",
     [] {
         std::vector<std::uint8_t> bytes = RequestBytes(2);
         // One flipped bit leaves the length as it was: the frame arrives complete but fails its
         // check, and the log tells this apart from bytes that are no frame.
         bytes.back() ^= 1;
         return bytes;
     },
     "closed: a damaged frame"},
    {"HalfAFrame",
     [] {
         std::vector<std::uint8_t> bytes = RequestBytes(2);
         bytes.resize(bytes.size() / 2);
         return bytes;
     },
     ""},
};

INSTANTIATE_TEST_SUITE_P(Emulator, BadClientTest, ::testing::ValuesIn(kBadClients),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EmulatorTest, ThousandConnectionsComeAndGoWhileOthersAreServed) {
    constexpr int kBatches = 10;
    constexpr int kBatch = 100;
    const auto emulator = StartEmulator(kBus);
    ASSERT_EQ(DllStart(0), dsOK);
    EXPECT_EQ(VersionMinor(), 234);
    // Measured after a first call has been served, so memory taken for that is not counted as
    // growth.
    const std::size_t residentBefore = ResidentKb(emulator->Pid());
    const std::vector<std::uint8_t> half = [] {
        std::vector<std::uint8_t> bytes = RequestBytes(2);
        bytes.resize(10);
        return bytes;
    }();
    for (int batch = 0; batch < kBatches; ++batch) {
        std::vector<int> fds;
        for (int i = 0; i < kBatch; ++i) {
            const int fd = RawConnect(socket_);
            ASSERT_GE(fd, 0);
            // Every second client leaves the beginning of a frame behind, so the emulator also has
            // to give up partly filled buffers when a connection ends.
            if (i % 2 == 0) {
                send(fd, half.data(), half.size(), MSG_NOSIGNAL);
            }
            fds.push_back(fd);
        }
        EXPECT_EQ(VersionMinor(), 234);
        for (int fd : fds) {
            close(fd);
        }
        EXPECT_EQ(VersionMinor(), 234);
    }
    // One line for each connection that ended.
    EXPECT_TRUE(emulator->WaitForLines("closed by the client", kBatches * kBatch));
    // Read after all 1000 endings have been logged. The 8 MB allowed come to about 8 kB for each
    // connection, so keeping more than that per client would fail the test.
    const std::size_t residentAfter = ResidentKb(emulator->Pid());
    EXPECT_LT(residentAfter, residentBefore + 8 * 1024)
        << residentBefore << " kB before, " << residentAfter << " kB after";
}

// Every call of every client is answered, once: the trace holds each
// connection's sequence numbers exactly once each.
TEST_F(EmulatorTest, TwentyClientsAtOnceAreAllAnsweredOnce) {
    constexpr int kClients = 20;
    constexpr int kCalls = 10000;
    const auto emulator = StartEmulator(kBus, {"--trace"});
    std::vector<pid_t> children;
    for (int c = 0; c < kClients; ++c) {
        children.push_back(StartChild([c] {
            if (DllStart(0) != dsOK) {
                // 100 stands for a start that failed; wrong answers are reported as at most 99, so
                // the two cannot be confused.
                return 100;
            }
            int wrong = 0;
            for (int i = 0; i < kCalls; ++i) {
                // The channel matters for odd i alone, where the memory time is read. There it
                // depends on the client: an even c asks channel 2 and an odd c channel 1, so
                // neighbouring clients want different answers from one reader.
                const std::uint16_t channel = static_cast<std::uint16_t>(1 + (i + c) % 2);
                std::uint16_t memTime = 0;
                const bool right =
                    i % 2 == 0 ? VersionMinor() == 234
                               : GetTagMemTime(1, channel, &memTime) == dsOK && memTime == 30;
                wrong += right ? 0 : 1;
            }
            // An exit status keeps 8 bits, so without the limit 256 wrong answers would arrive as
            // 0 and pass.
            return std::min(wrong, 99);
        }));
    }
    for (pid_t child : children) {
        EXPECT_EQ(WaitChild(child), 0);
    }
    // The trace is complete only when all clients are logged as gone. Stopping the emulator sooner
    // could cut off its last lines.
    ASSERT_TRUE(emulator->WaitForLines("calls; closed by the client", kClients));
    ASSERT_EQ(emulator->Stop(SIGTERM), 0);
    std::map<std::string, std::set<unsigned long>> sequences;
    std::size_t calls = 0;
    for (const std::string& line : emulator->Lines()) {
        const auto colon = line.find(':');
        const auto space = line.find(' ');
        // A trace line begins with its connection, a colon and the sequence number. The emulator's
        // own log lines, and lines with no colon or with a blank before it, are not calls and are
        // passed over.
        if (line.rfind("klx45r-sim:", 0) == 0 || colon == std::string::npos || space < colon) {
            continue;
        }
        ++calls;
        // stoul stops at the first character that is no digit. The set swallows a repeated number
        // while calls still counts it, so a request answered twice makes the two disagree.
        sequences[line.substr(0, colon)].insert(std::stoul(line.substr(colon + 1)));
    }
    // The start and the calls.
    EXPECT_EQ(calls, std::size_t{kClients} * (kCalls + 1));
    ASSERT_EQ(sequences.size(), std::size_t{kClients});
    for (const auto& [client, seen] : sequences) {
        // 10001 different numbers of which the smallest is 1 and the largest 10001 leave no gap.
        // With the total of 20 * 10001 = 200020 lines checked above, there is no room for a repeat
        // either.
        EXPECT_EQ(seen.size(), std::size_t{kCalls + 1}) << client;
        EXPECT_EQ(*seen.begin(), 1u) << client;
        EXPECT_EQ(*seen.rbegin(), unsigned{kCalls + 1}) << client;
    }
}

} // namespace
} // namespace klx45r_tests
