// The steady story of vehicles at the reader's two gates. Vehicle k arrives
// at origin + k * interval on channel 1 (k even) or 2 (k odd), or always on
// the one channel of a script, and runs through six events; inputs and held
// tags follow the same timeline. A frozen input never changes and makes no
// events.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace klx45r {

enum : std::uint16_t {
    kEventNewTag = 0x3001,
    kEventGateOpened = 0x3003,
    kEventGateClosed = 0x3004,
    kEventCarOnSensor = 0x3005,
    kEventCarLeftSensor = 0x3006,
    kEventAccessFinished = 0x3014
};

struct GateEvent {
    std::int64_t atMs = 0;
    std::uint8_t channel = 1;
    std::uint16_t code = 0;
    std::uint32_t tag = 0;
};

class GateTraffic {
public:
    // intervalMs 0 or no channel: no traffic. channels: bit 0 channel 1,
    // bit 1 channel 2; frozenInputs: bits as InputsAt gives them.
    GateTraffic(std::int64_t originMs, std::int64_t intervalMs, std::uint8_t channels,
                std::uint16_t frozenInputs);

    std::int64_t OriginMs() const { return originMs_; }

    // Events with fromMs < atMs <= toMs, oldest first, at most the last `limit`.
    std::vector<GateEvent> EventsBetween(std::int64_t fromMs, std::int64_t toMs,
                                         std::size_t limit) const;
    // Bit 0 gate 1, bit 1 car 1, bit 2 gate 2, bit 3 car 2.
    std::uint16_t InputsAt(std::int64_t ms) const;
    std::uint16_t TagsAt(std::int64_t ms, int channel) const;

private:
    struct Phase {
        std::int64_t vehicle;
        std::int64_t permille; // position within the vehicle's interval
    };
    bool PhaseAt(std::int64_t ms, Phase& phase) const;
    std::uint8_t ChannelOf(std::int64_t vehicle) const;
    // False for the events of a frozen input.
    bool Makes(std::uint16_t input, std::uint8_t channel) const;
    // Fewest events a vehicle makes on any of the channels.
    std::int64_t FewestEventsPerVehicle() const;

    std::int64_t originMs_;
    std::int64_t intervalMs_;
    std::uint8_t channels_;
    std::uint16_t frozenInputs_;
};

} // namespace klx45r
