// The inventory's tables and their versioned migrations. One schema for both
// engines: plain SQL that SQLite and PostgreSQL both accept.
#pragma once

#include "Outcome.h"

namespace fleet {

class SqlSession;

// The schema this program writes.
constexpr int kSchemaVersion = 2;

// Makes a new, empty database an inventory, or brings an older inventory up
// to kSchemaVersion. Refuses, and changes nothing in, a database that holds
// other tables and no inventory, or one made by a newer version.
Outcome PrepareSchema(SqlSession& session);

} // namespace fleet
