// The commands of klx45r, once the command line is parsed. Each prints its
// result (text or JSON) and answers its exit status.
#pragma once

#include "ExitStatus.h"
#include "Output.h"
#include "Target.h"

#include <QString>

namespace cli {

struct ScanOptions {
    int from = 1;
    int to = 254;
};
ExitStatus Scan(const ScanOptions& options, const Io& io);

// The commands below act on target.addresses.front(): the caller refuses a list.
ExitStatus Info(const Target& target, const Io& io);
ExitStatus Read(const Target& target, const QString& file, const Io& io);
ExitStatus Diff(const Target& target, const QString& file, bool network, const Io& io);

struct ApplyOptions {
    QString file;
    bool dryRun = false;
    bool network = false;
    bool keepGoing = false;
};
// Reader by reader, in the order of target.addresses.
ExitStatus Apply(const Target& target, const ApplyOptions& options, const Io& io);

} // namespace cli
