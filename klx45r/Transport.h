// The seam between the operations and whatever carries their requests. The
// library opens one transport at DllStart and drops it at DllStop: the bus
// simulated in the process, or the connection to the emulator.
#pragma once

#include "Endpoint.h"
#include "Protocol.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace klx45r {

class Bus;
class Clock;

class Transport {
public:
    virtual ~Transport() = default;
    // address is empty for the one request that carries none (GetReaderAddr).
    // A request that reaches no reader answers dsTimeout; unless the reply
    // says it waited, the caller waits the time-out.
    virtual Reply Exchange(std::optional<std::uint16_t> address, const Request& request) = 0;
    // The bus time-out, in milliseconds.
    virtual unsigned TimeoutMs() const = 0;
};

enum class Interface { Rs485, Ethernet };

// Ethernet reaches the reader answering at readerIp, whatever address a
// request carries; RS-485 reaches the reader with the request's address.
std::unique_ptr<Transport> OpenSimulatedTransport(Bus& bus, const Clock& clock, Interface interface,
                                                  std::uint32_t readerIp);

// Connects to the emulator and opens a session; null, with the reason, when
// no emulator answers there.
std::unique_ptr<Transport> OpenConnectedTransport(const Endpoint& endpoint, Interface interface,
                                                  std::uint32_t readerIp, std::string& reason);

} // namespace klx45r
