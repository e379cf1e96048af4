// The fleet inventory through klx45r: what the commands record, the fleet
// commands and check, on SQLite and on a PostgreSQL server of the tests' own.
#include "CliFixture.h"
#include "PostgresServer.h"

#include <QFile>
#include <QJsonArray>

#include <array>

namespace cli_tests {
namespace {

// Parameter of the FleetCli suite. One later test also passes PostgreSQL to NewDatabase directly.
enum class Engine { SQLite, PostgreSQL };

// The result becomes the end of each test's name, so it has to be unique among the engines and
// hold only letters and digits.
std::string EngineName(const testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

// The inventory the test's runs name with --db: a file of the test's folder,
// or a new database on the shared server.
std::string NewDatabase(Engine engine, const std::string& file) {
    // The path goes back as it came and no file is made here; the first command that records has
    // to create it.
    if (engine == Engine::SQLite)
        return file;
    // The function returns a string, so it can use EXPECT but not ASSERT, which needs a void
    // function. A server that is not running therefore fails the test, yet the code goes on and
    // still returns a URL.
    klx_tests::PostgresServer& server = klx_tests::PostgresServer::Shared();
    EXPECT_TRUE(server.Running()) << server.Error().toStdString();
    // Counts across the whole run, so every call gets a database of its own: cli_fleet_1, then
    // cli_fleet_2. Tests share the server but no tables.
    static int count = 0;
    const QString name = QStringLiteral("cli_fleet_%1").arg(++count);
    EXPECT_TRUE(server.CreateDatabase(name)) << server.Error().toStdString();
    return server.Url(name).toStdString();
}

// A file that cannot be opened reads as empty text, the same as an empty file. Callers notice it
// only when the text they look for is missing.
std::string ReadFile(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
}

// The ASSERT leaves only this helper. The calling test is marked as failed but runs on with the
// file as it was. The QFile closes on return, so the next command sees the whole text.
void WriteFile(const std::string& path, const std::string& text) {
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.data(), static_cast<qint64>(text.size()));
}

// The file with each "tag_memory_s = from" line set to `to`.
void SetTagMemory(const std::string& path, const std::string& from, const std::string& to) {
    // The newline in the pattern keeps "3" from matching "30" or "3.5". The search resumes at the
    // start of the text just put in, so `to` has to differ from `from` or the loop would find the
    // same line for ever. A file without such a line is written back unchanged and nothing fails
    // here.
    std::string text = ReadFile(path);
    const std::string old = "tag_memory_s = " + from + "\n";
    for (std::size_t at = text.find(old); at != std::string::npos; at = text.find(old, at))
        text.replace(at, old.size(), "tag_memory_s = " + to + "\n");
    WriteFile(path, text);
}

// Runs its tests once per engine, each with an inventory of its own in db_. Test bodies go through
// On, so they hold nothing that depends on the engine.
class FleetCli : public CliTest, public ::testing::WithParamInterface<Engine> {
protected:
    // This override replaces the fixture's SetUp, which therefore has to be called by hand. db_ is
    // set here, before a test body can call On.
    void SetUp() override {
        CliTest::SetUp();
        db_ = NewDatabase(GetParam(), Path("inventory.sqlite"));
    }
    // Adds the inventory to a command line and takes a copy of the arguments to do so. It passes
    // no standard input; a command that needs some calls Run with db_ itself.
    RunResult On(std::vector<std::string> args) {
        args.insert(args.end(), {"--db", db_});
        return Run(args);
    }
    // The serial of each address from a read, as fleet list names them.
    std::string SerialOf(const char* address) {
        // The address is also the name of the file, so the test must have run read with -o
        // Path(address) before. The newline in the pattern finds the key only at the start of a
        // line. It is 10 characters long, which is the offset added below, and a serial is 20:
        // seven pairs of digits with six spaces between. Without the key the result is empty.
        const std::string text = ReadFile(Path(address));
        const std::size_t at = text.find("\nserial = ");
        return at == std::string::npos ? std::string() : text.substr(at + 10, 20);
    }
    // A failed show is reported here with its message, but the caller still gets whatever the
    // output parses to and its own checks run as well.
    QJsonObject Show(const std::string& serial) {
        const RunResult r = On({"fleet", "show", serial, "--json"});
        EXPECT_EQ(r.status, 0) << r.err;
        return r.Json();
    }
    // An event without a kind compares as an empty string, so it is passed over and does not stop
    // the count.
    static int Count(const QJsonArray& events, const char* kind) {
        return static_cast<int>(std::count_if(events.begin(), events.end(), [&](const auto& e) {
            return e.toObject().value(QStringLiteral("kind")).toString() == QLatin1String(kind);
        }));
    }

    std::string db_;
};

// One long story in which each step needs the inventory and the readers as the last step left
// them: read, label, apply, a change that is not recorded, check, and the way back. Steps cannot
// be reordered or dropped without changing the version numbers and counts expected further down.
TEST_P(FleetCli, ReadLabelApplyDriftAndRestore) {
    for (const char* a : {"3", "5", "7"}) {
        const RunResult r = On({"read", "--rs485", a, "-o", Path(a)});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    // In the order of the addresses, so serials[1] is reader 5, the one that drifts below.
    const std::array<std::string, 3> serials{SerialOf("3"), SerialOf("5"), SerialOf("7")};
    RunResult list = On({"fleet", "list", "--json"});
    ASSERT_EQ(list.status, 0) << list.err;
    ASSERT_EQ(list.Json().value(QStringLiteral("readers")).toArray().size(), 3) << list.out;

    // Labels are data, whatever they hold.
    const std::string gate = "Gate \"B\"'); DROP TABLE fleet_readers; --";
    // Together the labels hold both kinds of quotes, a backslash, a semicolon and letters outside
    // ASCII. If a label were pasted into the SQL text, it would end the string early or come back
    // altered; the checks below want the same bytes back.
    const std::string note = "Вход 北門 ' \" \\";
    ASSERT_EQ(On({"fleet", "label", serials[0], "--site", "O'Hare", "--gate", gate, "--note", note})
                  .status,
              0);
    const QJsonObject shown = Show(serials[0]);
    EXPECT_EQ(shown.value(QStringLiteral("site")).toString(), QStringLiteral("O'Hare"));
    EXPECT_EQ(shown.value(QStringLiteral("gate")).toString().toStdString(), gate);
    EXPECT_EQ(shown.value(QStringLiteral("note")).toString().toStdString(), note);
    // The text forms are checked too: quotes and non-ASCII letters are printed as they are, since
    // only control characters are escaped.
    list = On({"fleet", "list"});
    EXPECT_NE(list.out.find(gate), std::string::npos) << list.out;
    const RunResult text = On({"fleet", "show", serials[0]});
    EXPECT_NE(text.out.find(note), std::string::npos) << text.out;

    // The settings of reader 3, with a new tag memory, go to all three readers in one apply. Every
    // reader must get its own record, not just the first.
    SetTagMemory(Path("3"), "3", "4.5");
    ASSERT_EQ(On({"apply", Path("3"), "--rs485", "3,5,7"}).status, 0);
    for (const std::string& s : serials) {
        const QJsonObject h = Show(s);
        // One version from the read and a second from the apply, with a single apply event beside
        // them.
        EXPECT_EQ(h.value(QStringLiteral("versions")).toArray().size(), 2) << s;
        EXPECT_EQ(Count(h.value(QStringLiteral("events")).toArray(), "apply"), 1) << s;
    }

    // Reader 5 changed behind the inventory's back.
    WriteFile(Path("six"), ReadFile(Path("3")));
    // The text starts from what the apply above put on reader 5, so the tag memory is all that
    // changes. With --no-record the inventory still holds 4.5 while the reader has 6.
    SetTagMemory(Path("six"), "4.5", "6");
    ASSERT_EQ(On({"apply", Path("six"), "--rs485", "5", "--no-record"}).status, 0);
    // Status 1 means that a difference was found, as with diff, and is no failure. The recorded
    // value stands first, the reader's second: 4.5, then 6. Readers 3 and 7 were left alone, and
    // reader 3 is checked to be unchanged.
    RunResult check = On({"check", "--rs485", "3,5,7"});
    EXPECT_EQ(check.status, 1) << check.err;
    EXPECT_NE(check.out.find("reader 5 (" + serials[1] + "): drifted"), std::string::npos)
        << check.out;
    EXPECT_NE(check.out.find("channel1.tag_memory_s  4.5     6"), std::string::npos) << check.out;
    EXPECT_NE(check.out.find("reader 3 (" + serials[0] + "): unchanged"), std::string::npos);
    // Two numbers after a serial compare versions of one reader. Only tag_memory_s lines were
    // edited between versions 1 and 2, one for each channel, hence two differences.
    const RunResult versions = On({"fleet", "diff", serials[0], "1", "2", "--json"});
    EXPECT_EQ(versions.status, 1) << versions.err;
    EXPECT_EQ(versions.Json().value(QStringLiteral("differences")).toArray().size(), 2)
        << versions.out;
    // Two serials compare two readers. The recorded apply gave both 4.5, so this line can only
    // appear if check stored the 6 it found on reader 5.
    const RunResult readers = On({"fleet", "diff", serials[0], serials[1]});
    EXPECT_EQ(readers.status, 1) << readers.err;
    EXPECT_NE(readers.out.find("channel1.tag_memory_s  4.5"), std::string::npos) << readers.out;
    // With a serial alone no second side is named, and the drifted setting is still reported.
    const RunResult diff = On({"fleet", "diff", serials[1]});
    EXPECT_EQ(diff.status, 1);
    EXPECT_NE(diff.out.find("channel1.tag_memory_s"), std::string::npos) << diff.out;
    list = On({"fleet", "list", "--json"});
    // The list carries the drift found by the check above; only reader 5 may have it.
    int drifted = 0;
    for (const auto& r : list.Json().value(QStringLiteral("readers")).toArray())
        drifted += r.toObject().value(QStringLiteral("drift")).toBool() ? 1 : 0;
    EXPECT_EQ(drifted, 1) << list.out;

    // The earlier version back on the reader: nothing drifted.
    ASSERT_EQ(On({"fleet", "export", serials[1], "--version", "2", "-o", Path("v2")}).status, 0);
    // Version 2 of reader 5 is the state after the recorded apply, with 4.5. This apply is
    // recorded, so the inventory and the reader agree again and check exits 0.
    ASSERT_EQ(On({"apply", Path("v2"), "--rs485", "5"}).status, 0);
    check = On({"check", "--rs485", "3,5,7", "--json"});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    EXPECT_EQ(check.Json().value(QStringLiteral("drifted")).toInt(), 0);

    // Reader 5 is among the three only because it was restored; with 6 still on it the search
    // would give two.
    const RunResult found = On({"fleet", "find", "channel1.tag_memory_s=4.5", "--json"});
    EXPECT_EQ(found.Json().value(QStringLiteral("readers")).toArray().size(), 3) << found.out;
}

// Every command here is a run of its own and has to find out which reader it wrote to, so the
// records meet under one serial even though the address changes at the end.
TEST_P(FleetCli, WritesWithoutAReadAreRecordedUnderTheSerialTheyRead) {
    const RunResult read = On({"read", "--rs485", "5", "-o", Path("5")});
    ASSERT_EQ(read.status, 0) << read.err;
    ASSERT_EQ(On({"clock", "set", "2026-12-15T09:30:00", "--rs485", "5"}).status, 0);
    // Called through Run because the password comes from standard input, which On cannot give.
    ASSERT_EQ(Run({"password", "set", "--rs485", "5", "--db", db_}, "s3cret-pw\n").status, 0);
    ASSERT_EQ(On({"password", "clear", "--rs485", "5"}).status, 0);
    ASSERT_EQ(On({"reset", "--yes", "--rs485", "5"}).status, 0);
    // Has to come last: after it the reader no longer answers at 5.
    ASSERT_EQ(On({"address", "9", "--rs485", "5"}).status, 0);
    // The serial comes from the file of the first read. The reader has moved by now, but the
    // inventory goes by serial, not by address.
    const RunResult shown = On({"fleet", "show", SerialOf("5")});
    ASSERT_EQ(shown.status, 0) << shown.err;
    for (const char* kind :
         {"clock_set", "web_password_set", "web_password_cleared", "factory_reset"})
        EXPECT_NE(shown.out.find(kind), std::string::npos) << kind << "\n" << shown.out;
    EXPECT_NE(shown.out.find("address = 9"), std::string::npos) << shown.out;
    // The event says that a password was set, not which. Looking for the first part alone also
    // catches a password that is cut short.
    EXPECT_EQ(shown.out.find("s3cret"), std::string::npos);
    // One for each of the six commands that talk to the reader: read, clock set, password set,
    // password clear, reset and address. The fleet show adds none, as it works from the inventory
    // alone.
    EXPECT_EQ(CallsOf("ReadSerial").size(), 6u);
}

INSTANTIATE_TEST_SUITE_P(Engines, FleetCli, ::testing::Values(Engine::SQLite, Engine::PostgreSQL),
                         EngineName);

TEST_F(CliTest, ScanAndNoRecordLeaveTheInventoryEmpty) {
    const std::string db = Path("fleet.sqlite");
    ASSERT_EQ(Run({"scan", "--to", "8"}).status, 0);
    ASSERT_EQ(Run({"read", "--rs485", "3", "-o", Path("r"), "--no-record"}).status, 0);
    const RunResult list = Run({"fleet", "list", "--json", "--db", db});
    EXPECT_EQ(list.Json().value(QStringLiteral("readers")).toArray().size(), 0) << list.out;
}

// An inventory that cannot take the record: the operation's result stands.
struct Unrecordable {
    const char* name;
    // The word FILE stands for a path in the test's folder, which does not exist yet when the
    // parameters are built.
    std::vector<std::string> args;
    const char* file; // written by the command; empty: none
};

class NotRecorded : public CliTest, public ::testing::WithParamInterface<Unrecordable> {};

TEST_P(NotRecorded, KeepsTheResultSaysSoAndExits7) {
    // A folder below a regular file cannot be made, whoever runs the test.
    WriteFile(Path("plain"), "not a folder");
    // The parameter is const and shared, so the path is put into a copy.
    std::vector<std::string> args = GetParam().args;
    for (std::string& a : args)
        if (a == "FILE")
            a = Path("out.ini");
    args.insert(args.end(), {"--db", Path("plain") + "/fleet.sqlite"});
    const RunResult r = Run(args);
    // Status 7 is kept apart from 3, the status of a file that cannot be written: the work on the
    // reader is done and only the record is missing, so a script need not repeat the command.
    EXPECT_EQ(r.status, 7) << r.err;
    EXPECT_NE(r.err.find("not recorded"), std::string::npos) << r.err;
    // The file was asked for on its own account and has to be there with its settings, record or
    // not.
    if (*GetParam().file != '\0') {
        EXPECT_NE(ReadFile(Path("out.ini")).find("[channel1]"), std::string::npos);
    }
}

// ReadJson repeats Read with --json, as the words "not recorded" have to be on standard error in
// that case too.
INSTANTIATE_TEST_SUITE_P(
    Commands, NotRecorded,
    ::testing::Values(Unrecordable{"Read", {"read", "--rs485", "3", "-o", "FILE"}, "out.ini"},
                      Unrecordable{"ClockSync", {"clock", "sync", "--rs485", "3"}, ""},
                      Unrecordable{"Reset", {"reset", "--yes", "--rs485", "3"}, ""},
                      Unrecordable{
                          "ReadJson", {"read", "--rs485", "3", "-o", "FILE", "--json"}, "out.ini"}),
    [](const testing::TestParamInfo<Unrecordable>& info) { return std::string(info.param.name); });

// The server is lost between making the database and recording in it. The database and the file
// for the apply must therefore be ready before the stop, and the reader must be changed all the
// same.
TEST_F(CliTest, AStoppedServerKeepsTheApplyAndExits7) {
    klx_tests::PostgresServer& server = klx_tests::PostgresServer::Shared();
    // The file name is ignored for PostgreSQL, so an empty one will do.
    const std::string db = NewDatabase(Engine::PostgreSQL, {});
    ASSERT_EQ(Run({"read", "--rs485", "3", "-o", Path("r3")}).status, 0);
    SetTagMemory(Path("r3"), "3", "4.5");
    ASSERT_TRUE(server.Stop()) << server.Error().toStdString();
    const RunResult r = Run({"apply", Path("r3"), "--rs485", "3", "--db", db});
    // Started again before any result is looked at, because other tests use the same server and a
    // failed ASSERT would leave this one early.
    ASSERT_TRUE(server.Start()) << server.Error().toStdString();
    EXPECT_EQ(r.status, 7) << r.err;
    EXPECT_NE(r.out.find("reader 3: changed"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("not recorded"), std::string::npos) << r.err;
    // Asks the reader itself: no difference from the edited file means that the 4.5 did arrive.
    EXPECT_EQ(Run({"diff", Path("r3"), "--rs485", "3"}).status, 0);
}

TEST_F(CliTest, FleetCommandsEscapeControlCharactersFromTheDatabase) {
    const std::string db = Path("fleet.sqlite");
    ASSERT_EQ(Run({"read", "--rs485", "3", "-o", Path("r3"), "--db", db}).status, 0);
    const std::string text = ReadFile(Path("r3"));
    const std::size_t at = text.find("\nserial = ");
    ASSERT_NE(at, std::string::npos);
    const std::string own = text.substr(at + 10, 20);
    // The label is an escape character with "[2J", which clears a terminal's screen. It is
    // accepted as data; the escaping is the job of the commands that print it.
    ASSERT_EQ(Run({"fleet", "label", own, "--site", "a\033[2Jb", "--db", db}).status, 0);
    // Both text forms are tried, and show alone needs the serial. The escape character has to come
    // out as the four visible characters \x1B, with the rest of the label unchanged.
    for (const char* command : {"list", "show"}) {
        std::vector<std::string> args{"fleet", command};
        if (std::string(command) == "show")
            args.push_back(own);
        args.insert(args.end(), {"--db", db});
        const RunResult r = Run(args);
        EXPECT_EQ(r.out.find('\033'), std::string::npos) << command;
        EXPECT_NE(r.out.find("a\\x1B[2Jb"), std::string::npos) << command << r.out;
    }
}

// Status 2 is for a command line that is wrong in itself, such as a label with nothing to set or a
// version that is no number. Status 3 is for a sound one that names nothing in the inventory or a
// destination that cannot be written. Where both apply, as with an unknown serial and version x,
// the command line is judged first.
TEST_F(CliTest, FleetCommandsRefuseWhatNamesNoReader) {
    const std::string db = Path("fleet.sqlite");
    ASSERT_EQ(Run({"read", "--rs485", "3", "-o", Path("r3"), "--db", db}).status, 0);
    struct Case {
        std::vector<std::string> args;
        int status;
    };
    for (const Case& c : std::vector<Case>{
             {{"fleet", "show", "00 00 00 00 00 00 00"}, 3},
             {{"fleet", "show", "nonsense"}, 3},
             {{"fleet", "label", "00 00 00 00 00 00 00"}, 2},
             {{"fleet", "diff", "00 00 00 00 00 00 00", "1", "x"}, 2},
             {{"fleet", "export", "00 00 00 00 00 00 00", "--version", "x", "-o", "f"}, 2},
             {{"fleet", "find", "nokey=1"}, 3},
             {{"fleet"}, 2},
             {{"fleet", "export", "7F9BEC36010201", "-o", dir_.path().toStdString()}, 3},
         }) {
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"--db", db});
        const RunResult r = Run(args);
        // args[1] exists even for the bare fleet command, since --db has just been added.
        EXPECT_EQ(r.status, c.status) << args[1] << " " << r.err;
        EXPECT_FALSE(r.err.empty());
    }
}

TEST_F(CliTest, ADbThatNamesNoInventoryIsABadCommandLineBeforeAnyCall) {
    // The test makes no file f, yet apply gives 2 and not the 3 of a missing file: --db is judged
    // before the file is opened. A URL that carries a password is refused, and the message must
    // not repeat it.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"read", "--rs485", "3", "-o", "f", "--db", ""},
             {"apply", "f", "--rs485", "3", "--db", "postgresql://u:secret@h/db"},
             {"check", "--rs485", "3", "--db", "mysql://h/db"},
             {"fleet", "list", "--db", " "},
         }) {
        const RunResult r = Run(args);
        EXPECT_EQ(r.status, 2) << args.back() << r.err;
        EXPECT_NE(r.err.find("--db"), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("secret"), std::string::npos) << r.err;
    }
    EXPECT_TRUE(CallsOf("").empty());
}

// Reader 9 does not answer. Check still goes on to reader 5, and the status of the failure becomes
// that of the whole run.
TEST_F(CliTest, CheckGivesTheNoAnswerStatusAndRecordsTheReadersThatAnswered) {
    const std::string db = Path("fleet.sqlite");
    const RunResult r = Run({"check", "--rs485", "3,9,5", "--json", "--db", db});
    EXPECT_EQ(r.status, 4) << r.out;
    const QJsonArray readers = r.Json().value(QStringLiteral("readers")).toArray();
    ASSERT_EQ(readers.size(), 3) << r.out;
    // The inventory starts empty, so there is nothing to compare with and the reader counts as
    // new, not as unchanged.
    EXPECT_EQ(readers[0].toObject().value(QStringLiteral("result")).toString(),
              QStringLiteral("new"));
    EXPECT_EQ(readers[1].toObject().value(QStringLiteral("result")).toString(),
              QStringLiteral("failed"));
    EXPECT_EQ(readers[1].toObject().value(QStringLiteral("exit_status")).toInt(), 4);
    const RunResult list = Run({"fleet", "list", "--json", "--db", db});
    // Readers 3 and 5; the silent one leaves no entry.
    EXPECT_EQ(list.Json().value(QStringLiteral("readers")).toArray().size(), 2) << list.out;
}

TEST_F(CliTest, AnApplyWhoseReadMissedTheSerialReadsItForItsEvent) {
    const std::string db = Path("fleet.sqlite");
    // Not recorded, so that the one reader listed at the end can only come from the apply.
    ASSERT_EQ(Run({"read", "--rs485", "3", "-o", Path("r3"), "--no-record"}).status, 0);
    SetTagMemory(Path("r3"), "3", "4.5");
    // The first ReadSerial fails, and that is the one in the apply's own read of the settings. The
    // serial must then be asked for once more, as an event without a serial has no reader to
    // belong to.
    ASSERT_TRUE(klx45r::test::InjectFault("ReadSerial", dsInvalidCommand, 1));
    const RunResult r = Run({"apply", Path("r3"), "--rs485", "3", "--db", db});
    EXPECT_EQ(r.status, 0) << r.err;
    const RunResult list = Run({"fleet", "list", "--json", "--db", db});
    const QJsonArray readers = list.Json().value(QStringLiteral("readers")).toArray();
    ASSERT_EQ(readers.size(), 1) << list.out << r.err;
    // The serial is taken from the list, not from the file, so the event is looked up under the
    // entry the apply made.
    const RunResult shown =
        Run({"fleet", "show",
             readers[0].toObject().value(QStringLiteral("serial")).toString().toStdString(), "--db",
             db, "--json"});
    const QJsonArray events = shown.Json().value(QStringLiteral("events")).toArray();
    ASSERT_EQ(events.size(), 1) << shown.out;
    EXPECT_EQ(events[0].toObject().value(QStringLiteral("kind")).toString(),
              QStringLiteral("apply"));
}

TEST_F(CliTest, AFleetListThatCannotBeWrittenExits3) {
    const std::string db = Path("fleet.sqlite");
    ASSERT_EQ(Run({"read", "--rs485", "3", "-o", Path("r3"), "--db", db}).status, 0);
    // The command changes nothing, but a list cut short must not pass for a complete one.
    const RunResult r = RunIntoFull({"fleet", "list", "--db", db}, 10);
    EXPECT_EQ(r.status, 3);
    EXPECT_NE(r.err.find("cannot write standard output"), std::string::npos) << r.err;
}

} // namespace
} // namespace cli_tests
