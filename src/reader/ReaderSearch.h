// Asking one RS-485 address whether a reader is there, and what its answer
// means: the one classification the command line's scan and the desktop
// program's reader search both print.
#pragma once

#include <array>
#include <cstdint>

namespace reader {

enum class Presence {
    Absent,          // time-out: no reader at the address
    Found,           // the reader answered its version
    Damaged,         // an answer came, damaged (Bad CRC, Data Error): a reader is there
    Refused,         // a reader answered an error status (Invalid Param, Invalid Command)
    InterfaceFailed, // the interface failed: nothing further can be asked
};

struct AddressAnswer {
    std::uint16_t address = 0;
    std::uint16_t status = 0;
    Presence presence = Presence::Absent;
    std::array<std::uint8_t, 2> firmware{}; // major, minor; Found only
    // A reader is there, whether or not its answer was whole.
    bool Present() const {
        return presence == Presence::Found || presence == Presence::Damaged ||
               presence == Presence::Refused;
    }
};

Presence PresenceOf(std::uint16_t status);

// Asks the address for its version on the library as it is started now.
AddressAnswer AskAddress(std::uint16_t address);

} // namespace reader
