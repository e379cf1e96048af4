// The fleet inventory at the size of a large installer's fleet: 10,000
// readers with 100 configuration versions each (and 10 events each), on
// SQLite and on a PostgreSQL server of the benchmark's own. Goals: the list
// of every reader in 100 ms, one reader's history in 20 ms, a version
// recorded in 2 ms. Baseline: one reader's row fetched by its serial, the
// least a query of the inventory can cost on the same connection.
//
// The data sets are made once and kept in the build folder
// (bench/fleet-data/); delete it to make them again. KLX_FLEET_BENCH_READERS
// makes a smaller one for a quick run (kept apart from the full one).
#include "Inventory.h"
#include "PostgresServer.h"
#include "ReaderConfigFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

using namespace fleet;

// Fill ties these two together: event e of a reader names version e * 10, so kEvents * 10 must not
// exceed kVersions, or events would name versions that have no row.
constexpr int kVersions = 100;
constexpr int kEvents = 10;
// A full statement binds this many rows times the table's columns, at most 50 x 13 = 650 values
// for the readers. Both engines cap the parameters of one statement, so check that before raising
// it.
constexpr int kRowsPerInsert = 50;

// An unset variable, text that is not a number, zero and negative numbers all give the full
// 10,000. The variable is read again at every call, so it must not change during a run: Folder()
// and the serials follow it.
int Readers() {
    bool ok = false;
    const int n = qEnvironmentVariableIntValue("KLX_FLEET_BENCH_READERS", &ok);
    return ok && n > 0 ? n : 10000;
}

// The index fills the first three bytes, lowest first, and the other four are fixed, so serials
// stay distinct up to 2^24 readers. Reader 10000 (0x2710) gets 10 27 00 45 01 02 01.
Serial SerialOf(int reader) {
    return {{static_cast<std::uint8_t>(reader & 0xFF), static_cast<std::uint8_t>(reader >> 8),
             static_cast<std::uint8_t>(reader >> 16), 0x45, 0x01, 0x02, 0x01}};
}

// The serial as Fill writes it into the serial columns. BM_Baseline_DurableCommit finds its row by
// the same form, so the two must stay alike.
QString Packed(const Serial& s) {
    return SerialHex(s).remove(QLatin1Char(' '));
}

// Only the first memory time depends on the version, so two versions of one reader differ in that
// single setting. Equal arguments give equal configurations apart from the time of reading.
reader::ReaderConfig Config(int reader, int version) {
    using namespace reader;
    ReaderConfig c;
    // Gives every field a value first: flags alternate 0 and 1 by index, the rest are 1. The
    // particular values below must come after this loop, which would overwrite them.
    for (int i = 0; i < kFieldCount; ++i) {
        const auto f = static_cast<Field>(i);
        c.Set(f, Info(f).kind == Kind::Flag ? static_cast<std::uint32_t>(i % 2) : 1);
    }
    c.Set(fMemTime1, static_cast<std::uint32_t>(version));
    c.Set(fReaderIp, 0x0A000000u + static_cast<std::uint32_t>(reader));
    c.Set(fNetworkName, Value{0, QByteArrayLiteral("Gate ") + QByteArray::number(reader)});
    c.identity.model = QStringLiteral("KLX45R");
    c.identity.firmware = {{1, 12}};
    c.identity.serial = SerialOf(reader);
    c.identity.readAt = QDateTime::currentDateTimeUtc();
    c.identity.connection = Connection{false, QString(), 5};
    return c;
}

// The reader count is part of the name, so a small data set and its done markers are never taken
// for the full one.
QString Folder() {
    return QStringLiteral(KLX_BENCH_DATA_DIR "/fleet-data-%1").arg(Readers());
}

// Rows inserted many to a statement, all in one transaction.
class Bulk {
public:
    // The head must end in VALUES and name as many columns as given here; Add does not compare a
    // row's length with it.
    Bulk(QSqlDatabase db, QString head, int columns)
        : db_(std::move(db)), head_(std::move(head)), columns_(columns) {}
    // Covers a last, partly filled batch. Fill still flushes by hand, because this runs only after
    // its commit; the batch is then empty and nothing is sent here.
    ~Bulk() { Flush(); }
    // Appends the row's values to one flat list, so they must come in the order of the head's
    // columns.
    void Add(const QVariantList& row) {
        values_ += row;
        if (++rows_ == kRowsPerInsert)
            Flush();
    }
    bool Failed() const { return failed_; }
    // Repeats the placeholder group once per waiting row, so two rows of three columns give
    // (?,?,?),(?,?,?), then binds the flat list in order. The batch is emptied whether or not it
    // was written, so a caller learns of a loss only from Failed().
    void Flush() {
        if (rows_ == 0)
            return;
        QStringList tuples;
        const QString one = QLatin1Char('(') +
                            QStringList(columns_, QStringLiteral("?")).join(',') + QLatin1Char(')');
        for (int i = 0; i < rows_; ++i)
            tuples << one;
        QSqlQuery q(db_);
        q.prepare(head_ + tuples.join(','));
        for (const QVariant& v : values_)
            q.addBindValue(v);
        // After the first error nothing more is sent: PostgreSQL refuses every further statement
        // of a failed transaction, and one message is enough.
        if (!failed_ && !q.exec()) {
            std::fprintf(stderr, "fleet_bench: %s\n", qPrintable(q.lastError().text()));
            failed_ = true;
        }
        values_.clear();
        rows_ = 0;
    }

private:
    QSqlDatabase db_;
    QString head_;
    int columns_;
    QVariantList values_;
    int rows_ = 0;
    bool failed_ = false;
};

// Minutes after the start of 2025 in UTC, as text: Stamp(100) is 2025-01-01T01:40:00.000Z. The
// fixed width makes the order of the texts the order of the times.
QString Stamp(int minutes) {
    return QDateTime(QDate(2025, 1, 1), QTime(0, 0), Qt::UTC)
        .addSecs(60LL * minutes)
        .toString(Qt::ISODateWithMs);
}

// The data set through a connection of its own, on the inventory's schema;
// false when it could not be made.
bool Fill(const Location& l) {
    {
        // Opened only to create the tables, and closed at the end of this block, before the
        // filling connection starts its long transaction.
        Result<std::unique_ptr<Inventory>> made = Inventory::Open(l); // the schema
        if (!made.Ok()) {
            std::fprintf(stderr, "fleet_bench: %s\n", qPrintable(made.error));
            return false;
        }
    }
    const QString name = QStringLiteral("fleet-bench-fill");
    bool ok = false;
    {
        const bool sqlite = l.engine == Location::Engine::SQLite;
        QSqlDatabase db = QSqlDatabase::addDatabase(sqlite ? "QSQLITE" : "QPSQL", name);
        db.setDatabaseName(sqlite ? l.path : l.database);
        db.setHostName(l.host);
        db.setUserName(l.user);
        db.open();
        // One transaction for the whole set; otherwise each INSERT would be a commit of its own,
        // with its own wait for the disk.
        db.transaction();
        Bulk readers(db,
                     "INSERT INTO fleet_readers (serial, serial_text, model, firmware, "
                     "first_seen, last_seen, last_connection, site, gate, note, "
                     "latest_version, last_check_at, last_check_drift) VALUES ",
                     13);
        // Readers spread over 100 sites: reader 4321 is at Site 21, Gate 43. The latest version
        // and the last times agree with the version rows written below, and every second reader
        // shows drift.
        for (int r = 0; r < Readers(); ++r) {
            const Serial s = SerialOf(r);
            readers.Add(
                {Packed(s), SerialReadOutText(s), "KLX45R", "1.12", Stamp(0), Stamp(kVersions),
                 "RS-485 address 5", QStringLiteral("Site %1").arg(r % 100),
                 QStringLiteral("Gate %1").arg(r / 100), "", kVersions, Stamp(kVersions), r % 2});
        }
        // Sends the remainder when the reader count is no multiple of 50, so that all readers are
        // in before the rows that carry their serials.
        readers.Flush();
        Bulk versions(db,
                      "INSERT INTO fleet_versions (serial, version, recorded_at, login, host, "
                      "cause, config) VALUES ",
                      7);
        Bulk events(db,
                    "INSERT INTO fleet_events (id, serial, connection, recorded_at, login, "
                    "host, kind, succeeded, status, detail, verification, version) VALUES ",
                    12);
        int eventId = 0;
        // At full size this makes 1,000,000 versions and 100,000 events. It stops at the first
        // failed batch instead of composing the remaining configurations for nothing.
        for (int r = 0; r < Readers() && !versions.Failed() && !events.Failed(); ++r) {
            const QString serial = Packed(SerialOf(r));
            for (int v = 1; v <= kVersions; ++v)
                versions.Add({serial, v, Stamp(v), "installer", "laptop", "apply",
                              QString::fromUtf8(reader::WriteConfigText(Config(r, v)))});
            // Event e is stamped at minute e * 10 and names version e * 10, recorded at that same
            // minute. The ids count on across readers, and the status is a null integer.
            for (int e = 1; e <= kEvents; ++e)
                events.Add({++eventId, serial, "RS-485 address 5", Stamp(e * 10), "installer",
                            "laptop", "apply", 1, QVariant(QMetaType::fromType<int>()),
                            "channel1.tag_memory_s = 1", "every value read back as written",
                            e * 10});
        }
        // Both remainders must go out before the commit, and before Failed() is asked, since these
        // last statements can fail too.
        versions.Flush();
        events.Flush();
        // The commit is tried only when every batch went in; otherwise the connection closes with
        // the transaction open and the database discards it.
        ok = !readers.Failed() && !versions.Failed() && !events.Failed() && db.commit();
    }
    // Must follow the block above: Qt wants no QSqlDatabase or QSqlQuery of a connection left when
    // its name is removed.
    QSqlDatabase::removeDatabase(name);
    return ok;
}

// One engine's inventory, made on first use.
struct Engine {
    // Stays empty for SQLite. It stands before the inventory, so that members destroyed in reverse
    // order close the connection before the server goes.
    std::unique_ptr<klx_tests::PostgresServer> server;
    Location location;
    std::unique_ptr<Inventory> inventory;
};

// Closed before main returns: Qt SQL's connections must not outlive it.
Engine (&Engines())[2] {
    // Index 0 is SQLite and 1 is PostgreSQL, the same numbers as the benchmarks' first argument.
    static Engine engines[2];
    return engines;
}

// The first call for an engine starts its server if it has one, fills the data set if its marker
// is absent, and opens the inventory; later calls return the same engine. After a failure the
// inventory stays empty, so the next benchmark tries again and this one is skipped.
Engine* Prepare(bool postgres) {
    Engine& e = Engines()[postgres ? 1 : 0];
    if (e.inventory)
        return &e;
    QDir().mkpath(Folder());
    // The marker, not the database file, tells that a data set is complete: a run broken off while
    // filling leaves a database but no marker.
    const QString done =
        Folder() + (postgres ? QStringLiteral("/pg.done") : QStringLiteral("/sqlite.done"));
    if (postgres) {
        // As durable as a team's server: every commit reaches the disk.
        e.server =
            std::make_unique<klx_tests::PostgresServer>(Folder() + QStringLiteral("/pg"), true);
        if (!e.server->Running()) {
            std::fprintf(stderr, "fleet_bench: %s\n", qPrintable(e.server->Error()));
            return nullptr;
        }
        e.location = ParseLocation(e.server->Url(QStringLiteral("fleet")), QString()).value;
        if (!QFileInfo::exists(done) && !e.server->CreateDatabase(QStringLiteral("fleet")))
            return nullptr;
    } else {
        e.location.path = Folder() + QStringLiteral("/fleet.sqlite");
        if (!QFileInfo::exists(done)) {
            // Whatever an unfinished run left is removed, its write-ahead log too, which SQLite
            // could otherwise apply to the new file of the same name.
            QFile::remove(e.location.path);
            QFile::remove(e.location.path + QStringLiteral("-wal"));
        }
    }
    if (!QFileInfo::exists(done)) {
        std::fprintf(stderr, "fleet_bench: making the %s data set in %s (once)...\n",
                     postgres ? "PostgreSQL" : "SQLite", qPrintable(Folder()));
        if (!Fill(e.location))
            return nullptr;
        // Opening for writing creates the empty file, and only its existence counts. It comes
        // after Fill has committed.
        QFile marker(done);
        marker.open(QIODevice::WriteOnly);
    }
    Result<std::unique_ptr<Inventory>> opened = Inventory::Open(e.location);
    if (!opened.Ok()) {
        std::fprintf(stderr, "fleet_bench: %s\n", qPrintable(opened.error));
        return nullptr;
    }
    e.inventory = std::move(opened.value);
    return &e;
}

// Declares engine and inv in the calling benchmark and may return from it, so it belongs at the
// top of a void function, before the timed loop; making the data is then not measured.
#define KLX_ENGINE_OR_SKIP(state)                                                                  \
    Engine* engine = Prepare(state.range(0) != 0);                                                 \
    if (engine == nullptr) {                                                                       \
        state.SkipWithError("the inventory could not be made");                                    \
        return;                                                                                    \
    }                                                                                              \
    state.SetLabel(state.range(0) != 0 ? "PostgreSQL" : "SQLite");                                 \
    Inventory& inv = *engine->inventory

void BM_Baseline_ReaderBySerial(benchmark::State& state) {
    KLX_ENGINE_OR_SKIP(state);
    int r = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(inv.Lookup(SerialHex(SerialOf(r++ % Readers()))));
}
BENCHMARK(BM_Baseline_ReaderBySerial)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_List(benchmark::State& state) {
    KLX_ENGINE_OR_SKIP(state);
    std::size_t rows = 0;
    for (auto _ : state)
        rows = inv.List().value.size();
    state.counters["readers"] = static_cast<double>(rows);
}
BENCHMARK(BM_List)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Reader r is at site r % 100, so Site 7 holds 100 of the full set's 10,000 readers: 7, 107 and so
// on to 9907.
void BM_ListOneSite(benchmark::State& state) {
    KLX_ENGINE_OR_SKIP(state);
    std::size_t rows = 0;
    for (auto _ : state)
        rows = inv.List(QStringLiteral("Site 7")).value.size();
    state.counters["readers"] = static_cast<double>(rows);
}
BENCHMARK(BM_ListOneSite)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Show(benchmark::State& state) {
    KLX_ENGINE_OR_SKIP(state);
    int r = 0;
    std::size_t entries = 0;
    for (auto _ : state) {
        // Steps through the readers in jumps, 0, 7919, 5838, 3757, so successive queries do not
        // ask for neighbours. 7919 is prime and shares no factor with 10,000, so the full set is
        // covered before a reader repeats.
        const Result<ReaderHistory> h = inv.Show(SerialOf(r++ * 7919 % Readers()));
        entries = h.value.versions.size() + h.value.events.size();
    }
    state.counters["history_entries"] = static_cast<double>(entries);
}
BENCHMARK(BM_Show)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A search over every reader's latest configuration (fleet find).
void BM_Find(benchmark::State& state) {
    KLX_ENGINE_OR_SKIP(state);
    std::size_t found = 0;
    // This is the network name from Config, which only reader 7 of the data set has; the gate
    // column's Gate 7 is another value, shared by readers 700 to 799.
    for (auto _ : state)
        found = inv.Find({QStringLiteral("network.name=Gate 7")}).value.size();
    state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_Find)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The database's size on disk, as the engine counts it; SQLite's journal is
// first written back into the file, so that only the file's own growth counts.
qint64 Size(Engine& e) {
    const bool sqlite = e.location.engine == Location::Engine::SQLite;
    const QString name = QStringLiteral("fleet-bench-size");
    // Stays 0 when the connection or its query fails.
    qint64 bytes = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(sqlite ? "QSQLITE" : "QPSQL", name);
        db.setDatabaseName(sqlite ? e.location.path : e.location.database);
        db.setHostName(e.location.host);
        db.setUserName(e.location.user);
        QSqlQuery q(db);
        if (sqlite && db.open() && q.exec("PRAGMA wal_checkpoint(TRUNCATE)"))
            bytes = QFileInfo(e.location.path).size();
        else if (!sqlite && db.open() && q.exec("SELECT pg_database_size(current_database())") &&
                 q.next())
            bytes = q.value(0).toLongLong();
    }
    QSqlDatabase::removeDatabase(name);
    return bytes;
}

// The floor of every record: one transaction that changes one row, committed
// as durably as the inventory commits (a synchronous write to the disk).
void BM_Baseline_DurableCommit(benchmark::State& state) {
    KLX_ENGINE_OR_SKIP(state);
    (void)inv;
    const bool sqlite = engine->location.engine == Location::Engine::SQLite;
    const QString name = QStringLiteral("fleet-bench-commit");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(sqlite ? "QSQLITE" : "QPSQL", name);
        db.setDatabaseName(sqlite ? engine->location.path : engine->location.database);
        db.setHostName(engine->location.host);
        db.setUserName(engine->location.user);
        db.open();
        QSqlQuery q(db);
        // Set before the loop, as SQLite cannot switch to or from this mode inside a transaction.
        if (sqlite)
            q.exec("PRAGMA journal_mode = WAL");
        // Prepared once, so an iteration pays for binding, the update and the commit, not for
        // parsing. The counter gives reader 0 a different note each time.
        q.prepare("UPDATE fleet_readers SET note = ? WHERE serial = ?");
        int n = 0;
        for (auto _ : state) {
            db.transaction();
            q.addBindValue(QString::number(++n));
            q.addBindValue(Packed(SerialOf(0)));
            q.exec();
            db.commit();
        }
    }
    QSqlDatabase::removeDatabase(name);
}
BENCHMARK(BM_Baseline_DurableCommit)
    ->Arg(0)
    ->Arg(1)
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

// Recording a complete read of a reader past the data set's, whose values
// change at every read (changed = 1) or never (changed = 0).
void BM_RecordRead(benchmark::State& state) {
    KLX_ENGINE_OR_SKIP(state);
    const bool changed = state.range(1) != 0;
    // Shared by all runs of this benchmark, so each takes a reader of its own and none records
    // over the versions of the run before it.
    static int next = Readers();
    const int r = next++;
    int v = 0;
    const qint64 before = Size(*engine);
    for (auto _ : state) {
        // With changes the memory time goes 1, 2, 3 and so on; without, it stays 1 and only the
        // time of reading moves.
        const reader::ReaderConfig c = Config(r, changed ? ++v : 1);
        if (!inv.RecordConfiguration(c, "read").Ok())
            state.SkipWithError("not recorded");
    }
    const qint64 after = Size(*engine);
    // Replaces the label the macro set, which names only the engine.
    state.SetLabel(std::string(state.range(0) != 0 ? "PostgreSQL" : "SQLite") +
                   (changed ? ", every read changed" : ", no read changed"));
    // An average over the run: databases grow by whole pages, so a single read may add nothing and
    // the next one a page or more.
    state.counters["bytes_per_read"] =
        static_cast<double>(after - before) / static_cast<double>(state.iterations());
}
// The fixed count makes one call of the function per pair of arguments; left to choose, the
// library would call it repeatedly with growing counts, each call taking another reader.
BENCHMARK(BM_RecordRead)
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Iterations(500)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    // The inventory goes first, so that its connection closes while the server still runs. An
    // engine that was never prepared holds null pointers, and resetting those does nothing.
    for (Engine& e : Engines()) {
        e.inventory.reset();
        e.server.reset();
    }
    benchmark::Shutdown();
    return 0;
}
