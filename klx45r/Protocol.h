// Requests and replies as they travel between the operations and a transport.
// Payloads are little-endian, in the order of the operation's arguments.
#pragma once

#include "Klx45Dll.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace klx45r {

enum class Command : std::uint8_t {
    GetDeviceMode,
    SetDeviceMode,
    GetVersion,
    ReadSerial,
    GetReaderAddr,
    SetReaderAddr,
    GetRfChannelsStat,
    GetTagMemTime,
    GetDumping,
    SetChannelActivity,
    SetTagMemTime,
    SetDumping,
    GetAccessConfig,
    SetAccessConfig,
    ResetReaderParams,
    SetWebPassword,
    ClearWebPassword,
    GetNetworkConfig,
    SetNetworkConfig,
    GetWebName,
    SetWebName,
    GetDateTime,
    SetDateTime,
    GetInputsState,
    StartRadioTest,
    StopRadioTest,
    GetRelayParams,
    SetRelayParams,
    SetRelayActivity,
    GetRadioConfig,
    SetRadioConfig,
    GetNumTags,
    AskTransaction,
    ClearTransactions
};

struct Request {
    Command command;
    std::vector<std::uint8_t> data;
};

struct Reply {
    DeviceStatus status = dsOK;
    std::vector<std::uint8_t> data;
    // A Timeout whose time-out has already passed while waiting for it.
    bool waited = false;
    // Why, for the trace: which readers collided.
    std::string note;
};

// A reply that carries no data.
inline Reply StatusReply(DeviceStatus status, bool waited = false) {
    Reply reply;
    reply.status = status;
    reply.waited = waited;
    return reply;
}

constexpr std::uint8_t kCommandCount = static_cast<std::uint8_t>(Command::ClearTransactions) + 1;

class ByteWriter {
public:
    explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}
    void Put8(std::uint8_t v) { out_.push_back(v); }
    void Put16(std::uint16_t v);
    void Put32(std::uint32_t v);
    void PutBytes(const void* data, std::size_t size);

private:
    std::vector<std::uint8_t>& out_;
};

// Reads past the end fail softly: Ok() turns false and zeros are returned.
class ByteReader {
public:
    explicit ByteReader(const std::vector<std::uint8_t>& in) : in_(in) {}
    std::uint8_t Get8();
    std::uint16_t Get16();
    std::uint32_t Get32();
    void GetBytes(void* out, std::size_t size);
    bool Ok() const { return ok_; }
    bool AtEnd() const { return pos_ >= in_.size(); }

private:
    const std::vector<std::uint8_t>& in_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// Every operation the library exports, for faults and the configuration file.
const std::vector<std::string>& OperationNames();
// The exported name of a reader command.
const std::string& CommandName(Command command);
// The exported name, case-insensitive; empty when there is no such operation.
std::string CanonicalOperationName(const std::string& name);

} // namespace klx45r
