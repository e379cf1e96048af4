// The library and klx45r-sim through a real connection: shared and kept
// state, faults as their real causes, and an emulator that keeps serving
// through bad clients, dropped connections and load.
#include "EmulatorProcess.h"
#include "Klx45Dll.h"
#include "Klx45Test.h"
#include "Wire.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <poll.h>
#include <set>
#include <sstream>
#include <sys/socket.h>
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

int VersionMinor() {
    TReaderVersion version{};
    const DeviceStatus status = GetVersion(1, &version);
    return status == dsOK ? version.Bytes[5] * 100 + version.Bytes[6] : -status;
}

// Runs body in a process of its own (a client of its own); WaitChild gives
// body's result.
pid_t StartChild(const std::function<int()>& body) {
    const pid_t pid = fork();
    if (pid == 0) {
        _exit(body());
    }
    return pid;
}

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
    pollfd p{fd, POLLIN, 0};
    char byte = 0;
    return poll(&p, 1, 60000) == 1 && recv(fd, &byte, 1, 0) == 0;
}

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

std::vector<std::uint8_t> RequestBytes(std::uint8_t operation) {
    klx45r::wire::Frame frame;
    frame.sequence = 1;
    frame.operation = operation;
    frame.route = klx45r::wire::kHasAddress;
    frame.address = 1;
    return klx45r::wire::Encode(frame);
}

class EmulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(folder_.Path().empty());
        socket_ = folder_.Path() + "/sim.sock";
        klx45r::test::UseHostClock();
        klx45r::test::ResetToDefaults();
        klx45r::test::SetRecording(true);
        setenv("KLX45R_EMULATOR", socket_.c_str(), 1);
    }

    void TearDown() override {
        DllStop();
        unsetenv("KLX45R_EMULATOR");
        klx45r::test::SetRecording(false);
        klx45r::test::ResetToDefaults();
    }

    std::unique_ptr<EmulatorProcess> StartEmulator(const std::string& ini,
                                                   const std::vector<std::string>& more = {}) {
        std::vector<std::string> args = {"--config", folder_.Write("KLX45R.ini", ini), "--socket",
                                         socket_};
        args.insert(args.end(), more.begin(), more.end());
        auto emulator = std::make_unique<EmulatorProcess>(args);
        EXPECT_TRUE(emulator->Running());
        return emulator;
    }

    std::string LastCall() {
        const std::vector<std::string> log = klx45r::test::CallLog();
        return log.empty() ? std::string() : log.back();
    }

    TempFolder folder_;
    std::string socket_;
};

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
    const auto emulator = StartEmulator(
        std::string(kBus) + "ip = 10.1.2.3\n[reader2]\naddress = 2\nip = 10.1.2.4\nversion = 5.6\n",
        {"--trace"});
    ASSERT_EQ(SetReaderIp(0x0A010204), dsOK);
    ASSERT_EQ(DllStart(1), dsOK);
    EXPECT_EQ(VersionMinor(), 506);
    EXPECT_TRUE(emulator->WaitForLines("GetVersion 10.1.2.4"));
}

class StateRestartTest : public EmulatorTest, public ::testing::WithParamInterface<int> {};

// What a call changed is on disk before it is answered: even an emulator
// killed outright keeps it.
TEST_P(StateRestartTest, StateSurvivesARestart) {
    const std::vector<std::string> state = {"--state", folder_.Path() + "/state"};
    auto emulator = StartEmulator(kBus, state);
    ASSERT_EQ(DllStart(0), dsOK);
    ASSERT_EQ(SetTagMemTime(1, 1, 91), dsOK);
    const std::uint8_t name[KLX_NAME_BUFFER] = "Kept";
    ASSERT_EQ(SetWebName(1, name, 5), dsOK);
    const int status = emulator->Stop(GetParam());
    if (GetParam() == SIGTERM) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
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
    EmulatorProcess emulator(
        {"--config", folder_.Write("KLX45R.ini", kBus), "--socket", socket_, "--state", path});
    EXPECT_FALSE(emulator.Running());
    EXPECT_NE(emulator.LineWith(path).find("move it away"), std::string::npos);
    std::ifstream file(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), "half a state file\n");
}

TEST_F(EmulatorTest, LibraryFaultsActBeforeTheConnection) {
    const auto emulator = StartEmulator(kBus);
    klx45r::test::ResetFromIni("[fault1]\noperation = GetVersion\nstatus = 6\ncount = once\n");
    ASSERT_EQ(DllStart(0), dsOK);
    EXPECT_EQ(VersionMinor(), -dsDataError);
    EXPECT_EQ(VersionMinor(), 234);
}

struct FaultCase {
    const char* name;
    DeviceStatus status;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class EmulatorFaultTest : public EmulatorTest, public ::testing::WithParamInterface<FaultCase> {};

// A fault of the emulator's configuration arrives as its real cause: no
// answer, a damaged frame, an answer that does not fit; the connection
// carries on after it.
TEST_P(EmulatorFaultTest, FaultArrivesAsItsCause) {
    const auto emulator =
        StartEmulator("[bus]\ntimeout_ms = 2000\ntraffic_interval_s = 0\n"
                      "[fault1]\noperation = GetDeviceMode\ncount = once\nstatus = " +
                      std::to_string(GetParam().status) + "\n");
    ASSERT_EQ(DllStart(0), dsOK);
    std::uint16_t mode = 9;
    EXPECT_EQ(GetDeviceMode(1, &mode), GetParam().status);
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
    if (named[0] == '@') {
        named = folder_.Path() + "/" + named.substr(1);
    }
    folder_.Write("plain.txt", "not a socket\n");
    setenv("KLX45R_EMULATOR", named.c_str(), 1);
    EXPECT_EQ(DllStart(0), dsInterfaceError);
    EXPECT_NE(LastCall().find(GetParam().reason), std::string::npos) << LastCall();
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
    unsetenv("KLX45R_EMULATOR");
    klx45r::test::ResetFromIni("[bus]\nemulator = " + socket_ + "\n");
    ASSERT_EQ(DllStart(0), dsOK);
    EXPECT_EQ(VersionMinor(), 234);
}

TEST_F(EmulatorTest, ConfigurationNamingAnotherHostIsRefused) {
    unsetenv("KLX45R_EMULATOR");
    const auto messages = klx45r::test::ResetFromIni("[bus]\nemulator = 192.168.0.198:5020\n");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_NE(messages[0].find("bad value"), std::string::npos) << messages[0];
    // The bus in the process answers instead.
    ASSERT_EQ(DllStart(0), dsOK);
    EXPECT_EQ(VersionMinor(), 112);
}

TEST_F(EmulatorTest, LoopbackPortServesToo) {
    const auto emulator = StartEmulator(kBus, {"--tcp", "0"});
    const std::string line = emulator->LineWith("serving");
    const auto at = line.find("127.0.0.1:");
    ASSERT_NE(at, std::string::npos) << line;
    const std::string endpoint = line.substr(at);
    setenv("KLX45R_EMULATOR", endpoint.c_str(), 1);
    ASSERT_EQ(DllStart(0), dsOK);
    EXPECT_EQ(VersionMinor(), 234);
}

TEST_F(EmulatorTest, EmulatorKilledMidCallFailsTheCallAndAStartReconnects) {
    const std::string silentVersion =
        std::string(kBus) + "[fault1]\noperation = GetVersion\nstatus = 4\ncount = once\n";
    auto emulator = StartEmulator(silentVersion, {"--trace"});
    ASSERT_EQ(DllStart(0), dsOK);
    int during = 0;
    std::thread call([&during] { during = VersionMinor(); });
    const bool arrived = emulator->WaitForLines("GetVersion 1 [] -> 4 (no answer)");
    emulator->Stop(SIGKILL);
    call.join();
    ASSERT_TRUE(arrived);
    EXPECT_EQ(during, -dsInterfaceError);
    EXPECT_EQ(VersionMinor(), -dsInterfaceError);
    emulator = StartEmulator(kBus);
    ASSERT_EQ(DllStop(), dsOK);
    ASSERT_EQ(DllStart(0), dsOK);
    EXPECT_EQ(VersionMinor(), 234);
}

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
    EXPECT_EQ(VersionMinor(), 234);
    if (*GetParam().logged != '\0') {
        EXPECT_TRUE(ClosedByPeer(fd));
        EXPECT_TRUE(emulator->WaitForLines(GetParam().logged));
    }
    close(fd);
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
         bytes[4] = 0xFF;
         bytes[5] = 0xFF;
         bytes.resize(4096, 0);
         return bytes;
     },
     "closed: bytes that are no frame"},
    {"DamagedFrame",
     [] {
         std::vector<std::uint8_t> bytes = RequestBytes(2);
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
                return 100;
            }
            int wrong = 0;
            for (int i = 0; i < kCalls; ++i) {
                const std::uint16_t channel = static_cast<std::uint16_t>(1 + (i + c) % 2);
                std::uint16_t memTime = 0;
                const bool right =
                    i % 2 == 0 ? VersionMinor() == 234
                               : GetTagMemTime(1, channel, &memTime) == dsOK && memTime == 30;
                wrong += right ? 0 : 1;
            }
            return std::min(wrong, 99);
        }));
    }
    for (pid_t child : children) {
        EXPECT_EQ(WaitChild(child), 0);
    }
    ASSERT_TRUE(emulator->WaitForLines("calls; closed by the client", kClients));
    ASSERT_EQ(emulator->Stop(SIGTERM), 0);
    std::map<std::string, std::set<unsigned long>> sequences;
    std::size_t calls = 0;
    for (const std::string& line : emulator->Lines()) {
        const auto colon = line.find(':');
        const auto space = line.find(' ');
        if (line.rfind("klx45r-sim:", 0) == 0 || colon == std::string::npos || space < colon) {
            continue;
        }
        ++calls;
        sequences[line.substr(0, colon)].insert(std::stoul(line.substr(colon + 1)));
    }
    // The start and the calls.
    EXPECT_EQ(calls, std::size_t{kClients} * (kCalls + 1));
    ASSERT_EQ(sequences.size(), std::size_t{kClients});
    for (const auto& [client, seen] : sequences) {
        EXPECT_EQ(seen.size(), std::size_t{kCalls + 1}) << client;
        EXPECT_EQ(*seen.begin(), 1u) << client;
        EXPECT_EQ(*seen.rbegin(), unsigned{kCalls + 1}) << client;
    }
}

} // namespace
} // namespace klx45r_tests
