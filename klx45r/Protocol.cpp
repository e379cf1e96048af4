/*
 * Packs numbers into payload bytes, unpacks them again, and maps commands to operation names. The
 * writer appends to a vector it only borrows; the reader walks a borrowed vector with one position
 * and an error flag that stays set, so a caller can decode a whole request and check Ok() once at
 * the end. Both name lookups rest on the order of a single table.
 */
#include "Protocol.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace klx45r {

void ByteWriter::Put16(std::uint16_t v) {
    Put8(static_cast<std::uint8_t>(v & 0xFF));
    Put8(static_cast<std::uint8_t>(v >> 8));
}

void ByteWriter::Put32(std::uint32_t v) {
    Put16(static_cast<std::uint16_t>(v & 0xFFFF));
    Put16(static_cast<std::uint16_t>(v >> 16));
}

void ByteWriter::PutBytes(const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    out_.insert(out_.end(), bytes, bytes + size);
}

std::uint8_t ByteReader::Get8() {
    if (pos_ >= in_.size()) {
        ok_ = false;
        return 0;
    }
    return in_[pos_++];
}

std::uint16_t ByteReader::Get16() {
    // The low byte is read in its own statement because C++ does not fix the order in which the
    // operands of | are evaluated. Bytes 34 12 give 0x1234.
    const std::uint16_t low = Get8();
    return static_cast<std::uint16_t>(low | (Get8() << 8));
}

std::uint32_t ByteReader::Get32() {
    const std::uint32_t low = Get16();
    return low | (static_cast<std::uint32_t>(Get16()) << 16);
}

void ByteReader::GetBytes(void* out, std::size_t size) {
    // All or nothing: with 3 bytes left and size 4, out is zeroed and the position stays put.
    // Subtracting instead of adding size to pos_ avoids overflow.
    if (in_.size() - std::min(pos_, in_.size()) < size) {
        ok_ = false;
        std::memset(out, 0, size);
        return;
    }
    std::memcpy(out, in_.data() + pos_, size);
    pos_ += size;
}

const std::vector<std::string>& OperationNames() {
    // From the sixth entry on, the order must match the Command enumerators, since CommandName
    // finds names by position.
    static const std::vector<std::string> names = {
        "DllStart",       "DllStop",          "DllStarted",         "SetServerIp",
        "SetReaderIp",    "GetDeviceMode",    "SetDeviceMode",      "GetVersion",
        "ReadSerial",     "GetReaderAddr",    "SetReaderAddr",      "GetRfChannelsStat",
        "GetTagMemTime",  "GetDumping",       "SetChannelActivity", "SetTagMemTime",
        "SetDumping",     "GetAccessConfig",  "SetAccessConfig",    "ResetReaderParams",
        "SetWebPassword", "ClearWebPassword", "GetNetworkConfig",   "SetNetworkConfig",
        "GetWebName",     "SetWebName",       "GetDateTime",        "SetDateTime",
        "GetInputsState", "StartRadioTest",   "StopRadioTest",      "GetRelayParams",
        "SetRelayParams", "SetRelayActivity", "GetRadioConfig",     "SetRadioConfig",
        "GetNumTags",     "AskTransaction",   "ClearTransactions"};
    return names;
}

const std::string& CommandName(Command command) {
    // The reader commands follow the five operations of the library itself.
    constexpr std::size_t kLibraryOperations = 5;
    return OperationNames()[kLibraryOperations + static_cast<std::size_t>(command)];
}

std::string CanonicalOperationName(const std::string& name) {
    const auto equalNoCase = [&name](const std::string& candidate) {
        // The size test comes first because std::equal reads name for as long as candidate lasts.
        return candidate.size() == name.size() &&
               std::equal(candidate.begin(), candidate.end(), name.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) ==
                          std::tolower(static_cast<unsigned char>(b));
               });
    };
    const auto& names = OperationNames();
    const auto found = std::find_if(names.begin(), names.end(), equalNoCase);
    return found == names.end() ? std::string() : *found;
}

} // namespace klx45r
