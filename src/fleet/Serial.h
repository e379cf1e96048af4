// A reader's identity in the inventory: the 7 bytes of its serial number.
#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace fleet {

using Serial = std::array<std::uint8_t, 7>;

// "39 30 12 45 01 02 01", as the reader-configuration file writes it.
QString SerialHex(const Serial& serial);
// The 7 bytes in hex, with blanks, colons or nothing between them
// ("39 30 12 45 01 02 01", "39:30:12:45:01:02:01", "39301245010201").
std::optional<Serial> ParseSerialHex(const QString& text);
// The read-out's text form ("102-45-123039"); it adds two bytes together,
// so two readers may share it.
QString SerialReadOutText(const Serial& serial);

} // namespace fleet
