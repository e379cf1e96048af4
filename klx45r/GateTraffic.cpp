#include "GateTraffic.h"

#include <algorithm>
#include <iterator>

namespace klx45r {
namespace {

struct Step {
    std::int64_t permille;
    std::uint16_t code;
    bool carriesTag;
};

constexpr std::int64_t kTagReadAt = 100;
constexpr std::int64_t kGateOpensAt = 200;
constexpr std::int64_t kCarLeavesAt = 500;
constexpr std::int64_t kGateClosesAt = 700;
constexpr std::int64_t kTagReleasedAt = 750;

// One vehicle: on the sensor, tag read, gate up, off the sensor, gate down, done.
constexpr Step kSteps[] = {{0, kEventCarOnSensor, false},
                           {kTagReadAt, kEventNewTag, true},
                           {kGateOpensAt, kEventGateOpened, false},
                           {kCarLeavesAt, kEventCarLeftSensor, false},
                           {kGateClosesAt, kEventGateClosed, false},
                           {kTagReleasedAt, kEventAccessFinished, true}};

constexpr std::uint32_t kTags[] = {0x00A3F1C2, 0x0012AB34, 0x7F001D9E, 0x00C0FFEE,
                                   0x1A2B3C4D, 0x00004E21, 0x3E8A0B17, 0x00112233};

std::uint8_t ChannelOf(std::int64_t vehicle) {
    return vehicle % 2 == 0 ? 1 : 2;
}

std::uint32_t TagOf(std::int64_t vehicle) {
    return kTags[vehicle % std::size(kTags)];
}

} // namespace

GateTraffic::GateTraffic(std::int64_t originMs, std::int64_t intervalMs)
    : originMs_(originMs), intervalMs_(intervalMs) {}

std::vector<GateEvent> GateTraffic::EventsBetween(std::int64_t fromMs, std::int64_t toMs,
                                                  std::size_t limit) const {
    std::vector<GateEvent> events;
    if (intervalMs_ <= 0 || toMs <= fromMs || toMs < originMs_ || limit == 0) {
        return events;
    }
    const std::int64_t steps = static_cast<std::int64_t>(std::size(kSteps));
    const std::int64_t lastVehicle = (toMs - originMs_) / intervalMs_;
    // Only the vehicles whose events can still be among the last `limit`.
    const std::int64_t earliestKept = lastVehicle - static_cast<std::int64_t>(limit) / steps - 1;
    const std::int64_t firstVehicle =
        std::max({std::int64_t{0}, std::max<std::int64_t>(0, fromMs - originMs_) / intervalMs_,
                  earliestKept});
    for (std::int64_t vehicle = firstVehicle; vehicle <= lastVehicle; ++vehicle) {
        const std::int64_t start = originMs_ + vehicle * intervalMs_;
        for (const Step& step : kSteps) {
            const std::int64_t at = start + intervalMs_ * step.permille / 1000;
            if (at > fromMs && at <= toMs) {
                events.push_back(
                    {at, ChannelOf(vehicle), step.code, step.carriesTag ? TagOf(vehicle) : 0});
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
    phase.vehicle = (ms - originMs_) / intervalMs_;
    phase.permille = (ms - originMs_ - phase.vehicle * intervalMs_) * 1000 / intervalMs_;
    return true;
}

std::uint16_t GateTraffic::InputsAt(std::int64_t ms) const {
    Phase phase{};
    if (!PhaseAt(ms, phase)) {
        return 0;
    }
    const int shift = ChannelOf(phase.vehicle) == 1 ? 0 : 2;
    std::uint16_t bits = 0;
    if (phase.permille >= kGateOpensAt && phase.permille < kGateClosesAt) {
        bits |= 1;
    }
    if (phase.permille < kCarLeavesAt) {
        bits |= 2;
    }
    return static_cast<std::uint16_t>(bits << shift);
}

std::uint16_t GateTraffic::TagsAt(std::int64_t ms, int channel) const {
    Phase phase{};
    return PhaseAt(ms, phase) && ChannelOf(phase.vehicle) == channel &&
                   phase.permille >= kTagReadAt && phase.permille < kTagReleasedAt
               ? 1
               : 0;
}

} // namespace klx45r
