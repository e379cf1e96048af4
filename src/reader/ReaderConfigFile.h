// The reader configuration file: UTF-8 INI text, one key per value, in the
// units a person reads (seconds, dB, MHz, dotted addresses), a format version
// key and a comment header with the reader's identity. The web password is
// never in it.
//
// Reading is strict about what it finds: unknown sections and keys, bad
// values, keys given twice and groups given in part are problems naming the
// line and the key, and the file is not used. A group left out wholly is
// simply absent: such a file applies only the groups it holds.
#pragma once

#include "ReaderConfig.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace reader {

// The version this program writes and reads.
constexpr int kFormatVersion = 1;
// Larger files are refused unread; a configuration is a few kilobytes.
constexpr qint64 kMaxFileSize = 1024 * 1024;
// Problems kept; the rest are only counted.
constexpr int kMaxProblems = 100;

struct FileProblem {
    int line = 0;            // 1-based; 0: the file as a whole
    QString key;             // empty: the line as a whole
    QString text;            // the reason, for people
    QString Message() const; // "Line 12, key tag_memory_s: ..."
};

struct ParsedFile {
    ReaderConfig config;
    std::vector<FileProblem> problems;
    int unreportedProblems = 0;
    bool Ok() const { return problems.empty(); }
    // The problems, one per line, for a message.
    QString ProblemsText() const;
};

// The whole file for `config`: header, identity, then every group it holds.
QByteArray WriteConfigText(const ReaderConfig& config);
ParsedFile ParseConfigText(const QByteArray& text);

// Replaces the file atomically; false with the reason in *error. A path
// that names something other than a regular file is not replaced.
bool SaveConfigFile(const QString& path, const ReaderConfig& config, QString* error);
// A file that cannot be read or is too large gives one problem at line 0.
ParsedFile LoadConfigFile(const QString& path);

} // namespace reader
