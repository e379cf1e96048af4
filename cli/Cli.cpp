#include "Cli.h"

#include "Commands.h"
#include "Interrupt.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

namespace cli {
namespace {

const char* const kExitFooter =
    "Exit status: 0 done; 1 diff found differences; 2 bad command line; 3 a file (standard\n"
    "output included) could not be read, parsed or written; 4 a reader did not answer; 5 a\n"
    "reader refused (answered an error status); 6 written values read back different; 130\n"
    "interrupted.";

const char* const kTryHelp = "Run 'klx45r --help' or 'klx45r COMMAND --help'.\n";

// The commands that only group others, and the ones they group.
const std::map<std::string, std::vector<std::string>> kGroups = {{"clock", {"show", "sync", "set"}},
                                                                 {"password", {"set", "clear"}}};

const std::map<std::string, AuditFormat> kAuditFormats = {
    {"text", AuditFormat::Text}, {"csv", AuditFormat::Csv}, {"jsonl", AuditFormat::Jsonl}};

// The connection options of one command, to tell an option given empty from
// one not given.
struct ConnectionFlags {
    CLI::Option* ethernet;
    CLI::Option* hostIp;
    CLI::Option* rs485;
    CLI::Option* settings;
};

struct RawConnection {
    std::string ethernet;
    std::string hostIp;
    std::string rs485;
    std::string settings;
};

// The options every command that talks to a reader takes.
ConnectionFlags AddConnectionOptions(CLI::App* command, RawConnection& c) {
    CLI::Option* ethernet =
        command->add_option("--ethernet", c.ethernet, "Reach the reader at this IP over Ethernet")
            ->type_name("READER_IP");
    CLI::Option* host = command
                            ->add_option("--host-ip", c.hostIp,
                                         "This computer's IP the reader answers to (Ethernet)")
                            ->type_name("IP");
    CLI::Option* rs485 =
        command
            ->add_option("--rs485", c.rs485,
                         "The reader's RS-485 address; apply takes a list or a range: 3,5,7 or 3-7")
            ->type_name("ADDRESSES");
    rs485->excludes(ethernet);
    host->excludes(rs485);
    CLI::Option* settings =
        command
            ->add_option("--settings", c.settings,
                         "The desktop program's settings file to take the connection from")
            ->type_name("FILE");
    return {ethernet, host, rs485, settings};
}

ConnectionOptions Given(const ConnectionFlags& flags, const RawConnection& raw) {
    ConnectionOptions c;
    const auto take = [](CLI::Option* option, const std::string& value) {
        return option->count() > 0 ? std::optional<std::string>(value) : std::nullopt;
    };
    c.ethernet = take(flags.ethernet, raw.ethernet);
    c.hostIp = take(flags.hostIp, raw.hostIp);
    c.rs485 = take(flags.rs485, raw.rs485);
    c.settings = take(flags.settings, raw.settings);
    return c;
}

struct Parsed {
    bool json = false;
    RawConnection connection;
    std::string from = "1";
    std::string to = "254";
    ApplyOptions apply;
    std::string file;
    bool network = false;
    std::string moment;
    bool yes = false;
    std::string newAddress;
    AuditOptions audit;
    std::string auditFormat = "text";
    std::string auditLog;
};

bool IsCommand(const CLI::App& app, const std::string& name) {
    const std::vector<const CLI::App*> commands = app.get_subcommands({});
    return std::any_of(commands.begin(), commands.end(),
                       [&](const CLI::App* c) { return c->get_name() == name; });
}

bool Has(const std::vector<std::string>& args, const char* word) {
    return std::find(args.begin(), args.end(), word) != args.end();
}

// What a user meets before CLI11 would say it less plainly: options before
// the command, a group without its command. Empty when the line may go on.
QString EarlyProblem(const std::vector<std::string>& args, const CLI::App& app) {
    if (args.empty() || Has(args, "--help") || Has(args, "-h"))
        return QString();
    const std::string& first = args.front();
    if (first.rfind('-', 0) == 0) {
        if (first == "--version")
            return QString();
        const auto command = std::find_if(args.begin(), args.end(), [&](const std::string& a) {
            return a.rfind('-', 0) != 0 && IsCommand(app, a);
        });
        QStringList line{QStringLiteral("klx45r")};
        if (command != args.end())
            line << QString::fromStdString(*command);
        for (const std::string& a : args)
            if (command == args.end() || &a != &*command)
                line << QString::fromStdString(a);
        return QStringLiteral("options follow the command: %1").arg(line.join(QLatin1Char(' ')));
    }
    const auto group = kGroups.find(first);
    if (group != kGroups.end() &&
        std::none_of(group->second.begin(), group->second.end(),
                     [&](const std::string& c) { return Has(args, c.c_str()); })) {
        QStringList names;
        for (const std::string& c : group->second)
            names << QString::fromStdString(c);
        const QString last = names.takeLast();
        return QStringLiteral("%1 needs %2 or %3")
            .arg(QString::fromStdString(first), names.join(QStringLiteral(", ")), last);
    }
    return QString();
}

int Usage(const Io& io, const QString& text) {
    Message(io, text);
    io.err << kTryHelp;
    return kExitUsage;
}

int RunCommand(const std::vector<std::string>& args, Io& io) {
    Parsed p;
    CLI::App app{"Sets up KLX45R RFID access readers from scripts.", "klx45r"};
    app.set_version_flag("--version", std::string("klx45r ") + KLX_VERSION);
    app.require_subcommand(1, 1);
    app.footer(kExitFooter);

    CLI::App* scan = app.add_subcommand("scan", "Find the readers on the RS-485 bus");
    scan->add_option("--from", p.from, "First address asked")
        ->type_name("N")
        ->capture_default_str();
    scan->add_option("--to", p.to, "Last address asked")->type_name("N")->capture_default_str();

    CLI::App* info = app.add_subcommand("info", "Show one reader's identity and read-out");
    CLI::App* read = app.add_subcommand("read", "Save one reader's configuration to a file");
    read->add_option("-o,--output", p.file, "The configuration file to write; - standard output")
        ->required()
        ->type_name("FILE");
    CLI::App* diff =
        app.add_subcommand("diff", "Show what differs between one reader and a configuration file");
    diff->add_option("FILE", p.file, "The configuration file; - standard input")->required();
    diff->add_flag("--network", p.network, "Compare the network settings too");
    CLI::App* apply = app.add_subcommand(
        "apply", "Write a configuration file to readers, reader by reader, verifying each");
    apply->add_option("FILE", p.file, "The configuration file; - standard input")->required();
    apply->add_flag("--dry-run", p.apply.dryRun, "Show what would be written; write nothing");
    apply->add_flag("--network", p.apply.network, "Apply the network settings too (one reader)");
    apply->add_flag("--keep-going", p.apply.keepGoing,
                    "Go on with the other readers after one fails");

    CLI::App* clock = app.add_subcommand("clock", "Show or set one reader's clock");
    clock->require_subcommand(1, 1);
    CLI::App* clockShow = clock->add_subcommand("show", "Show the reader's date and time");
    CLI::App* clockSync =
        clock->add_subcommand("sync", "Set the reader's clock to this computer's");
    CLI::App* clockSet = clock->add_subcommand("set", "Set the reader's clock to TIME");
    clockSet
        ->add_option("TIME", p.moment,
                     "Local date and time, 2026-12-15T09:30:00; with a zone (Z, +01:00) that "
                     "moment in local time")
        ->required();
    CLI::App* reset = app.add_subcommand("reset", "Restore one reader's factory settings");
    reset->add_flag("--yes", p.yes, "Do not ask");
    CLI::App* password = app.add_subcommand("password", "Set or clear one reader's web password");
    password->require_subcommand(1, 1);
    CLI::App* passwordSet =
        password->add_subcommand("set", "Set the web password read from standard input");
    CLI::App* passwordClear = password->add_subcommand("clear", "Remove the web password");
    CLI::App* address = app.add_subcommand("address", "Change one reader's RS-485 address");
    address->add_option("NEW", p.newAddress, "The new address, 1 to 254")->required();

    CLI::App* audit =
        app.add_subcommand("audit", "Print one reader's transactions, taking them off the reader");
    audit->add_flag("--follow", p.audit.follow,
                    "Go on printing them as they come until interrupted");
    audit->add_option("--format", p.auditFormat, "text, csv or jsonl (one JSON document a line)")
        ->type_name("FORMAT");
    audit->add_option("--log", p.auditLog, "Append them to FILE in the audit log's format")
        ->type_name("FILE");

    std::map<const CLI::App*, ConnectionFlags> connections;
    for (CLI::App* command : {scan, info, read, diff, apply, clockShow, clockSync, clockSet, reset,
                              passwordSet, passwordClear, address, audit}) {
        command->add_flag("--json", p.json, "Print one JSON document");
        if (command != scan)
            connections[command] = AddConnectionOptions(command, p.connection);
    }
    for (CLI::App* command : app.get_subcommands({}))
        command->footer(kExitFooter);

    // CLI11 would first say that a command is missing.
    if (!args.empty() && args.front().rfind('-', 0) != 0 && !IsCommand(app, args.front()))
        return Usage(
            io, QStringLiteral("unknown command: %1").arg(QString::fromStdString(args.front())));
    if (const QString early = EarlyProblem(args, app); !early.isEmpty())
        return Usage(io, early);
    try {
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e, io.out, io.err);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e, io.out, io.err);
    } catch (const CLI::ParseError& e) {
        return Usage(io, QString::fromStdString(e.what()));
    }
    io.json = p.json;

    if (scan->parsed()) {
        const std::optional<std::uint16_t> from = ParseAddress(p.from);
        const std::optional<std::uint16_t> to = ParseAddress(p.to);
        if (!from || !to)
            return Usage(io, QStringLiteral("%1: not an address from 1 to 254: %2")
                                 .arg(from ? QStringLiteral("--to") : QStringLiteral("--from"),
                                      QString::fromStdString(from ? p.to : p.from)));
        if (*from > *to)
            return Usage(io, QStringLiteral("scan: --from must not be above --to"));
        return Scan({*from, *to}, io);
    }
    const auto kind = kAuditFormats.find(p.auditFormat);
    if (audit->parsed() && kind == kAuditFormats.end())
        return Usage(io, QStringLiteral("--format: %1 is not text, csv or jsonl")
                             .arg(QString::fromStdString(p.auditFormat)));
    const std::optional<std::uint16_t> newAddress = ParseAddress(p.newAddress);
    if (address->parsed() && !newAddress)
        return Usage(io, QStringLiteral("NEW: not an address from 1 to 254: %1")
                             .arg(QString::fromStdString(p.newAddress)));
    if (read->parsed() && p.file == "-" && p.json)
        return Usage(io, QStringLiteral("read -o - writes the file to standard output; --json "
                                        "cannot share it"));

    CLI::App* command = app.get_subcommands().front();
    if (!command->get_subcommands().empty())
        command = command->get_subcommands().front();
    QString error;
    ExitStatus unusable = kExitUsage;
    const std::optional<Target> target =
        ResolveTarget(Given(connections.at(command), p.connection), &error, &unusable);
    if (!target) {
        if (unusable == kExitUsage)
            return Usage(io, error);
        Message(io, error);
        return unusable;
    }
    if (!apply->parsed() && target->addresses.size() > 1) {
        const std::string name = app.get_subcommands().front()->get_name();
        return Usage(io, QStringLiteral("%1 acts on one reader; --rs485 names %2")
                             .arg(QString::fromStdString(name))
                             .arg(target->addresses.size()));
    }
    const QString file = QString::fromStdString(p.file);
    if (info->parsed())
        return Info(*target, io);
    if (read->parsed())
        return Read(*target, file, io);
    if (diff->parsed())
        return Diff(*target, file, p.network, io);
    if (apply->parsed()) {
        p.apply.file = file;
        return Apply(*target, p.apply, io);
    }
    if (clockShow->parsed())
        return Clock(*target, ClockAction::Show, {}, io);
    if (clockSync->parsed())
        return Clock(*target, ClockAction::Sync, {}, io);
    if (clockSet->parsed()) {
        const QDateTime moment = QDateTime::fromString(
            QString::fromStdString(p.moment).replace(QLatin1Char(' '), QLatin1Char('T')),
            Qt::ISODate);
        if (!moment.isValid())
            return Usage(
                io, QStringLiteral("clock set: not a date and time: %1 (give 2026-12-15T09:30:00)")
                        .arg(QString::fromStdString(p.moment)));
        // The reader keeps local time: a moment given in a zone or with an
        // offset is that moment here.
        return Clock(*target, ClockAction::Set, moment.toLocalTime(), io);
    }
    if (reset->parsed())
        return Reset(*target, p.yes, io);
    if (passwordSet->parsed())
        return SetPassword(*target, io);
    if (passwordClear->parsed())
        return ClearPassword(*target, io);
    if (audit->parsed()) {
        // One JSON document per transaction: the stream cannot wait for its end.
        p.audit.format = p.json ? AuditFormat::Jsonl : kind->second;
        p.audit.log = QString::fromStdString(p.auditLog);
        return Audit(*target, p.audit, io);
    }
    return ChangeAddress(*target, *newAddress, io);
}

} // namespace

int Run(const std::vector<std::string>& args, const Streams& streams) {
    Io io{streams.in,           streams.out, streams.err, false, streams.errIsTerminal,
          streams.inIsTerminal, {},          false};
    int status = RunCommand(args, io);
    if (Interrupted() && status != kExitInterrupted) {
        Message(io, QStringLiteral("interrupted"));
        status = kExitInterrupted;
    }
    // A failing command asked for JSON says so in JSON too.
    if (Has(args, "--json") && status != kExitOk && status != kExitDifferent &&
        !io.documentPrinted && io.out.good())
        PrintJsonError(io, status);
    errno = 0;
    if (!OutputWritten(io)) {
        const int reason = errno;
        Message(io, reason != 0 ? QStringLiteral("cannot write standard output: %1")
                                      .arg(QString::fromLocal8Bit(std::strerror(reason)))
                                : QStringLiteral("cannot write standard output"));
        if (status != kExitInterrupted)
            status = kExitFile;
    }
    return status;
}

} // namespace cli
