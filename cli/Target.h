// Which readers a command talks to and how: the connection options of the
// command line, else the connection the desktop program's settings hold.
#pragma once

#include "ExitStatus.h"
#include "ReaderConfig.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cli {

// The connection options as given; an option given empty is given.
struct ConnectionOptions {
    std::optional<std::string> ethernet; // the reader's IP
    std::optional<std::string> hostIp;
    std::optional<std::string> rs485; // "5", "3,5,7", "3-7" or a mix: "1,3-5"
    std::optional<std::string> settings;
};

struct Target {
    bool ethernet = false;
    QString readerIp;
    QString hostIp;
    // RS-485: the readers, in the order given; Ethernet: the one address every
    // call carries.
    std::vector<std::uint16_t> addresses;

    reader::Connection ConnectionTo(std::uint16_t address) const;
};

// An address from 1 to 254 in decimal digits; leading zeros do not make it
// octal ("010" is 10).
std::optional<std::uint16_t> ParseAddress(const std::string& text);

// "3,5-7" -> 3 5 6 7; nothing and the reason in *error for a bad list, an
// address outside 1..254 or one named twice.
std::optional<std::vector<std::uint16_t>> ParseAddresses(const std::string& text, QString* error);

// The target the options name; nothing, the reason in *error and its exit
// status in *exit (usage, or a file error for a settings file that cannot
// be read) when they are not usable.
std::optional<Target> ResolveTarget(const ConnectionOptions& options, QString* error,
                                    ExitStatus* exit);

// Starts the device library on the target's interface; false when it does not start.
bool StartLibrary(const Target& target);

} // namespace cli
