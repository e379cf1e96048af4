// The seam between the operations and whatever carries their requests. The
// library opens one transport at DllStart and drops it at DllStop; a real
// serial or network transport would sit beside the simulated bus.
#pragma once

#include "Protocol.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace klx45r {

class Bus;
class Clock;

class Transport {
public:
    virtual ~Transport() = default;
    // address is empty for the one request that carries none (GetReaderAddr).
    // A request that reaches no reader answers dsTimeout; the caller waits.
    virtual Reply Exchange(std::optional<std::uint16_t> address, const Request& request) = 0;
};

enum class Interface { Rs485, Ethernet };

// Ethernet reaches the reader answering at readerIp, whatever address a
// request carries; RS-485 reaches the reader with the request's address.
std::unique_ptr<Transport> OpenSimulatedTransport(Bus& bus, const Clock& clock, Interface interface,
                                                  std::uint32_t readerIp);

} // namespace klx45r
