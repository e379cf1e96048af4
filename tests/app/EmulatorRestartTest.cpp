// The program against a klx45r-sim of the test's own: the reader lives in
// the emulator, so what the program set outlives the program and is what
// any other client sees.
#include "EmulatorProcess.h"
#include "MainWindowFixture.h"

#include <csignal>
#include <cstdlib>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A version the library's own bus does not have: the read-out shows that
// the emulator answered. A long time-out, so that no answer is late on a
// loaded machine.
const char* const kBus = "[bus]\ntimeout_ms = 20000\ntraffic_interval_s = 0\n"
                         "[reader1]\naddress = 1\nversion = 2.34\n";

// Reader 1's tag memory time of channel 1 (tenths) as a process of its own,
// with a connection of its own, reads it; 255 when the call fails.
int TagMemTimeSeenByAnotherClient() {
    const pid_t pid = fork();
    if (pid == 0) {
        std::uint16_t memTime = 0;
        const bool read = DllStart(0) == dsOK && GetTagMemTime(1, 1, &memTime) == dsOK;
        _exit(read && memTime < 255 ? memTime : 255);
    }
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

class EmulatorRestartTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        ASSERT_FALSE(folder.Path().empty());
        const std::string socket = folder.Path() + "/sim.sock";
        emulator = std::make_unique<klx45r_tests::EmulatorProcess>(std::vector<std::string>{
            "--config", folder.Write("KLX45R.ini", kBus), "--socket", socket});
        ASSERT_TRUE(emulator->Running());
        setenv("KLX45R_EMULATOR", socket.c_str(), 1);
    }

    void TearDown() override {
        MainWindowFixture::TearDown();
        unsetenv("KLX45R_EMULATOR");
    }

    // Stops the emulator and starts another on the same socket whose reader
    // has another version.
    void RestartEmulator() {
        emulator->Stop(SIGKILL);
        emulator = std::make_unique<klx45r_tests::EmulatorProcess>(std::vector<std::string>{
            "--config",
            folder.Write("restarted.ini", "[bus]\ntimeout_ms = 20000\ntraffic_interval_s = 0\n"
                                          "[reader1]\naddress = 1\nversion = 3.45\n"),
            "--socket", folder.Path() + "/sim.sock"});
        ASSERT_TRUE(emulator->Running());
    }

    klx45r_tests::TempFolder folder;
    std::unique_ptr<klx45r_tests::EmulatorProcess> emulator; // stopped before its folder goes
};

TEST_F(EmulatorRestartTest, TagMemoryTimeSetByTheProgramOutlivesItAndIsSharedWithOtherClients) {
    Start();
    ASSERT_EQ(Label("lblReaderVersion"), QStringLiteral("2.34"));
    ASSERT_EQ(Label("lblChMemTime1"), QStringLiteral("3"));
    Find<TEdit>("edtMemTimeMon1")->SetText(QStringLiteral("7"));
    Run("actActivate");
    EXPECT_EQ(Label("lblChMemTime1"), QStringLiteral("7"));

    // Closed as the program closes; its library then forgets everything, as
    // in a new process, so only the emulator can hold the value.
    frmMain->close();
    DestroyProgramWindows();
    LcFinalize();
    ForgetProgramState();
    EXPECT_EQ(TagMemTimeSeenByAnotherClient(), 70);

    Start();
    EXPECT_EQ(Label("lblReaderVersion"), QStringLiteral("2.34"));
    EXPECT_EQ(Label("lblChMemTime1"), QStringLiteral("7"));
    EXPECT_EQ(Find<TUpDown>("udMemTimeMon1")->Position(), 7);
}

// The library connects again by itself: a read after the emulator was
// restarted reaches the new one without restarting the program.
TEST_F(EmulatorRestartTest, ReadAfterTheEmulatorRestartsReachesTheNewOne) {
    Start();
    ASSERT_EQ(Label("lblReaderVersion"), QStringLiteral("2.34"));
    RestartEmulator();
    Run("actReadReader");
    EXPECT_EQ(Panel(2), QStringLiteral("Status: OK"));
    EXPECT_EQ(Label("lblReaderVersion"), QStringLiteral("3.45"));
}

} // namespace
