// The fleet inventory: which reader is where, what it was set to, when and by
// whom, and what was done to it. An append-only journal of configuration
// versions and events; only a reader's labels and last-seen facts change in
// place. Every record is one transaction, so a record is whole or absent.
//
// An Inventory is one Qt SQL connection and belongs to the thread that opened
// it; another thread opens its own. Nothing here throws: every call returns
// an Outcome or a Result whose error is a sentence for people, and the front
// ends report "not recorded" with it.
#pragma once

#include "Commissioning.h"
#include "InventoryRecords.h"
#include "Location.h"
#include "Outcome.h"
#include "ReaderConfig.h"
#include "Serial.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace fleet {

class SqlSession;

class Inventory {
public:
    ~Inventory();
    Inventory(const Inventory&) = delete;
    Inventory& operator=(const Inventory&) = delete;

    // Opens (and on first use creates or upgrades) the inventory on the
    // calling thread's own connection.
    static Result<std::unique_ptr<Inventory>> Open(const Location& location);
    const Location& Where() const;

    // ----------------------------------------------------------- records
    // The reader was seen (a read-out, a serial read before a write).
    Outcome RecordSeen(const SeenReader& reader);
    // A complete read: stores the configuration when its values (all but
    // the [reader] section) differ from the reader's latest version.
    Result<RecordedVersion> RecordConfiguration(const reader::ReaderConfig& config,
                                                const QString& cause);
    Outcome RecordEvent(const Event& event);
    // A check's read: compares it with the latest version, records the
    // check and its drift, and stores the configuration when it differs.
    Result<CheckResult> RecordCheck(const reader::ReaderConfig& config);
    // Only the labels given change.
    Outcome SetLabels(const Serial& serial, const Labels& labels);
    // Stores a commissioning whole, in one transaction: the reader seen, its
    // configuration as a version (cause "commissioning"; the latest one when
    // the values are the same), the commissioning with each step's result as
    // rows of their own, and its JSON text for the report.
    Result<int> RecordCommissioning(const Commissioning& c, const QString& pdfSha256); // its number

    // ----------------------------------------------------------- queries
    // A serial's 7 bytes in hex, or the read-out's text form where it names
    // exactly one reader of the inventory.
    Result<Serial> Lookup(const QString& text);
    // Every reader, or those of one site, by site, gate and serial.
    Result<std::vector<ReaderRow>> List(const std::optional<QString>& site = std::nullopt);
    Result<ReaderHistory> Show(const Serial& serial);
    // A stored version; 0 is the latest.
    Result<StoredVersion> Version(const Serial& serial, int version = 0);
    // Two versions of one reader, value by value. Neither given: the one
    // before the latest against the latest; one given: it against the latest.
    Result<VersionDiff> DiffVersions(const Serial& serial, std::optional<int> before,
                                     std::optional<int> after);
    // The latest versions of two readers.
    Result<VersionDiff> DiffReaders(const Serial& first, const Serial& second);
    // The readers whose latest configuration holds every "section.key=value"
    // ("channel1.tag_memory_s=5"); values are read as the file reads them.
    Result<std::vector<ReaderRow>> Find(const QStringList& conditions);
    Result<std::vector<CommissioningRow>> Commissionings(const Serial& serial); // newest first
    // 0: the latest.
    Result<Commissioning> LoadCommissioning(const Serial& serial, int number = 0);

private:
    explicit Inventory(std::unique_ptr<SqlSession> session);

    std::unique_ptr<SqlSession> s_;
    QString login_;
    QString host_;
};

} // namespace fleet
