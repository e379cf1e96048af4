#include "Schema.h"

#include "SqlSession.h"

#include <QDateTime>
#include <QStringList>

namespace fleet {

namespace {

// Each step takes the schema from the version before it to its own. A later
// version adds a step; a step is never changed once released.
struct Migration {
    int version;
    QStringList statements;
};

const std::vector<Migration>& Migrations() {
    static const std::vector<Migration> steps = {
        {1,
         {
             // One row per migration applied.
             QStringLiteral("CREATE TABLE fleet_schema (version INTEGER PRIMARY KEY, "
                            "applied_at TEXT NOT NULL, applied_by TEXT NOT NULL)"),
             // Labels and last-seen facts are the only values changed in place.
             QStringLiteral(
                 "CREATE TABLE fleet_readers (serial TEXT PRIMARY KEY, serial_text TEXT NOT "
                 "NULL, model TEXT NOT NULL, firmware TEXT NOT NULL, first_seen TEXT NOT NULL, "
                 "last_seen TEXT NOT NULL, last_connection TEXT NOT NULL, site TEXT NOT NULL, "
                 "gate TEXT NOT NULL, note TEXT NOT NULL, latest_version INTEGER NOT NULL, "
                 "last_check_at TEXT, last_check_drift INTEGER)"),
             QStringLiteral("CREATE INDEX fleet_readers_by_text ON fleet_readers (serial_text)"),
             QStringLiteral("CREATE INDEX fleet_readers_by_site ON fleet_readers (site)"),
             QStringLiteral(
                 "CREATE TABLE fleet_versions (serial TEXT NOT NULL REFERENCES fleet_readers "
                 "(serial), version INTEGER NOT NULL, recorded_at TEXT NOT NULL, login TEXT NOT "
                 "NULL, host TEXT NOT NULL, cause TEXT NOT NULL, config TEXT NOT NULL, PRIMARY "
                 "KEY (serial, version))"),
             // A write made before any serial was read names the connection only.
             QStringLiteral(
                 "CREATE TABLE fleet_events (id INTEGER PRIMARY KEY, serial TEXT REFERENCES "
                 "fleet_readers (serial), connection TEXT NOT NULL, recorded_at TEXT NOT NULL, "
                 "login TEXT NOT NULL, host TEXT NOT NULL, kind TEXT NOT NULL, succeeded "
                 "INTEGER NOT NULL, status INTEGER, detail TEXT NOT NULL, verification TEXT NOT "
                 "NULL, version INTEGER)"),
             QStringLiteral("CREATE INDEX fleet_events_by_reader ON fleet_events (serial, id)"),
         }},
        {2,
         {
             // A commissioning as the wizard finished it: numbered per reader,
             // its whole JSON document for the report, the facts a list shows.
             QStringLiteral(
                 "CREATE TABLE fleet_commissionings (serial TEXT NOT NULL REFERENCES "
                 "fleet_readers (serial), number INTEGER NOT NULL, finished_at TEXT NOT NULL, "
                 "recorded_at TEXT NOT NULL, login TEXT NOT NULL, host TEXT NOT NULL, version "
                 "INTEGER NOT NULL, language INTEGER NOT NULL, site TEXT NOT NULL, gate TEXT NOT "
                 "NULL, installer TEXT NOT NULL, pdf_sha256 TEXT NOT NULL, document TEXT NOT "
                 "NULL, PRIMARY KEY (serial, number))"),
             // Each step's result as data of its own, for queries over a fleet.
             QStringLiteral(
                 "CREATE TABLE fleet_commissioning_steps (serial TEXT NOT NULL, number INTEGER "
                 "NOT NULL, step INTEGER NOT NULL, kind TEXT NOT NULL, channel INTEGER NOT NULL, "
                 "result TEXT NOT NULL, reason TEXT NOT NULL, started TEXT NOT NULL, finished "
                 "TEXT NOT NULL, PRIMARY KEY (serial, number, step), FOREIGN KEY (serial, "
                 "number) REFERENCES fleet_commissionings (serial, number))"),
         }},
    };
    return steps;
}

bool ListTables(SqlSession& s, QStringList* tables) {
    const QString sql =
        s.IsSQLite() ? QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'")
                     : QStringLiteral("SELECT table_name FROM information_schema.tables WHERE "
                                      "table_schema = current_schema()");
    if (!s.Run(sql))
        return false;
    while (s.Last().next())
        tables->append(s.Last().value(0).toString());
    return true;
}

// The version the database holds: 0 for an empty database, -1 with the
// reason in Error() for one that is no inventory.
int CurrentVersion(SqlSession& s) {
    QStringList tables;
    if (!ListTables(s, &tables)) {
        if (s.IsSQLite())
            s.Refuse(QStringLiteral("%1 is not a fleet inventory (%2); it is left as it is")
                         .arg(s.Where().Display(), s.Error()));
        return -1;
    }
    if (!tables.contains(QStringLiteral("fleet_schema"))) {
        if (tables.isEmpty())
            return 0;
        s.Refuse(QStringLiteral("%1 is not a fleet inventory (it holds other tables: %2); it is "
                                "left as it is")
                     .arg(s.Where().Display(), tables.mid(0, 5).join(QStringLiteral(", "))));
        return -1;
    }
    if (!s.Run(QStringLiteral("SELECT MAX(version) FROM fleet_schema")))
        return -1;
    return s.Scalar(0).toInt();
}

bool Refuse(SqlSession& s, int found) {
    if (found < 0)
        return false;
    if (found > kSchemaVersion)
        return s.Refuse(
            QStringLiteral("%1 was made by a newer version of klx45r-setup "
                           "(inventory schema %2; this version knows up to %3): "
                           "it is left as it is; use the newer version")
                .arg(s.Where().Display(), QString::number(found), QString::number(kSchemaVersion)));
    return true;
}

bool Migrate(SqlSession& s) {
    // Read again inside the transaction: another program may have done it.
    const int found = CurrentVersion(s);
    if (!Refuse(s, found))
        return false;
    for (const Migration& step : Migrations()) {
        if (step.version <= found)
            continue;
        for (const QString& sql : step.statements)
            if (!s.Run(sql))
                return false;
        if (!s.Run(QStringLiteral("INSERT INTO fleet_schema (version, applied_at, applied_by) "
                                  "VALUES (?, ?, ?)"),
                   {step.version, QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs),
                    QStringLiteral("klx45r-setup " KLX_FLEET_PROGRAM_VERSION)}))
            return false;
    }
    return true;
}

} // namespace

Outcome PrepareSchema(SqlSession& s) {
    // Look before writing anything: the journal mode below already writes.
    const int found = CurrentVersion(s);
    if (!Refuse(s, found))
        return Outcome::Failed(s.Error());
    if (s.IsSQLite()) {
        // A configuration version is about 2 KB: a new file takes pages of
        // 8 KB, three versions to a page, where 4 KB pages hold only one.
        if (found == 0 && !s.Run(QStringLiteral("PRAGMA page_size = 8192")))
            return Outcome::Failed(s.Error());
        // In WAL mode a commit that waits for no disk flush is still whole or
        // absent after a crash of the program; a power cut may take back the
        // last records, never half of one. A flush per record would cost a
        // check of 254 readers a second.
        if (!s.Run(QStringLiteral("PRAGMA journal_mode = WAL")) ||
            !s.Run(QStringLiteral("PRAGMA synchronous = NORMAL")) ||
            !s.Run(QStringLiteral("PRAGMA foreign_keys = ON")))
            return Outcome::Failed(s.Error());
    }
    if (found == kSchemaVersion)
        return {};
    return s.Transaction([&] { return Migrate(s); });
}

} // namespace fleet
