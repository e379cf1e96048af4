/*
 * Turns the arguments into one command run and one exit status. RunCommand builds the CLI11 app,
 * lets each Add function hang its sub-command on it, and screens the line with IsCommand and
 * EarlyProblem before CLI11 parses it. The command itself runs inside that parse and leaves its
 * status in the shared Invocation. Run owns the Io which all of them use, and afterwards corrects
 * the status for missing recording, interruption and failed output, in that order.
 */
#include "Cli.h"

#include "CommandLine.h"
#include "Interrupt.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>

namespace cli {
namespace {

// The numbers are typed by hand, so a change to the exit statuses has to be carried over here.
const char* const kExitFooter =
    "Exit status: 0 done; 1 diff or fleet diff found differences, check found drift; 2 bad\n"
    "command line; 3 a file (standard output included) or the fleet inventory could not be\n"
    "read, parsed or written; 4 a reader did not answer; 5 a reader refused (answered an error\n"
    "status); 6 written values read back different; 7 done, but not recorded in the fleet\n"
    "inventory; 130 interrupted.";

// The commands that only group others, and the ones they group.
const std::map<std::string, std::vector<std::string>> kGroups = {
    {"clock", {"show", "sync", "set"}},
    {"password", {"set", "clear"}},
    {"fleet", {"list", "show", "label", "diff", "export", "find", "report"}}};

// The empty filter makes CLI11 return all sub-commands of the app; without an argument it would
// return only those already parsed, which before the parse is none.
bool IsCommand(const CLI::App& app, const std::string& name) {
    const std::vector<const CLI::App*> commands = app.get_subcommands({});
    return std::any_of(commands.begin(), commands.end(),
                       [&](const CLI::App* c) { return c->get_name() == name; });
}

// Matches a whole argument at any position, so an option's value that equals the word counts as
// well.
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
        // Builds the corrected line for the message: "--rs485 5 check" becomes "klx45r check
        // --rs485 5".
        QStringList line{QStringLiteral("klx45r")};
        if (command != args.end())
            line << QString::fromStdString(*command);
        // Compares addresses, not text, so only the word moved to the front is left out and a
        // second equal word stays.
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
        // Taken off so that it can follow the "or": a bare "clock" gives "clock needs show, sync
        // or set". The list must not be empty, which holds for each group in kGroups.
        const QString last = names.takeLast();
        return QStringLiteral("%1 needs %2 or %3")
            .arg(QString::fromStdString(first), names.join(QStringLiteral(", ")), last);
    }
    return QString();
}

// Returns the status the command left, or the usage status when the line is refused. The
// Invocation is declared before the app because the app's callbacks refer to it.
int RunCommand(const std::vector<std::string>& args, Io& io) {
    Invocation run{io};
    CLI::App app{"Sets up KLX45R RFID access readers from scripts.", "klx45r"};
    app.set_version_flag("--version", std::string("klx45r ") + KLX_VERSION);
    app.require_subcommand(1, 1);
    app.footer(kExitFooter);
    for (const auto add : {AddScan, AddInfo, AddRead, AddDiff, AddApply, AddClock, AddReset,
                           AddPassword, AddAddress, AddAudit, AddCheck, AddFleet})
        add(app, run);
    for (CLI::App* command : app.get_subcommands({}))
        command->footer(kExitFooter);

    // CLI11 would first say that a command is missing.
    if (!args.empty() && args.front().rfind('-', 0) != 0 && !IsCommand(app, args.front())) {
        run.Usage(QStringLiteral("unknown command: %1").arg(QString::fromStdString(args.front())));
        return run.status;
    }
    if (const QString early = EarlyProblem(args, app); !early.isEmpty()) {
        run.Usage(early);
        return run.status;
    }
    // The command runs from its callback, once the whole line is parsed.
    try {
        // CLI11's vector overload of parse takes the arguments last first.
        std::vector<std::string> reversed(args.rbegin(), args.rend());
        app.parse(reversed);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e, io.out, io.err);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e, io.out, io.err);
    } catch (const CLI::ParseError& e) {
        // The help and version exceptions derive from ParseError, so their handlers have to stand
        // above this one; otherwise --help would end as a usage error.
        run.Usage(QString::fromStdString(e.what()));
    }
    return run.status;
}

} // namespace

// The corrections after the command build on each other. Only a 0 becomes "not recorded", so a
// drift or a failure is kept; an interrupt then replaces whatever is there. The JSON test looks at
// the raw arguments because a line that fails to parse may never have set io.json.
int Run(const std::vector<std::string>& args, const Streams& streams) {
    // Filled by position, with errIsTerminal before inIsTerminal, the reverse of their order in
    // Streams.
    Io io{streams.in,           streams.out, streams.err, false, streams.errIsTerminal,
          streams.inIsTerminal, {},          false};
    int status = RunCommand(args, io);
    if (io.notRecorded && status == kExitOk)
        status = kExitNotRecorded;
    if (Interrupted() && status != kExitInterrupted) {
        Message(io, QStringLiteral("interrupted"));
        status = kExitInterrupted;
    }
    // A failing command asked for JSON says so in JSON too.
    if (Has(args, "--json") && status != kExitOk && status != kExitDifferent &&
        !io.documentPrinted && io.out.good())
        PrintJsonError(io, status);
    // Cleared so that a value found after the failed write belongs to it; 0 means that no reason
    // is known. The check comes last so that it covers the JSON error too.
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
