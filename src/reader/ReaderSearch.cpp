/*
 * Finds out whether a reader sits at an RS-485 address by asking for its version: AskAddress()
 * makes the call and PresenceOf() sorts the returned status.
 */
#include "ReaderSearch.h"

#include "Klx45Dll.h"

namespace reader {

Presence PresenceOf(std::uint16_t status) {
    switch (status) {
    case dsOK:
        return Presence::Found;
    case dsTimeout:
        return Presence::Absent;
    case dsInterfaceError:
        return Presence::InterfaceFailed;
    case dsBadCrc:
    case dsDataError:
        return Presence::Damaged;
    default:
        return Presence::Refused;
    }
}

AddressAnswer AskAddress(std::uint16_t address) {
    TReaderVersion version{};
    AddressAnswer answer;
    answer.address = address;
    answer.status = GetVersion(address, &version);
    answer.presence = PresenceOf(answer.status);
    // Without a good answer the firmware stays 0.0.
    if (answer.presence == Presence::Found)
        answer.firmware = {version.Bytes[5], version.Bytes[6]};
    return answer;
}

} // namespace reader
