/*
 * Registers the options shared by the reader commands and turns them into a Target after parsing.
 * The constructor of ReaderOptions binds CLI11 to its members, the parse fills them, and Resolve,
 * called from a command's callback, reads them back. Mistakes go through the Invocation, whose
 * status becomes the result of the run.
 */
#include "CommandLine.h"

#include <CLI/CLI.hpp>

namespace cli {

// Only reports and sets the status; the caller still has to return without running the command.
void Invocation::Usage(const QString& text) {
    Message(io, text);
    io.err << "Run 'klx45r --help' or 'klx45r COMMAND --help'.\n";
    status = kExitUsage;
}

void AddJsonFlag(CLI::App* command, Invocation& run) {
    command->add_flag("--json", run.io.json, "Print one JSON document");
}

// CLI11 keeps references to the string members, so the object must stay at one address until the
// parse is over. The commands hold it in a shared pointer for that.
ReaderOptions::ReaderOptions(CLI::App* command, Invocation& run) : command_(command) {
    AddJsonFlag(command, run);
    ethernetOption_ =
        command->add_option("--ethernet", ethernet_, "Reach the reader at this IP over Ethernet")
            ->type_name("READER_IP");
    hostIpOption_ = command
                        ->add_option("--host-ip", hostIp_,
                                     "This computer's IP the reader answers to (Ethernet)")
                        ->type_name("IP");
    rs485Option_ =
        command
            ->add_option("--rs485", rs485_,
                         "The reader's RS-485 address; apply takes a list or a range: 3,5,7 or 3-7")
            ->type_name("ADDRESSES");
    rs485Option_->excludes(ethernetOption_);
    hostIpOption_->excludes(rs485Option_);
    settingsOption_ =
        command
            ->add_option("--settings", settings_,
                         "The desktop program's settings file to take the connection from")
            ->type_name("FILE");
}

std::optional<Target> ReaderOptions::Resolve(Invocation& run, bool many) const {
    // An option given empty is given: an empty script variable names no reader.
    const auto given = [](const CLI::Option* option, const std::string& value) {
        return option->count() > 0 ? std::optional<std::string>(value) : std::nullopt;
    };
    ConnectionOptions options;
    options.ethernet = given(ethernetOption_, ethernet_);
    options.hostIp = given(hostIpOption_, hostIp_);
    options.rs485 = given(rs485Option_, rs485_);
    options.settings = given(settingsOption_, settings_);
    QString error;
    ExitStatus unusable = kExitUsage;
    std::optional<Target> target = ResolveTarget(options, &error, &unusable);
    if (!target) {
        // Only a mistake in the command line gets the hint about --help; other causes keep the
        // status ResolveTarget gave.
        if (unusable == kExitUsage) {
            run.Usage(error);
        } else {
            Message(run.io, error);
            run.status = unusable;
        }
        return std::nullopt;
    }
    if (!many && target->addresses.size() > 1) {
        // A command two levels down is named by its group: "clock show" with three addresses is
        // reported as "clock acts on one reader; --rs485 names 3".
        const CLI::App* named =
            command_->get_parent() != nullptr && command_->get_parent()->get_parent() != nullptr
                ? command_->get_parent()
                : command_;
        run.Usage(QStringLiteral("%1 acts on one reader; --rs485 names %2")
                      .arg(QString::fromStdString(named->get_name()))
                      .arg(target->addresses.size()));
        return std::nullopt;
    }
    return target;
}

} // namespace cli
