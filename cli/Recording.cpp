/*
 * Puts what a command did to a reader into the fleet inventory, without letting a failed record
 * change the command's own result. RecordOptions turns the parsed flags into a Recorder, which
 * opens the database when it first needs it. A write calls ReadSerial before it acts and Record
 * afterwards, while reads of a whole configuration go through Configuration or Check. Failures end
 * in NotRecorded, which tells the user and sets io.notRecorded.
 */
#include "Recording.h"

#include "CommandSupport.h"
#include "Klx45Dll.h"
#include "RUtils.h"
#include "Settings.h"

#include <QDir>

#include <CLI/CLI.hpp>

namespace cli {

std::unique_ptr<fleet::Inventory> OpenInventory(const QString& dbOption,
                                                const QString& settingsFile, const Io& io) {
    const fleet::Result<fleet::Location> where = fleet::ChooseLocation(
        dbOption, settingsFile.isEmpty() ? DefaultSettingsFileName() : settingsFile);
    if (!where.Ok()) {
        Message(io, where.error);
        return nullptr;
    }
    fleet::Result<std::unique_ptr<fleet::Inventory>> opened = fleet::Inventory::Open(where.value);
    if (!opened.Ok()) {
        Message(io, opened.error);
        return nullptr;
    }
    return std::move(opened.value);
}

// Only the address of io is kept, so io must outlive the Recorder.
Recorder::Recorder(const Io& io, QString dbOption, QString settingsFile)
    : io_(&io), db_(std::move(dbOption)), settings_(std::move(settingsFile)) {}

fleet::Inventory* Recorder::Inventory() {
    if (!opened_) {
        // Set before the attempt, so a failed opening is not tried again. With ten readers the
        // reason is printed once, and each record after it only says "not recorded".
        opened_ = true;
        inventory_ = OpenInventory(db_, settings_, *io_);
    }
    return inventory_.get();
}

void Recorder::NotRecorded(const Target& target, std::uint16_t address, const QString& why) const {
    // why is empty when OpenInventory has already printed the reason; the colon is then left out.
    Message(*io_, QStringLiteral("%1: not recorded in the fleet inventory%2")
                      .arg(ReaderLabel(target, address),
                           why.isEmpty() ? QString() : QStringLiteral(": ") + why));
    io_->notRecorded = true;
}

void Recorder::Configuration(const Target& target, std::uint16_t address,
                             const reader::ReaderConfig& config, const QString& cause) {
    if (!On())
        return;
    fleet::Inventory* inventory = Inventory();
    if (inventory == nullptr)
        return NotRecorded(target, address, QString());
    const fleet::Result<fleet::RecordedVersion> r = inventory->RecordConfiguration(config, cause);
    if (!r.Ok())
        NotRecorded(target, address, r.error);
}

// An empty result can mean that recording is off or that it failed; only a failure prints a
// message and sets notRecorded.
std::optional<fleet::CheckResult> Recorder::Check(const Target& target, std::uint16_t address,
                                                  const reader::ReaderConfig& config) {
    if (!On())
        return std::nullopt;
    fleet::Inventory* inventory = Inventory();
    if (inventory == nullptr) {
        NotRecorded(target, address, QString());
        return std::nullopt;
    }
    fleet::Result<fleet::CheckResult> r = inventory->RecordCheck(config);
    if (!r.Ok()) {
        NotRecorded(target, address, r.error);
        return std::nullopt;
    }
    return std::move(r.value);
}

std::optional<fleet::Serial> Recorder::ReadSerial(const Target& target, std::uint16_t address) {
    if (!On())
        return std::nullopt;
    fleet::Serial serial{};
    // The leading :: is needed: without it the name would find this member function and not the
    // device call.
    const DeviceStatus status = ::ReadSerial(address, serial.data());
    if (status != dsOK) {
        NotRecorded(
            target, address,
            QStringLiteral("its serial number could not be read: %1").arg(StatusText(status)));
        return std::nullopt;
    }
    return serial;
}

void Recorder::Record(const Target& target, std::uint16_t address, fleet::Event event) {
    // ReadSerial has already told the user why there is no serial, so nothing is said a second
    // time.
    if (!On() || !event.serial)
        return;
    fleet::Inventory* inventory = Inventory();
    if (inventory == nullptr)
        return NotRecorded(target, address, QString());
    // event is a copy of the caller's, so the connection can be filled in here and callers need
    // not know about it.
    event.connection = fleet::ConnectionText(target.ConnectionTo(address));
    const fleet::Outcome o = inventory->RecordEvent(event);
    if (!o.Ok())
        NotRecorded(target, address, o.error);
}

CLI::Option* AddDbOption(CLI::App* command, std::string& db) {
    // A --db that names no inventory (or nothing) is a bad command line,
    // said before any reader is asked.
    const auto named = [](const std::string& text) {
        // A relative file name is taken from the current directory.
        const fleet::Result<fleet::Location> l =
            fleet::ParseLocation(QString::fromStdString(text), QDir::currentPath());
        // CLI11 takes an empty string from a check as "valid" and other text as the error to show.
        return l.Ok() ? std::string() : l.error.toStdString();
    };
    return command
        ->add_option(
            "--db", db,
            "The fleet inventory: an SQLite file or postgresql://[user@]host[:port]/dbname")
        ->type_name("DATABASE")
        ->check(named);
}

RecordOptions::RecordOptions(CLI::App* command) {
    AddDbOption(command, db_);
    command->add_flag("--no-record", noRecord_, "Record nothing in the fleet inventory");
}

Recorder RecordOptions::Open(const Io& io, const QString& settingsFile) const {
    // A default Recorder has no io_, so On() is false and its methods return before they touch the
    // inventory or the reader.
    if (noRecord_)
        return Recorder();
    return Recorder(io, QString::fromStdString(db_), settingsFile);
}

} // namespace cli
