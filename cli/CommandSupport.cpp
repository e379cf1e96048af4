/*
 * Gives the commands one wording and one set of exit statuses for the same events. Readers, fields
 * and values are turned into labels and JSON here, failed reads into a line and a status, and
 * configuration files are loaded or their destination tested. Functions that can fail print the
 * reason through Io themselves, so a caller only has to return its status.
 */
#include "CommandSupport.h"

#include "Interrupt.h"
#include "ReaderConfigFile.h"
#include "StrngUtils.h"
#include "TxtConst.h"

#include <QFileInfo>
#include <QJsonValue>

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace cli {

// A time-out or interface error means that no reader was heard; every other status passed in
// counts as a refusal.
ExitStatus ExitForStatus(unsigned status) {
    return status == dsTimeout || status == dsInterfaceError ? kExitNoAnswer : kExitRefused;
}

QString ReaderLabel(const Target& target, std::uint16_t address) {
    return QStringLiteral("reader ") +
           (target.ethernet ? target.readerIp : QString::number(address));
}

QJsonObject ReaderKey(const Target& target, std::uint16_t address) {
    if (target.ethernet)
        return {{QStringLiteral("reader_ip"), target.readerIp}};
    return {{QStringLiteral("address"), address}};
}

QString KeyOf(reader::Field field) {
    const reader::FieldInfo& info = reader::Info(field);
    return QLatin1String(info.section) + QLatin1Char('.') + QLatin1String(info.key);
}

QJsonValue ValueJson(reader::Field field, const std::optional<reader::Value>& value) {
    return value ? QJsonValue(reader::FileText(field, *value)) : QJsonValue();
}

QString ValueText(reader::Field field, const std::optional<reader::Value>& value) {
    return value ? reader::FileText(field, *value) : QStringLiteral("-");
}

// The first failed call that was really made decides. Calls that were not made carry no answer to
// judge by, and if there are only those, the result is "no answer".
ExitStatus ReadFailureExit(const reader::ReadResult& read) {
    if (read.stopped)
        return kExitInterrupted;
    for (const reader::CallResult& c : read.Failures())
        if (c.made)
            return ExitForStatus(c.status);
    return kExitNoAnswer;
}

QString StatusWord(std::uint16_t status) {
    return PickWord(ResText(SStatusWords), status);
}

QString ReadFailureText(const reader::ReadResult& read) {
    return read.FailuresText().replace(QLatin1Char('\n'), QStringLiteral("; "));
}

bool Start(const Target& target, const Io& io) {
    if (StartLibrary(target))
        return true;
    Message(io, QStringLiteral("the device library did not start on the %1 interface")
                    .arg(target.ethernet ? QStringLiteral("Ethernet") : QStringLiteral("RS-485")));
    return false;
}

std::optional<reader::ReaderConfig> LoadConfig(const QString& file, const Io& io) {
    reader::ParsedFile parsed;
    if (file == QLatin1String("-")) {
        // One byte more than allowed, so that oversized input shows without reading all of it: a
        // count of exactly kMaxFileSize passes, one more is refused.
        std::string text(static_cast<std::size_t>(reader::kMaxFileSize) + 1, '\0');
        io.in.read(text.data(), static_cast<std::streamsize>(text.size()));
        const auto size = static_cast<qsizetype>(io.in.gcount());
        if (size > reader::kMaxFileSize) {
            Message(
                io,
                QStringLiteral("standard input: larger than %1 bytes").arg(reader::kMaxFileSize));
            return std::nullopt;
        }
        parsed = reader::ParseConfigText(QByteArray(text.data(), size));
    } else {
        parsed = reader::LoadConfigFile(file);
    }
    if (!parsed.Ok()) {
        Message(io, (file == QLatin1String("-") ? QStringLiteral("standard input") : file) +
                        QStringLiteral(": ") + parsed.ProblemsText());
        return std::nullopt;
    }
    return parsed.config;
}

// Lets a command refuse a bad path before it spends time on the reader. It tests without creating
// or opening the file, so the later save can still fail and has to be checked.
bool CheckDestination(const QString& path, const Io& io) {
    if (path == QLatin1String("-"))
        return true;
    const QFileInfo info(path);
    // The folder's permissions are tested, not those of an existing file. For a bare file name
    // this is the current folder.
    const QFileInfo folder(info.absolutePath());
    QString reason;
    if (info.exists() && !info.isFile())
        reason = QStringLiteral("not a regular file");
    else if (!folder.exists())
        reason = QString::fromLocal8Bit(std::strerror(ENOENT));
    else if (!folder.isDir())
        reason = QString::fromLocal8Bit(std::strerror(ENOTDIR));
    else if (access(QFile::encodeName(folder.filePath()).constData(), W_OK | X_OK) != 0)
        reason = QString::fromLocal8Bit(std::strerror(errno));
    if (reason.isEmpty())
        return true;
    Message(io, QStringLiteral("cannot write %1: %2").arg(path, reason));
    return false;
}

} // namespace cli
