// Where the fleet inventory lies: an SQLite file or a PostgreSQL database,
// and the rule that chooses it.
#pragma once

#include "Outcome.h"

#include <QString>

namespace fleet {

struct Location {
    enum class Engine { SQLite, PostgreSQL };
    Engine engine = Engine::SQLite;
    QString path;     // SQLite: the file, absolute
    QString user;     // PostgreSQL: empty for libpq's default
    QString host;     // a name, an address or a Unix-socket folder; empty for libpq's default
    int port = -1;    // -1 for libpq's default
    QString database; // PostgreSQL
    // For messages: the file, or the address without any password.
    QString Display() const;
};

// "postgresql://[user@]host[:port]/dbname" (or "postgres://"; parts
// percent-encoded as libpq writes them, so "%2Fvar%2Frun%2Fpostgresql" names
// a socket folder), else the path of an SQLite file, relative to baseFolder.
// A password in the address is refused: it belongs in ~/.pgpass.
Result<Location> ParseLocation(const QString& text, const QString& baseFolder);

// The inventory to use: dbOption (klx45r's --db) when given, else
// KLX45R_FLEET_DB, else the settings file's [FLEET] DATABASE key (a relative
// path there is relative to the settings file), else the default file (see
// platform::FleetDatabaseFile). A bad value is named with where it came from.
Result<Location> ChooseLocation(const QString& dbOption, const QString& settingsFile);

// The environment variable and the settings key.
extern const char* const kDatabaseVariable;
extern const char* const kSettingsSection;
extern const char* const kSettingsKey;

} // namespace fleet
