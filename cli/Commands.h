// The commands of klx45r, once the command line is parsed. Each prints its
// result (text or JSON) and answers its exit status.
#pragma once

#include "ExitStatus.h"
#include "Output.h"
#include "Recording.h"
#include "Target.h"

#include <QDateTime>
#include <QString>

namespace cli {

struct ScanOptions {
    int from = 1;
    int to = 254;
};
ExitStatus Scan(const ScanOptions& options, const Io& io);

// The commands below act on target.addresses.front(): the caller refuses a list.
ExitStatus Info(const Target& target, const Io& io);
ExitStatus Read(const Target& target, const QString& file, const Io& io, Recorder& record);
ExitStatus Diff(const Target& target, const QString& file, bool network, const Io& io);

struct ApplyOptions {
    QString file;
    bool dryRun = false;
    bool network = false;
    bool keepGoing = false;
};
// Reader by reader, in the order of target.addresses.
ExitStatus Apply(const Target& target, const ApplyOptions& options, const Io& io, Recorder& record);

enum class ClockAction { Show, Sync, Set };
// Set: `moment` is the reader's new local time; Sync takes the PC's.
ExitStatus Clock(const Target& target, ClockAction action, const QDateTime& moment, const Io& io,
                 Recorder& record);
// Asks on the terminal unless `confirmed`; refuses without a terminal.
ExitStatus Reset(const Target& target, bool confirmed, const Io& io, Recorder& record);
// The new password is read from io.in; nothing there clears nothing.
ExitStatus SetPassword(const Target& target, const Io& io, Recorder& record);
ExitStatus ClearPassword(const Target& target, const Io& io, Recorder& record);
// Moves the reader to `newAddress` and checks that it answers there.
ExitStatus ChangeAddress(const Target& target, std::uint16_t newAddress, const Io& io,
                         Recorder& record);

enum class AuditFormat { Text, Csv, Jsonl };
struct AuditOptions {
    bool follow = false; // else: what the reader holds now, then stop
    AuditFormat format = AuditFormat::Text;
    QString log; // appended in the audit log's format; empty: none
};
// Reads each reader, compares it with its latest stored version and
// records what it found; kExitDifferent when any reader drifted.
ExitStatus Check(const Target& target, const Io& io, Recorder& record);

// Prints the reader's transactions as they come, each once and in order.
ExitStatus Audit(const Target& target, const AuditOptions& options, const Io& io);

} // namespace cli
