// What klx45r records in the fleet inventory: the --db and --no-record
// options of a command, and the records of one run. A record that cannot be
// written never changes what the command did: the user is told "not
// recorded" and the run exits 7 when nothing else went wrong.
#pragma once

#include "Inventory.h"
#include "Output.h"
#include "Target.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace CLI {
class App;
class Option;
} // namespace CLI

namespace cli {

// The inventory a command chooses: --db, else KLX45R_FLEET_DB, else the
// settings file's [FLEET] DATABASE, else the default file. Nothing after
// saying why (a bad address or file, or a database that cannot be opened).
std::unique_ptr<fleet::Inventory> OpenInventory(const QString& dbOption,
                                                const QString& settingsFile, const Io& io);

class Recorder {
public:
    // Records nothing (--no-record).
    Recorder() = default;
    // Opens the inventory on the first record.
    Recorder(const Io& io, QString dbOption, QString settingsFile);

    bool On() const { return io_ != nullptr; }

    // A complete read of the reader at `address`; cause: "read", "apply", ...
    void Configuration(const Target& target, std::uint16_t address,
                       const reader::ReaderConfig& config, const QString& cause);
    // A check's read: the drift found, or nothing after saying "not recorded".
    std::optional<fleet::CheckResult> Check(const Target& target, std::uint16_t address,
                                            const reader::ReaderConfig& config);
    // The serial of the reader at `address`, one call on the current
    // connection, for a write that reads no configuration; nothing when off
    // or not answered (then said).
    std::optional<fleet::Serial> ReadSerial(const Target& target, std::uint16_t address);
    // event.serial none: nothing is recorded (it was said why).
    void Record(const Target& target, std::uint16_t address, fleet::Event event);

private:
    fleet::Inventory* Inventory();
    void NotRecorded(const Target& target, std::uint16_t address, const QString& why) const;

    const Io* io_ = nullptr;
    QString db_;
    QString settings_;
    bool opened_ = false;
    std::unique_ptr<fleet::Inventory> inventory_;
};

// --db and --no-record; --no-record wins, so scripts may always give --db.
class RecordOptions {
public:
    explicit RecordOptions(CLI::App* command);
    // settingsFile: the command's --settings; empty: the default settings.
    Recorder Open(const Io& io, const QString& settingsFile = QString()) const;

private:
    std::string db_;
    bool noRecord_ = false;
};

// --db alone, for the fleet commands that only read the inventory.
CLI::Option* AddDbOption(CLI::App* command, std::string& db);

} // namespace cli
