// Which readers a command talks to and how: the connection options of the
// command line, else the connection the desktop program's settings hold.
#pragma once

#include "ReaderConfig.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace cli {

// The connection options as given; empty strings were not given.
struct ConnectionOptions {
    std::string ethernet; // the reader's IP
    std::string hostIp;
    std::string rs485; // "5", "3,5,7", "3-7" or a mix: "1,3-5"
    std::string settings;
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

// "3,5-7" -> 3 5 6 7; nothing and the reason in *error for a bad list, an
// address outside 1..254 or one named twice.
std::optional<std::vector<std::uint16_t>> ParseAddresses(const std::string& text, QString* error);

// The target the options name; nothing and the reason in *error when they
// are not usable.
std::optional<Target> ResolveTarget(const ConnectionOptions& options, QString* error);

// Starts the device library on the target's interface; false when it does not start.
bool StartLibrary(const Target& target);

} // namespace cli
