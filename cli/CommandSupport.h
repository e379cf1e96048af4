// What the reader commands share: naming a reader and a value, and turning a
// failed read into a message and an exit status.
#pragma once

#include "ExitStatus.h"
#include "Output.h"
#include "ReaderConfigDevice.h"
#include "Target.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

namespace cli {

// "reader 5" or "reader 192.168.0.198".
QString ReaderLabel(const Target& target, std::uint16_t address);
// {"address": 5} or {"reader_ip": "192.168.0.198"}.
QJsonObject ReaderKey(const Target& target, std::uint16_t address);

// The file's "section.key" of a field: the name scripts and people see.
QString KeyOf(reader::Field field);
// The file's text of a value; null in JSON, "-" in text when absent.
QJsonValue ValueJson(reader::Field field, const std::optional<reader::Value>& value);
QString ValueText(reader::Field field, const std::optional<reader::Value>& value);

// The exit status of a read that did not complete.
ExitStatus ReadFailureExit(const reader::ReadResult& read);

// Starts the library; false after saying so when it does not start.
bool Start(const Target& target, const Io& io);

} // namespace cli
