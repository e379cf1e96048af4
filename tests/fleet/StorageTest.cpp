// How the inventory keeps its data: what it refuses to touch, writers at the
// same moment, a writer cut short, a server that goes away.
#include "FleetFixture.h"

#include "PostgresServer.h"
#include "Schema.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThread>

#include <csignal>
#include <memory>
#include <sys/wait.h>
#include <unistd.h>

namespace fleet_tests {
namespace {

using namespace fleet;

const Serial kGate{{0x10, 0x20, 0x30, 0x40, 0x01, 0x01, 0x02}};
const Serial kYard{{0x10, 0x20, 0x30, 0x41, 0x01, 0x01, 0x02}};

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using StorageTest = FleetTest;

TEST_P(StorageTest, AnInventoryOfANewerVersionIsRefusedAndLeftAsItIs) {
    {
        // The inventory is closed at the end of this block, before the raw row is added and the
        // file's bytes are taken.
        auto inv = Open();
        ASSERT_TRUE(inv);
        ASSERT_TRUE(inv->RecordConfiguration(Config(kGate), "read").Ok());
    }
    // The added row claims a schema one version ahead of what this program knows.
    RawSql(QStringLiteral("INSERT INTO fleet_schema (version, applied_at, applied_by) VALUES "
                          "(%1, '2030-01-01T00:00:00.000Z', 'klx45r-setup 9')")
               .arg(kSchemaVersion + 1));
    // Only SQLite keeps the database in one file that can be compared byte by byte. For PostgreSQL
    // the counts at the end of the test have to show that nothing changed.
    const QByteArray before =
        GetParam() == Engine::SQLite ? FileBytes(location.path) : QByteArray();

    const Result<std::unique_ptr<Inventory>> r = Inventory::Open(location);
    ASSERT_FALSE(r.Ok());
    EXPECT_TRUE(r.error.contains(QStringLiteral("newer version"))) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(location.Display())) << r.error.toStdString();
    if (GetParam() == Engine::SQLite) {
        EXPECT_EQ(FileBytes(location.path), before);
    }
    // The schema table holds one row for each version applied, plus the row added above.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM fleet_schema"), kSchemaVersion + 1);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM fleet_versions"), 1);
}

TEST_P(StorageTest, ADatabaseOfOtherTablesIsRefusedByNameAndLeftAsItIs) {
    RawSql(QStringLiteral("CREATE TABLE invoices (id INTEGER PRIMARY KEY, total INTEGER)"));
    RawSql(QStringLiteral("INSERT INTO invoices (id, total) VALUES (1, 250)"));
    const QByteArray before =
        GetParam() == Engine::SQLite ? FileBytes(location.path) : QByteArray();

    const Result<std::unique_ptr<Inventory>> r = Inventory::Open(location);
    ASSERT_FALSE(r.Ok());
    EXPECT_TRUE(r.error.contains(location.Display())) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(QStringLiteral("not a fleet inventory"))) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(QStringLiteral("invoices"))) << r.error.toStdString();
    if (GetParam() == Engine::SQLite) {
        EXPECT_EQ(FileBytes(location.path), before);
    }
    EXPECT_EQ(Count("SELECT total FROM invoices"), 250);
    // COUNT(*) is never negative, so -1 can only come from Count itself when the query fails. The
    // refused open must not have created the table.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM fleet_readers"), -1);
}

TEST_P(StorageTest, TwoWritersAtOnceLoseNothing) {
    // Both start on a new database: the first makes the schema, the other
    // finds it made.
    constexpr int kEach = 40;
    // Each writer sets only its own element and the vector never grows, so the two threads need no
    // lock.
    std::vector<QString> errors(2);
    const auto writer = [&](int w) {
        // Each writer opens its own inventory, because one is refused on a thread that did not
        // open it.
        Result<std::unique_ptr<Inventory>> r = Inventory::Open(location);
        if (!r.Ok()) {
            errors[static_cast<std::size_t>(w)] = r.error;
            return;
        }
        // Writer 0 stores the values 0 to 39 and writer 1 stores 100 to 139, so the two never
        // record the same configuration.
        for (int i = 0; i < kEach; ++i) {
            // Both write versions of one reader and events of two.
            const Outcome a = r.value->RecordConfiguration(
                Config(kGate, static_cast<std::uint32_t>(100 * w + i)), "apply");
            Event e = MakeEvent(w == 0 ? kGate : kYard, "RS-485 address 5", EventKind::Apply);
            e.detail = QStringLiteral("writer %1 record %2").arg(w).arg(i);
            const Outcome b = r.value->RecordEvent(e);
            if (!a.Ok() || !b.Ok()) {
                errors[static_cast<std::size_t>(w)] = a.Ok() ? b.error : a.error;
                return;
            }
        }
    };
    // The errors are read straight afterwards, which relies on both writers having finished when
    // AtOnce returns.
    AtOnce(writer);
    EXPECT_TRUE(errors[0].isEmpty()) << errors[0].toStdString();
    EXPECT_TRUE(errors[1].isEmpty()) << errors[1].toStdString();

    auto inv = Open();
    const Result<ReaderHistory> gate = inv->Show(kGate);
    ASSERT_TRUE(gate.Ok()) << gate.error.toStdString();
    // Every value written was new, so every record made a version: 1..80.
    ASSERT_EQ(gate.value.versions.size(), 2u * kEach);
    // Versions come newest first: index 0 must hold 80 and index 79 must hold 1. Two writers that
    // took the same number, or a number that was skipped, would show here.
    for (std::size_t i = 0; i < gate.value.versions.size(); ++i)
        EXPECT_EQ(gate.value.versions[i].version, static_cast<int>(2 * kEach - i));
    EXPECT_EQ(gate.value.events.size(), static_cast<std::size_t>(kEach));
    EXPECT_EQ(inv->Show(kYard).value.events.size(), static_cast<std::size_t>(kEach));
}

TEST_P(StorageTest, AWriterKilledMidwayLeavesNoHalfRecord) {
    {
        // This makes the schema before the fork, so the kill falls among records and not in the
        // setup. The block also closes the connection, since an open SQLite or PostgreSQL
        // connection must not be carried into a child process.
        auto inv = Open();
        ASSERT_TRUE(inv);
    }
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Records until killed: each a version and the reader's latest.
        Result<std::unique_ptr<Inventory>> r = Inventory::Open(location);
        // The loop ends by itself only if the open failed. The remainder keeps the values below
        // 60000, so the 61000 recorded at the end of the test is new.
        for (std::uint32_t i = 1; r.Ok(); ++i)
            r.value->RecordConfiguration(Config(kGate, i % 60000), "apply");
        // _exit skips the exit handlers and buffered output that the child copied from the test
        // program.
        _exit(1);
    }
    // Let it write a while, then kill it wherever it is.
    for (int i = 0; i < 500 && Count("SELECT COUNT(*) FROM fleet_versions") < 20; ++i)
        QThread::msleep(20);
    QThread::msleep(37);
    // SIGKILL cannot be caught, so the child gets no chance to finish or roll back its record. The
    // database alone has to do that.
    kill(child, SIGKILL);
    int status = 0;
    // Waiting makes sure the child is gone before the inventory is opened again.
    waitpid(child, &status, 0);

    auto inv = Open();
    ASSERT_TRUE(inv);
    const Result<ReaderHistory> h = inv->Show(kGate);
    ASSERT_TRUE(h.Ok()) << h.error.toStdString();
    ASSERT_GE(h.value.versions.size(), 20u);
    // The reader's latest version is the newest stored, and every version is
    // a whole configuration.
    EXPECT_EQ(h.value.reader.latestVersion, h.value.versions.front().version);
    // Numbers start at 1 without gaps, so the count equals the latest number. A reader that says
    // 21 beside 20 stored versions would be half a record.
    EXPECT_EQ(static_cast<int>(h.value.versions.size()), h.value.reader.latestVersion);
    EXPECT_TRUE(inv->Version(kGate).Ok());
    // And the writer after it carries on.
    EXPECT_TRUE(inv->RecordConfiguration(Config(kGate, 61000), "read").Ok());
}

TEST_P(StorageTest, AnInventoryIsRefusedOnAThreadThatDidNotOpenIt) {
    auto inv = Open();
    ASSERT_TRUE(inv);
    Outcome seen;
    Result<std::vector<ReaderRow>> listed;
    // QThread::create leaves the thread to its caller, hence the unique_ptr. The lambda writes to
    // locals by reference, so they may be read, and the thread destroyed, only after wait returns.
    const std::unique_ptr<QThread> other(QThread::create([&] {
        seen = inv->RecordSeen({kGate, "KLX45R", "1.12", "RS-485 address 5"});
        listed = inv->List();
    }));
    other->start();
    other->wait();
    EXPECT_FALSE(seen.Ok());
    EXPECT_FALSE(listed.Ok());
    // The refused calls must leave the inventory usable on its own thread.
    EXPECT_TRUE(inv->List().Ok());
}

KLX_FLEET_ENGINES(StorageTest);

// ------------------------------------------------------------ one engine each

TEST(SQLiteStorage, AFileThatIsNoDatabaseIsRefusedAndNotOverwritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("notes.txt"));
    // The file must have content, because SQLite takes an empty file for a new database. This text
    // is 24 bytes repeated 200 times, 4800 in all, longer than an SQLite header.
    const QByteArray text = QByteArrayLiteral("Gate 3: check the loop.\n").repeated(200);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // Only the path is set; the engine stays at its default, which has to be SQLite for this test.
    Location l;
    l.path = path;
    const Result<std::unique_ptr<Inventory>> r = Inventory::Open(l);
    ASSERT_FALSE(r.Ok());
    EXPECT_TRUE(r.error.contains(path)) << r.error.toStdString();
    EXPECT_TRUE(r.error.contains(QStringLiteral("not a fleet inventory"))) << r.error.toStdString();
    EXPECT_EQ(FileBytes(path), text);
    // A -wal file would mean that the journal mode was touched before the file was recognised.
    EXPECT_FALSE(QFile::exists(path + QStringLiteral("-wal")));

    l.path = dir.filePath(QStringLiteral("no/such/folder/fleet.sqlite"));
    const Result<std::unique_ptr<Inventory>> missing = Inventory::Open(l);
    EXPECT_FALSE(missing.Ok());
    EXPECT_TRUE(missing.error.contains(l.path)) << missing.error.toStdString();
}

TEST(SQLiteStorage, AReaderInTheMiddleOfAReadDoesNotBlockTheWriter) {
    QTemporaryDir dir;
    Location l;
    l.path = dir.filePath(QStringLiteral("fleet.sqlite"));
    auto inv = Inventory::Open(l);
    ASSERT_TRUE(inv.Ok()) << inv.error.toStdString();
    ASSERT_TRUE(inv.value->RecordConfiguration(Config(kGate, 10), "read").Ok());
    {
        // Another program's read, left open: with a rollback journal the
        // writer would wait for it and then fail.
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "reading");
        other.setDatabaseName(l.path);
        ASSERT_TRUE(other.open());
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec(QStringLiteral("BEGIN")));
        // BEGIN alone takes no lock in SQLite. The read starts with this first SELECT, so both
        // statements are needed to hold it open.
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT COUNT(*) FROM fleet_versions")) && q.next());
        EXPECT_EQ(q.value(0).toInt(), 1);
        const Result<RecordedVersion> r =
            inv.value->RecordConfiguration(Config(kGate, 20), "apply");
        EXPECT_TRUE(r.Ok()) << r.error.toStdString();
        ASSERT_TRUE(q.exec(QStringLiteral("COMMIT")));
    }
    // Qt wants a connection removed only when no QSqlDatabase or QSqlQuery uses it any more. The
    // block above ends the life of both first.
    QSqlDatabase::removeDatabase(QStringLiteral("reading"));
    EXPECT_EQ(inv.value->Version(kGate).value.info.version, 2);
    // Pages of 8 KB hold three versions where 4 KB pages hold one.
    QFile file(l.path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray header = file.read(20);
    // Bytes 16 and 17 of an SQLite header hold the page size, high byte first: 0x2000 is 8192.
    EXPECT_EQ(header.mid(16, 2), QByteArray::fromHex("2000"));
    EXPECT_EQ(header.mid(18, 2), QByteArray::fromHex("0202")); // WAL
}

TEST(PostgreSQLStorage, AServerThatGoesAwayGivesAMessageNotACrash) {
    klx_tests::PostgresServer server;
    ASSERT_TRUE(server.Running()) << server.Error().toStdString();
    ASSERT_TRUE(server.CreateDatabase(QStringLiteral("fleet"))) << server.Error().toStdString();
    const Result<Location> l = ParseLocation(server.Url(QStringLiteral("fleet")), QString());
    ASSERT_TRUE(l.Ok());
    auto inv = Inventory::Open(l.value);
    ASSERT_TRUE(inv.Ok()) << inv.error.toStdString();
    ASSERT_TRUE(inv.value->RecordConfiguration(Config(kGate), "read").Ok());

    ASSERT_TRUE(server.Stop()) << server.Error().toStdString();
    // The connection was made while the server ran, so the loss is met in the middle of use and
    // not at opening.
    const Outcome lost =
        inv.value->RecordEvent(MakeEvent(kGate, "RS-485 address 5", EventKind::ClockSet));
    EXPECT_FALSE(lost.Ok());
    EXPECT_FALSE(lost.error.isEmpty());
    EXPECT_FALSE(inv.value->List().Ok());
    // A new open fails too, and this message has to name the address that could not be reached.
    const Result<std::unique_ptr<Inventory>> again = Inventory::Open(l.value);
    EXPECT_FALSE(again.Ok());
    EXPECT_TRUE(again.error.contains(l.value.Display())) << again.error.toStdString();
}

} // namespace
} // namespace fleet_tests
