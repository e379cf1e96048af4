// The fleet inventory as the desktop program uses it: the records it leaves
// and the queries of its window. The inventory itself, and Qt SQL with it,
// lies in a module of the program's own that the recorder opens at first
// need, so that neither loads at start-up.
//
// The module is built with the program from the same sources, so these C++
// types cross between the two as they stand; its one C entry checks that both
// are of the same version before anything else crosses.
#pragma once

#include "Commissioning.h"
#include "InventoryRecords.h"
#include "Location.h"
#include "Outcome.h"
#include "ReaderConfig.h"
#include "Serial.h"

#include <QString>

#include <optional>
#include <vector>

// One connection to the inventory, used on the thread that opened it. The
// calls are those of fleet::Inventory of the same name.
class FleetStore {
public:
    virtual ~FleetStore() = default;

    virtual fleet::Outcome RecordSeen(const fleet::SeenReader& reader) = 0;
    virtual fleet::Result<fleet::RecordedVersion>
    RecordConfiguration(const reader::ReaderConfig& config, const QString& cause) = 0;
    virtual fleet::Outcome RecordEvent(const fleet::Event& event) = 0;
    virtual fleet::Result<int> RecordCommissioning(const fleet::Commissioning& c,
                                                   const QString& pdfSha256) = 0;
    virtual fleet::Outcome SetLabels(const fleet::Serial& serial, const fleet::Labels& labels) = 0;

    virtual fleet::Result<std::vector<fleet::ReaderRow>>
    List(const std::optional<QString>& site = std::nullopt) = 0;
    virtual fleet::Result<fleet::ReaderHistory> Show(const fleet::Serial& serial) = 0;
    virtual fleet::Result<fleet::StoredVersion> Version(const fleet::Serial& serial,
                                                        int version = 0) = 0;
    virtual fleet::Result<fleet::VersionDiff> DiffVersions(const fleet::Serial& serial,
                                                           std::optional<int> before,
                                                           std::optional<int> after) = 0;
    virtual fleet::Result<fleet::VersionDiff> DiffReaders(const fleet::Serial& first,
                                                          const fleet::Serial& second) = 0;
};

extern "C" {

// Opens the inventory at `where` on the calling thread's own connection.
// programVersion: the opening program's; a module of another version opens
// nothing. Answers a store that the caller deletes before the module is
// unloaded, or null with *error saying why.
using KlxOpenFleetStore = FleetStore* (*)(const char* programVersion, const fleet::Location* where,
                                          QString* error);
}

// The name the recorder resolves, and the module's file.
inline constexpr char kFleetStoreEntry[] = "klx45r_open_fleet_store";
inline constexpr char kFleetStoreModuleFile[] = "libklx45r-fleet.so";
