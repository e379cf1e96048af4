#include "Cli.h"

#include "Commands.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <map>

namespace cli {
namespace {

const char* const kExitFooter =
    "Exit status: 0 done; 1 diff found differences; 2 bad command line; 3 a file could not be\n"
    "read, parsed or written; 4 a reader did not answer; 5 a reader refused (answered an error\n"
    "status); 6 written values read back different; 130 interrupted.";

const char* const kTryHelp = "\nRun 'klx45r --help' or 'klx45r COMMAND --help'.\n";

constexpr int kMinAddress = 1;
constexpr int kMaxAddress = 254;

// The options every command that talks to a reader takes.
void AddConnectionOptions(CLI::App* command, ConnectionOptions& c) {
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
    command
        ->add_option("--settings", c.settings,
                     "The desktop program's settings file to take the connection from")
        ->type_name("FILE");
}

struct Parsed {
    bool json = false;
    ConnectionOptions connection;
    ScanOptions scan;
    ApplyOptions apply;
    std::string file;
    bool network = false;
    std::string moment;
    bool yes = false;
    int newAddress = 0;
    AuditOptions audit;
    std::string auditLog;
};

} // namespace

int Run(const std::vector<std::string>& args, const Streams& streams) {
    Parsed p;
    CLI::App app{"Sets up KLX45R RFID access readers from scripts.", "klx45r"};
    app.set_version_flag("--version", std::string("klx45r ") + KLX_VERSION);
    app.require_subcommand(1, 1);
    app.footer(kExitFooter);

    CLI::App* scan = app.add_subcommand("scan", "Find the readers on the RS-485 bus");
    scan->add_option("--from", p.scan.from, "First address asked")
        ->check(CLI::Range(kMinAddress, kMaxAddress))
        ->capture_default_str();
    scan->add_option("--to", p.scan.to, "Last address asked")
        ->check(CLI::Range(kMinAddress, kMaxAddress))
        ->capture_default_str();

    CLI::App* info = app.add_subcommand("info", "Show one reader's identity and read-out");
    CLI::App* read = app.add_subcommand("read", "Save one reader's configuration to a file");
    read->add_option("-o,--output", p.file, "The configuration file to write")
        ->required()
        ->type_name("FILE");
    CLI::App* diff =
        app.add_subcommand("diff", "Show what differs between one reader and a configuration file");
    diff->add_option("FILE", p.file, "The configuration file")->required();
    diff->add_flag("--network", p.network, "Compare the network settings too");
    CLI::App* apply = app.add_subcommand(
        "apply", "Write a configuration file to readers, reader by reader, verifying each");
    apply->add_option("FILE", p.file, "The configuration file")->required();
    apply->add_flag("--dry-run", p.apply.dryRun, "Show what would be written; write nothing");
    apply->add_flag("--network", p.apply.network, "Apply the network settings too");
    apply->add_flag("--keep-going", p.apply.keepGoing,
                    "Go on with the other readers after one fails");

    CLI::App* clock = app.add_subcommand("clock", "Show or set one reader's clock");
    clock->require_subcommand(1, 1);
    CLI::App* clockShow = clock->add_subcommand("show", "Show the reader's date and time");
    CLI::App* clockSync =
        clock->add_subcommand("sync", "Set the reader's clock to this computer's");
    CLI::App* clockSet = clock->add_subcommand("set", "Set the reader's clock to TIME");
    clockSet->add_option("TIME", p.moment, "Local date and time: 2026-12-15T09:30:00")->required();
    CLI::App* reset = app.add_subcommand("reset", "Restore one reader's factory settings");
    reset->add_flag("--yes", p.yes, "Do not ask");
    CLI::App* password = app.add_subcommand("password", "Set or clear one reader's web password");
    password->require_subcommand(1, 1);
    CLI::App* passwordSet =
        password->add_subcommand("set", "Set the web password read from standard input");
    CLI::App* passwordClear = password->add_subcommand("clear", "Remove the web password");
    CLI::App* address = app.add_subcommand("address", "Change one reader's RS-485 address");
    address->add_option("NEW", p.newAddress, "The new address")
        ->required()
        ->check(CLI::Range(kMinAddress, kMaxAddress));

    CLI::App* audit = app.add_subcommand("audit", "Print one reader's transactions");
    audit->add_flag("--follow", p.audit.follow,
                    "Go on printing them as they come until interrupted");
    audit->add_option("--format", p.audit.format, "text, csv or jsonl (one JSON document a line)")
        ->transform(CLI::CheckedTransformer(
            std::map<std::string, AuditFormat>{{"text", AuditFormat::Text},
                                               {"csv", AuditFormat::Csv},
                                               {"jsonl", AuditFormat::Jsonl}}));
    audit->add_option("--log", p.auditLog, "Append them to FILE in the audit log's format")
        ->type_name("FILE");

    for (CLI::App* command : {scan, info, read, diff, apply, clockShow, clockSync, clockSet, reset,
                              passwordSet, passwordClear, address, audit}) {
        command->add_flag("--json", p.json, "Print one JSON document");
        if (command != scan)
            AddConnectionOptions(command, p.connection);
    }
    for (CLI::App* command : app.get_subcommands({}))
        command->footer(kExitFooter);

    // CLI11 would first say that a command is missing.
    const std::vector<CLI::App*> commands = app.get_subcommands({});
    if (!args.empty() && args.front().rfind('-', 0) != 0 &&
        std::none_of(commands.begin(), commands.end(),
                     [&](const CLI::App* c) { return c->get_name() == args.front(); })) {
        streams.err << "klx45r: unknown command: " << args.front() << kTryHelp;
        return kExitUsage;
    }
    try {
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e, streams.out, streams.err);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e, streams.out, streams.err);
    } catch (const CLI::ParseError& e) {
        streams.err << "klx45r: " << e.what() << kTryHelp;
        return kExitUsage;
    }

    const Io io{streams.in, streams.out,           streams.err,
                p.json,     streams.errIsTerminal, streams.inIsTerminal};
    const auto usage = [&](const QString& text) {
        Message(io, text);
        return static_cast<int>(kExitUsage);
    };
    if (scan->parsed()) {
        if (p.scan.from > p.scan.to)
            return usage(QStringLiteral("scan: --from must not be above --to"));
        return Scan(p.scan, io);
    }
    QString error;
    const std::optional<Target> target = ResolveTarget(p.connection, &error);
    if (!target)
        return usage(error);
    if (!apply->parsed() && target->addresses.size() > 1) {
        const std::string name = app.get_subcommands().front()->get_name();
        return usage(QStringLiteral("%1 acts on one reader; --rs485 names %2")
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
            return usage(
                QStringLiteral("clock set: not a date and time: %1 (give 2026-12-15T09:30:00)")
                    .arg(QString::fromStdString(p.moment)));
        return Clock(*target, ClockAction::Set, moment, io);
    }
    if (reset->parsed())
        return Reset(*target, p.yes, io);
    if (passwordSet->parsed())
        return SetPassword(*target, io);
    if (passwordClear->parsed())
        return ClearPassword(*target, io);
    if (audit->parsed()) {
        // One JSON document per transaction: the stream cannot wait for its end.
        if (p.json)
            p.audit.format = AuditFormat::Jsonl;
        p.audit.log = QString::fromStdString(p.auditLog);
        return Audit(*target, p.audit, io);
    }
    return ChangeAddress(*target, static_cast<std::uint16_t>(p.newAddress), io);
}

} // namespace cli
