#include "Cli.h"

#include "Commands.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <functional>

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
};

} // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        bool errIsTerminal) {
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

    for (CLI::App* command : app.get_subcommands({})) {
        command->add_flag("--json", p.json, "Print one JSON document");
        command->footer(kExitFooter);
        if (command != scan)
            AddConnectionOptions(command, p.connection);
    }

    // CLI11 would first say that a command is missing.
    const std::vector<CLI::App*> commands = app.get_subcommands({});
    if (!args.empty() && args.front().rfind('-', 0) != 0 &&
        std::none_of(commands.begin(), commands.end(),
                     [&](const CLI::App* c) { return c->get_name() == args.front(); })) {
        err << "klx45r: unknown command: " << args.front() << kTryHelp;
        return kExitUsage;
    }
    try {
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e, out, err);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e, out, err);
    } catch (const CLI::ParseError& e) {
        err << "klx45r: " << e.what() << kTryHelp;
        return kExitUsage;
    }

    const Io io{out, err, p.json, errIsTerminal};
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
    p.apply.file = file;
    return Apply(*target, p.apply, io);
}

} // namespace cli
