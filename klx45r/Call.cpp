/*
 * Carries one library call from its arguments to its trace line. The chained methods fill
 * payload_, outs_ and text_ in the order they are called, and a bad argument only clears valid_,
 * so the chain runs on and the trace still shows the arguments. Send then goes through Exchange
 * and Deliver, while Local runs a body on the library itself. Both end in Finish, which records
 * the call whether it worked or not.
 */
#include "Call.h"

#include "Library.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace klx45r {
namespace {

std::string BytesText(const std::uint8_t* bytes, std::size_t size) {
    std::string text = "[";
    for (std::size_t i = 0; i < size; ++i) {
        text += (i == 0 ? "" : " ") + std::to_string(bytes[i]);
    }
    return text + "]";
}

// Starts at the last byte, the highest: 0x34 0x12 gives 0x1234, shown as 4660. The result has room
// for four bytes.
std::uint32_t LittleEndian(const std::uint8_t* bytes, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = size; i-- > 0;) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

} // namespace

Call::Call(const char* operation) : operation_(operation), text_(operation) {}

void Call::Append(const std::string& token) {
    text_ += " " + token;
}

// The address goes to the transport beside the payload, not in it, and also decides which faults
// match.
Call& Call::Address(std::uint16_t address) {
    address_ = address;
    Append(std::to_string(address));
    return *this;
}

Call& Call::Channel(std::uint16_t channel) {
    valid_ = valid_ && (channel == 1 || channel == 2);
    return In(channel);
}

Call& Call::ChannelAt(const std::uint16_t* channel) {
    if (channel == nullptr) {
        valid_ = false;
        Append("null");
        return *this;
    }
    return Channel(*channel);
}

Call& Call::In(std::uint16_t value) {
    ByteWriter(payload_).Put16(value);
    Append(std::to_string(value));
    return *this;
}

Call& Call::In(std::uint32_t value) {
    ByteWriter(payload_).Put32(value);
    Append(std::to_string(value));
    return *this;
}

Call& Call::InBytes(const void* data, std::size_t size, Shown shown) {
    if (data == nullptr) {
        valid_ = false;
        Append("null");
        return *this;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    ByteWriter(payload_).PutBytes(bytes, size);
    buffer_.assign(bytes, bytes + size);
    // A password never reaches the trace file.
    Append(shown == Shown::Masked ? "***" : BytesText(bytes, size));
    return *this;
}

// The order of the Out calls must be that of the fields in the answer, as Deliver cuts the data up
// by it.
Call& Call::AddOut(void* target, std::size_t size, bool record) {
    valid_ = valid_ && target != nullptr;
    outs_.push_back({target, size, record});
    return *this;
}

// With an invalid argument nothing is sent and no fault is used up.
DeviceStatus Call::Send(Command command) {
    if (!valid_) {
        return Finish(dsInvalidParam);
    }
    const Reply reply = Exchange(command);
    replyNote_ = reply.note;
    return Finish(reply.status == dsOK ? Deliver(reply) : reply.status);
}

Reply Call::Exchange(Command command) {
    Library& library = TheLibrary();
    Reply reply;
    unsigned sleepMs = 0;
    {
        std::lock_guard<std::mutex> lock(library.mutex);
        if (!library.transport) {
            reply.status = dsTimeout;
        } else if (const auto fault = library.faults.Take(operation_, address_)) {
            reply.status = *fault;
        } else {
            reply = library.transport->Exchange(address_, Request{command, payload_});
        }
        // A time-out has to cost its time, be it from a fault or a missing transport, unless the
        // transport has waited already. A clock that does not wait for real is moved on instead,
        // so no thread sleeps.
        if (reply.status == dsTimeout && !reply.waited) {
            const unsigned timeoutMs =
                library.transport ? library.transport->TimeoutMs() : library.bus.TimeoutMs();
            if (library.clock.WaitsForReal()) {
                sleepMs = timeoutMs;
            } else {
                library.clock.Advance(timeoutMs);
            }
        }
    }
    // Waiting holds no lock.
    std::this_thread::sleep_for(std::chrono::milliseconds(sleepMs));
    return reply;
}

DeviceStatus Call::Deliver(const Reply& reply) {
    std::size_t expected = 0;
    for (const OutSlot& out : outs_) {
        expected += out.size;
    }
    // Checked before the first copy, so an answer of the wrong size leaves the caller's variables
    // untouched. A 4-byte value and an 8-byte block need exactly 12 bytes.
    if (reply.data.size() != expected) {
        return dsDataError;
    }
    const std::uint8_t* next = reply.data.data();
    for (const OutSlot& out : outs_) {
        std::memcpy(out.target, next, out.size);
        if (out.record) {
            buffer_.assign(next, next + out.size);
            Append(BytesText(next, out.size));
        } else {
            Append(std::to_string(LittleEndian(next, out.size)));
        }
        next += out.size;
    }
    return dsOK;
}

// The body runs with library.mutex held and must not lock it again. A planned fault replaces the
// body, and only one without an address can match here.
DeviceStatus Call::Local(const std::function<DeviceStatus(Library&)>& body) {
    if (!valid_) {
        return Finish(dsInvalidParam);
    }
    Library& library = TheLibrary();
    DeviceStatus status = dsOK;
    {
        std::lock_guard<std::mutex> lock(library.mutex);
        const auto fault = library.faults.Take(operation_, std::nullopt);
        status = fault ? *fault : body(library);
    }
    return Finish(status);
}

// Takes the mutex itself, so callers must have released it, as Exchange and Local do by their
// inner blocks.
DeviceStatus Call::Finish(DeviceStatus status) {
    Append("-> " + std::to_string(status));
    if (!replyNote_.empty()) {
        Append("(" + replyNote_ + ")");
    }
    if (!note_.empty()) {
        Append("(" + note_ + ")");
        std::fprintf(stderr, "KLX45R: %s: %s\n", operation_.c_str(), note_.c_str());
    }
    Library& library = TheLibrary();
    std::lock_guard<std::mutex> lock(library.mutex);
    library.recorder.Record(CallRecord{text_, operation_, buffer_, status});
    return status;
}

} // namespace klx45r
