// What the fleet inventory records and answers, as plain data: no SQL here,
// so a front end can hold these without linking the inventory itself.
#pragma once

#include "Outcome.h"
#include "ReaderConfig.h"
#include "Serial.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace fleet {

// "RS-485 address 5" or "Ethernet 192.168.0.198", as the file's read_over.
QString ConnectionText(const reader::Connection& connection);

// What was done to a reader. Stored by name, so an older program still shows
// a kind that a newer one added.
enum class EventKind {
    Apply,
    FactoryReset,
    AddressChange,
    ClockSet,
    WebPasswordSet,
    WebPasswordCleared,
    Activate,
    DefaultParams,
    NetworkChange,
    RelaysSet,
    RadioChannelsSet,
    Check,
};
// "apply", "factory_reset", "address_change", "clock_set", ...
QString EventKindName(EventKind kind);
std::optional<EventKind> EventKindFromName(const QString& name);

// A reader as a read-out or a configuration names it.
struct SeenReader {
    Serial serial{};
    QString model;    // empty: not known from this read
    QString firmware; // "1.12"; empty: not known
    QString connection;
};

// A write or a failure. The web password itself is never part of one.
struct Event {
    std::optional<Serial> serial; // none: made before any serial was read
    QString connection;
    EventKind kind = EventKind::Apply;
    bool succeeded = true;
    std::optional<int> status; // the reader's status of a failed call
    QString detail;            // what was written, one "section.key = value" a line
    QString verification;      // the read-back's result; empty when none was made
};

struct Labels {
    std::optional<QString> site;
    std::optional<QString> gate;
    std::optional<QString> note;
};

struct LastCheck {
    QDateTime at;
    bool drift = false;
};

struct ReaderRow {
    Serial serial{};
    QString serialText; // the read-out's form
    QString model;
    QString firmware;
    QDateTime firstSeen;
    QDateTime lastSeen;
    QString lastConnection;
    QString site;
    QString gate;
    QString note;
    int latestVersion = 0; // 0: no configuration stored yet
    std::optional<LastCheck> lastCheck;
};

struct VersionRow {
    int version = 0;
    QDateTime recordedAt;
    QString login;
    QString host;
    QString cause; // "read", "save", "apply", "check", ...
};

struct EventRow {
    int id = 0;
    QDateTime recordedAt;
    QString login;
    QString host;
    QString connection;
    QString kind; // EventKindName, or a newer program's name
    bool succeeded = true;
    std::optional<int> status;
    QString detail;
    QString verification;
    int version = 0; // the configuration version it led to; 0: none
};

// A reader with its history, newest first.
struct ReaderHistory {
    ReaderRow reader;
    std::vector<VersionRow> versions;
    std::vector<EventRow> events;
};

struct StoredVersion {
    Serial serial{};
    VersionRow info;
    QByteArray text;             // the reader-configuration file
    reader::ReaderConfig config; // parsed from it
};

struct RecordedVersion {
    int version = 0;    // the reader's latest version after the record
    bool added = false; // false: the values were those of the latest version
};

struct CheckResult {
    bool known = false; // a version was stored before this check
    std::vector<reader::Difference> drift;
    RecordedVersion recorded;
};

struct VersionDiff {
    StoredVersion before;
    StoredVersion after;
    std::vector<reader::Difference> differences;
};

struct CommissioningRow {
    int number = 0; // 1, 2, ... per reader
    QDateTime at;   // the commissioning's own time (Commissioning::at)
    QDateTime recordedAt;
    QString login;
    QString host;
    int version = 0; // the configuration version it was made on
    std::uint32_t language = 0;
    QString site;
    QString gate;
    QString installer;
    QString pdfSha256; // hex; empty: no report was saved
    int passed = 0;
    int failed = 0;
    int skipped = 0;
};

} // namespace fleet
