// The bus the emulator hosts and its answers to the clients' frames. Calls
// are handled one at a time, as on one RS-485 line.
#pragma once

#include "Bus.h"
#include "Clock.h"
#include "Transport.h"
#include "Wire.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace klx45r::sim {

// One client's session: its route and the reader it last reached.
struct Session {
    unsigned id = 0;
    unsigned long calls = 0;
    std::unique_ptr<Transport> transport;
    std::uint8_t route = 0;
    std::uint32_t readerIp = 0;
};

class Emulator {
public:
    explicit Emulator(const BusConfig& config);

    // The answer's bytes; empty when the reader keeps silent. trace, when
    // given, receives the call's trace line.
    std::vector<std::uint8_t> Handle(Session& session, const wire::Frame& request,
                                     std::string* trace);

    std::vector<ReaderState> Readers();
    // Puts saved readers on the bus in place of the configured ones.
    void Restore(const std::vector<ReaderState>& readers);

private:
    Reply Serve(Session& session, const wire::Frame& request);
    Transport& TransportFor(Session& session, const wire::Frame& request);

    Clock clock_;
    Bus bus_;
    FaultTable faults_;
    unsigned trafficIntervalS_;
    std::optional<unsigned> trafficIntervalMs_;
};

} // namespace klx45r::sim
