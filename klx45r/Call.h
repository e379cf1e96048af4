// One call of an exported operation: checks its arguments, builds the
// request, passes it on, hands back the answer and records the call.
//
//   return Call("GetTagMemTime").Address(addr).Channel(ch).Out(memTime)
//       .Send(Command::GetTagMemTime);
#pragma once

#include "Protocol.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace klx45r {

struct Library;

class Call {
public:
    enum class Shown { Bytes, Masked };

    explicit Call(const char* operation);

    Call& Address(std::uint16_t address);
    Call& Channel(std::uint16_t channel);
    Call& ChannelAt(const std::uint16_t* channel);
    Call& In(std::uint16_t value);
    Call& In(std::uint32_t value);
    Call& InBytes(const void* data, std::size_t size, Shown shown = Shown::Bytes);
    Call& Out(std::uint8_t* value) { return AddOut(value, 1, false); }
    Call& Out(std::uint16_t* value) { return AddOut(value, 2, false); }
    Call& Out(std::uint32_t* value) { return AddOut(value, 4, false); }
    Call& OutBytes(void* data, std::size_t size) { return AddOut(data, size, true); }
    // Why the call failed, for the end of its trace line and standard error.
    void Note(const std::string& reason) { note_ = reason; }

    // A reader operation, through the transport.
    DeviceStatus Send(Command command);
    // An operation of the library itself.
    DeviceStatus Local(const std::function<DeviceStatus(Library&)>& body);

private:
    struct OutSlot {
        void* target;
        std::size_t size;
        bool record;
    };

    Call& AddOut(void* target, std::size_t size, bool record);
    void Append(const std::string& token);
    Reply Exchange(Command command);
    DeviceStatus Deliver(const Reply& reply);
    DeviceStatus Finish(DeviceStatus status);

    std::string operation_;
    std::string text_;
    std::string note_;
    std::string replyNote_; // the trace's only
    bool valid_ = true;
    std::optional<std::uint16_t> address_;
    std::vector<std::uint8_t> payload_;
    std::vector<std::uint8_t> buffer_;
    std::vector<OutSlot> outs_;
};

} // namespace klx45r
