// What the reader commands share: naming a reader and a value, turning a
// failed read into a message and an exit status, and the configuration
// files they read and write ("-" is standard input or output).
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

// A library status as a word: "Bad CRC".
QString StatusWord(std::uint16_t status);

// The exit status of a read that did not complete.
ExitStatus ReadFailureExit(const reader::ReadResult& read);
// The failures of a read on one line.
QString ReadFailureText(const reader::ReadResult& read);

// Starts the library; false after saying so when it does not start.
bool Start(const Target& target, const Io& io);

// The configuration of `file`, or of standard input for "-"; nothing after
// saying what is wrong with it.
std::optional<reader::ReaderConfig> LoadConfig(const QString& file, const Io& io);

// `path` can take a configuration: "-", or a regular file (new or replaced)
// in an existing folder. Else says why ("cannot write PATH: ...").
bool CheckDestination(const QString& path, const Io& io);

} // namespace cli
