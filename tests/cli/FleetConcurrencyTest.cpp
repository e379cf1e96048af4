// Two klx45r processes applying at once against the emulator, recording in
// one inventory: on SQLite and on PostgreSQL no record is lost.
#include "EmulatorProcess.h"
#include "PostgresServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// POSIX leaves this declaration to the program. It is handed to the children, so a variable set
// with setenv before a spawn reaches them.
extern char** environ;

namespace cli_tests {
namespace {

using klx45r_tests::EmulatorProcess;
using klx45r_tests::TempFolder;

// The two apply commands below split these as 1-4 and 5-8, so a change here needs new ranges
// there.
constexpr int kReaders = 8;
constexpr int kRounds = 3;

std::string Bus() {
    std::string bus = "[bus]\ntimeout_ms = 2000\ntraffic_interval_s = 0\n";
    for (int a = 1; a <= kReaders; ++a)
        bus += "[reader" + std::to_string(a) + "]\naddress = " + std::to_string(a) + "\n";
    return bus;
}

// klx45r with the arguments, standard output into `out`; the pid.
pid_t Spawn(const std::vector<std::string>& args, const std::string& out) {
    // The vector borrows the strings' own buffers, so args must outlive the spawn. The casts only
    // satisfy the signature, as posix_spawn does not write to the arguments.
    std::vector<char*> argv{const_cast<char*>(KLX45R_PATH)};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    // The files are opened in the child and emptied first, so a path can be used again for a later
    // run. Errors go to a file of their own, which keeps JSON output parseable.
    posix_spawn_file_actions_addopen(&files, STDOUT_FILENO, out.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&files, STDERR_FILENO, (out + ".err").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    // posix_spawn returns an error number and does not promise a usable pid on failure, so -1 is
    // set here for the callers to test.
    if (posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&files);
    return pid;
}

// Also reaps the child, so it is called once per pid. A child killed by a signal gives -1 and
// cannot pass for an exit status of 0.
int Wait(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

// A file that cannot be opened gives an empty string.
std::string Slurp(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// Whole runs: the exit status and what it printed.
int RunKlx(const std::vector<std::string>& args, const std::string& out) {
    const pid_t pid = Spawn(args, out);
    return pid < 0 ? -1 : Wait(pid);
}

enum class Engine { SQLite, PostgreSQL };

class FleetConcurrency : public ::testing::TestWithParam<Engine> {};

TEST_P(FleetConcurrency, TwoAppliesAtOnceLoseNoRecord) {
    TempFolder folder;
    const std::string socket = folder.Path() + "/sim.sock";
    EmulatorProcess emulator({"--config", folder.Write("bus.ini", Bus()), "--socket", socket});
    ASSERT_TRUE(emulator.Running());
    // Must come before the first spawn, since a child gets a copy of the environment as it is at
    // that moment.
    setenv("KLX45R_EMULATOR", socket.c_str(), 1);
    // Holds a file path or a server URL; the same --db option takes either.
    std::string db = folder.Path() + "/fleet.sqlite";
    if (GetParam() == Engine::PostgreSQL) {
        klx_tests::PostgresServer& server = klx_tests::PostgresServer::Shared();
        ASSERT_TRUE(server.Running()) << server.Error().toStdString();
        ASSERT_TRUE(server.CreateDatabase(QStringLiteral("cli_concurrent")));
        db = server.Url(QStringLiteral("cli_concurrent")).toStdString();
    }
    const std::string file = folder.Path() + "/r1.ini";
    // Kept out of the inventory with --no-record; a version stored by this read would upset reader
    // 1's count at the end.
    ASSERT_EQ(RunKlx({"read", "--rs485", "1", "-o", file, "--no-record"}, file + ".out"), 0);
    std::string text = Slurp(file);
    std::vector<std::string> files;
    for (const char* memory : {"4.5", "6"}) {
        std::string changed = text;
        // The 17 is the length of "tag_memory_s = 3\n" with its line end. The search resumes at
        // the replaced text, which ends only because neither 4.5 nor 6 matches again; a value of 3
        // here would loop for ever.
        for (std::size_t at = changed.find("tag_memory_s = 3\n"); at != std::string::npos;
             at = changed.find("tag_memory_s = 3\n", at))
            changed.replace(at, 17, std::string("tag_memory_s = ") + memory + "\n");
        files.push_back(folder.Write(std::string("m") + memory + ".ini", changed));
    }
    for (int round = 0; round < kRounds; ++round) {
        // The rounds use 4.5, 6 and 4.5, so each one changes what the round before left in the
        // readers.
        const std::string& f = files[static_cast<std::size_t>(round % 2)];
        // Both are started before either is waited for, so that they can overlap. Their readers
        // are disjoint, which leaves the inventory as the place where one could lose the other's
        // record.
        const pid_t a = Spawn({"apply", f, "--rs485", "1-4", "--db", db}, folder.Path() + "/a");
        const pid_t b = Spawn({"apply", f, "--rs485", "5-8", "--db", db}, folder.Path() + "/b");
        ASSERT_GT(a, 0);
        ASSERT_GT(b, 0);
        EXPECT_EQ(Wait(a), 0) << Slurp(folder.Path() + "/a") << Slurp(folder.Path() + "/a.err");
        EXPECT_EQ(Wait(b), 0) << Slurp(folder.Path() + "/b") << Slurp(folder.Path() + "/b.err");
    }
    const std::string list = folder.Path() + "/list";
    ASSERT_EQ(RunKlx({"fleet", "list", "--json", "--db", db}, list), 0);
    const QJsonArray readers = QJsonDocument::fromJson(QByteArray::fromStdString(Slurp(list)))
                                   .object()
                                   .value(QStringLiteral("readers"))
                                   .toArray();
    ASSERT_EQ(readers.size(), kReaders) << Slurp(list);
    for (const auto& r : readers) {
        const std::string serial =
            r.toObject().value(QStringLiteral("serial")).toString().toStdString();
        const std::string show = folder.Path() + "/show";
        ASSERT_EQ(RunKlx({"fleet", "show", serial, "--json", "--db", db}, show), 0);
        const QJsonObject h =
            QJsonDocument::fromJson(QByteArray::fromStdString(Slurp(show))).object();
        // The first read, then one version per round's read-back.
        EXPECT_EQ(h.value(QStringLiteral("versions")).toArray().size(), kRounds + 1) << serial;
        // With three rounds a reader has four versions but three events: the first read adds a
        // version and no event.
        EXPECT_EQ(h.value(QStringLiteral("events")).toArray().size(), kRounds) << serial;
    }
    unsetenv("KLX45R_EMULATOR");
}

INSTANTIATE_TEST_SUITE_P(Engines, FleetConcurrency,
                         ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         [](const testing::TestParamInfo<Engine>& info) {
                             return std::string(info.param == Engine::SQLite ? "SQLite"
                                                                             : "PostgreSQL");
                         });

} // namespace
} // namespace cli_tests
