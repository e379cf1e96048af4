// How a command joins the command line: each command adds its sub-command,
// its options and its callback beside its function (AddScan next to Scan),
// and what every reader command takes is here: the connection options,
// --json, and the reader they name.
#pragma once

#include "ExitStatus.h"
#include "Output.h"
#include "Target.h"

#include <QString>

#include <optional>
#include <string>

namespace CLI {
class App;
class Option;
} // namespace CLI

namespace cli {

// The run a command's callback reports into.
struct Invocation {
    Io& io;
    int status = kExitOk;
    // Says what is wrong with the command line (and how to get help); the
    // status becomes the usage status.
    void Usage(const QString& text);
};

// --json, which every command takes.
void AddJsonFlag(CLI::App* command, Invocation& run);

// The connection options of a command that talks to readers, and --json.
class ReaderOptions {
public:
    ReaderOptions(CLI::App* command, Invocation& run);
    // The readers the options name, one unless `many`; nothing after saying
    // why (the run's status set).
    std::optional<Target> Resolve(Invocation& run, bool many = false) const;
    // --settings as given; empty when not given.
    QString SettingsFile() const { return QString::fromStdString(settings_); }

private:
    const CLI::App* command_;
    std::string ethernet_, hostIp_, rs485_, settings_;
    CLI::Option* ethernetOption_;
    CLI::Option* hostIpOption_;
    CLI::Option* rs485Option_;
    CLI::Option* settingsOption_;
};

// The commands, in the order --help lists them.
void AddScan(CLI::App& app, Invocation& run);
void AddInfo(CLI::App& app, Invocation& run);
void AddRead(CLI::App& app, Invocation& run);
void AddDiff(CLI::App& app, Invocation& run);
void AddApply(CLI::App& app, Invocation& run);
void AddClock(CLI::App& app, Invocation& run);
void AddReset(CLI::App& app, Invocation& run);
void AddPassword(CLI::App& app, Invocation& run);
void AddAddress(CLI::App& app, Invocation& run);
void AddAudit(CLI::App& app, Invocation& run);
void AddCheck(CLI::App& app, Invocation& run);
void AddFleet(CLI::App& app, Invocation& run);

} // namespace cli
