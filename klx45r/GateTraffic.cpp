/*
 * Works out the events, input bits and held tags of simulated vehicles from the time alone:
 * nothing is stored between calls, so the same moment gives the same answer in whatever order it
 * is asked. The time since the origin divided by the interval gives a vehicle's number, and the
 * number gives its channel and tag. Events come from a table of steps, and the levels use the same
 * thresholds.
 */
#include "GateTraffic.h"

#include <algorithm>
#include <iterator>

namespace klx45r {
namespace {

constexpr std::uint16_t kGateInput = 1;
constexpr std::uint16_t kCarInput = 2;

struct Step {
    std::int64_t permille;
    std::uint16_t code;
    bool carriesTag;
    std::uint16_t input; // on channel 1; 0 for the tag's events
};

// Thousandths of the interval, rising and below 1000: a vehicle is done before the next arrives,
// which EventsBetween needs to return events oldest first.
constexpr std::int64_t kTagReadAt = 100;
constexpr std::int64_t kGateOpensAt = 200;
constexpr std::int64_t kCarLeavesAt = 500;
constexpr std::int64_t kGateClosesAt = 700;
constexpr std::int64_t kTagReleasedAt = 750;

// One vehicle: on the sensor, tag read, gate up, off the sensor, gate down, done.
constexpr Step kSteps[] = {{0, kEventCarOnSensor, false, kCarInput},
                           {kTagReadAt, kEventNewTag, true, 0},
                           {kGateOpensAt, kEventGateOpened, false, kGateInput},
                           {kCarLeavesAt, kEventCarLeftSensor, false, kCarInput},
                           {kGateClosesAt, kEventGateClosed, false, kGateInput},
                           {kTagReleasedAt, kEventAccessFinished, true, 0}};

constexpr std::uint32_t kTags[] = {0x00A3F1C2, 0x0012AB34, 0x7F001D9E, 0x00C0FFEE,
                                   0x1A2B3C4D, 0x00004E21, 0x3E8A0B17, 0x00112233};

// Where a channel's inputs are among the reader's.
int InputShift(std::uint8_t channel) {
    return channel == 1 ? 0 : 2;
}

// The tags repeat after eight vehicles: vehicle 8 has the tag of vehicle 0 again.
std::uint32_t TagOf(std::int64_t vehicle) {
    return kTags[vehicle % std::size(kTags)];
}

} // namespace

GateTraffic::GateTraffic(std::int64_t originMs, std::int64_t intervalMs, std::uint8_t channels,
                         std::uint16_t frozenInputs)
    : originMs_(originMs), intervalMs_((channels & 3) != 0 ? intervalMs : 0),
      channels_(static_cast<std::uint8_t>(channels & 3)), frozenInputs_(frozenInputs) {}

std::uint8_t GateTraffic::ChannelOf(std::int64_t vehicle) const {
    if (channels_ != 3) {
        return channels_;
    }
    return vehicle % 2 == 0 ? 1 : 2;
}

// The input is moved to its channel's bits first: frozen bit 4 silences the gate on channel 2 (1
// << 2) and leaves channel 1 alone. The tag's events have input 0, which no frozen bit matches.
bool GateTraffic::Makes(std::uint16_t input, std::uint8_t channel) const {
    return (frozenInputs_ & (input << InputShift(channel))) == 0;
}

// At least 2, as the two tag events are made whatever is frozen, so EventsBetween can divide by
// it.
std::int64_t GateTraffic::FewestEventsPerVehicle() const {
    std::int64_t fewest = static_cast<std::int64_t>(std::size(kSteps));
    for (const std::uint8_t channel : {1, 2}) {
        if ((channels_ & channel) != 0) {
            const auto made =
                std::count_if(std::begin(kSteps), std::end(kSteps),
                              [&](const Step& step) { return Makes(step.input, channel); });
            fewest = std::min<std::int64_t>(fewest, made);
        }
    }
    return fewest;
}

std::vector<GateEvent> GateTraffic::EventsBetween(std::int64_t fromMs, std::int64_t toMs,
                                                  std::size_t limit) const {
    std::vector<GateEvent> events;
    if (intervalMs_ <= 0 || toMs <= fromMs || toMs < originMs_ || limit == 0) {
        return events;
    }
    const std::int64_t lastVehicle = (toMs - originMs_) / intervalMs_;
    // Only the vehicles whose events can still be among the last `limit`.
    const std::int64_t earliestKept =
        lastVehicle - static_cast<std::int64_t>(limit) / FewestEventsPerVehicle() - 1;
    // With limit 10 and 6 events a vehicle, earliestKept is lastVehicle - 2: two finished vehicles
    // give 12 events, enough even when the last one has just arrived.
    const std::int64_t firstVehicle =
        std::max({std::int64_t{0}, std::max<std::int64_t>(0, fromMs - originMs_) / intervalMs_,
                  earliestKept});
    for (std::int64_t vehicle = firstVehicle; vehicle <= lastVehicle; ++vehicle) {
        const std::int64_t start = originMs_ + vehicle * intervalMs_;
        const std::uint8_t channel = ChannelOf(vehicle);
        for (const Step& step : kSteps) {
            // With an interval of 10000 ms, vehicle 3 starts 30000 ms after the origin and its tag
            // is read at 31000.
            const std::int64_t at = start + intervalMs_ * step.permille / 1000;
            if (at > fromMs && at <= toMs && Makes(step.input, channel)) {
                events.push_back({at, channel, step.code, step.carriesTag ? TagOf(vehicle) : 0});
            }
        }
    }
    if (events.size() > limit) {
        events.erase(events.begin(), events.end() - static_cast<std::ptrdiff_t>(limit));
    }
    return events;
}

bool GateTraffic::PhaseAt(std::int64_t ms, Phase& phase) const {
    if (intervalMs_ <= 0 || ms < originMs_) {
        return false;
    }
    // With an interval of 10000 ms, 14500 ms after the origin is vehicle 1 at permille 450.
    phase.vehicle = (ms - originMs_) / intervalMs_;
    phase.permille = (ms - originMs_ - phase.vehicle * intervalMs_) * 1000 / intervalMs_;
    return true;
}

std::uint16_t GateTraffic::InputsAt(std::int64_t ms) const {
    Phase phase{};
    if (!PhaseAt(ms, phase)) {
        return 0;
    }
    std::uint16_t bits = 0;
    if (phase.permille >= kGateOpensAt && phase.permille < kGateClosesAt) {
        bits |= kGateInput;
    }
    if (phase.permille < kCarLeavesAt) {
        bits |= kCarInput;
    }
    // At permille 300 both bits are set, giving 3, which channel 2 shifts to 12; a frozen input
    // reads 0.
    return static_cast<std::uint16_t>((bits << InputShift(ChannelOf(phase.vehicle))) &
                                      ~frozenInputs_);
}

std::uint16_t GateTraffic::TagsAt(std::int64_t ms, int channel) const {
    Phase phase{};
    return PhaseAt(ms, phase) && ChannelOf(phase.vehicle) == channel &&
                   phase.permille >= kTagReadAt && phase.permille < kTagReleasedAt
               ? 1
               : 0;
}

} // namespace klx45r
