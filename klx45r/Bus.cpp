/*
 * Holds the simulated readers and finds them by address or IP, and hands out planned faults. Reset
 * and later additions both go through Add, where CanTake keeps out address 0 and duplicates.
 * FaultTable is separate from the bus and works on operation names.
 */
#include "Bus.h"

#include <algorithm>

namespace klx45r {

BusConfig DefaultBusConfig() {
    BusConfig config;
    config.readers.push_back(DefaultReaderState());
    return config;
}

void Bus::Reset(const BusConfig& config, std::int64_t nowMs) {
    timeoutMs_ = config.timeoutMs;
    // Set before the loop, because Add passes the interval to each new reader.
    trafficIntervalMs_ = config.TrafficMs();
    readers_.clear();
    for (const ReaderState& state : config.readers) {
        Add(state, nowMs);
    }
}

void Bus::SetTrafficInterval(unsigned seconds, std::int64_t nowMs) {
    trafficIntervalMs_ = std::int64_t{seconds} * 1000;
    RestartTraffic(nowMs);
}

void Bus::RestartTraffic(std::int64_t nowMs) {
    for (Reader& reader : readers_) {
        reader.RestartTraffic(nowMs, TrafficIntervalMs());
    }
}

void Bus::ApplyNetwork() {
    for (Reader& reader : readers_) {
        reader.ApplyNetwork();
    }
}

// The pointer goes into readers_, so do not keep it across Add, Remove or Reset.
Reader* Bus::FindByAddress(std::uint16_t address) {
    const auto found = std::find_if(readers_.begin(), readers_.end(),
                                    [address](const Reader& r) { return r.Address() == address; });
    return found == readers_.end() ? nullptr : &*found;
}

std::vector<Reader*> Bus::FindByIp(std::uint32_t ip) {
    std::vector<Reader*> found;
    for (Reader& reader : readers_) {
        if (reader.AnsweringIp() == ip) {
            found.push_back(&reader);
        }
    }
    return found;
}

// The reader in except is told by its place in memory, so a reader may keep its own address.
bool Bus::CanTake(std::uint16_t address, const Reader* except) const {
    return address != 0 && std::none_of(readers_.begin(), readers_.end(), [&](const Reader& other) {
               return &other != except && other.Address() == address;
           });
}

bool Bus::Add(const ReaderState& state, std::int64_t nowMs) {
    if (!CanTake(state.address, nullptr)) {
        return false;
    }
    readers_.emplace_back(state, nowMs, TrafficIntervalMs());
    return true;
}

bool Bus::Remove(std::uint16_t address) {
    const auto before = readers_.size();
    readers_.erase(std::remove_if(readers_.begin(), readers_.end(),
                                  [address](const Reader& r) { return r.Address() == address; }),
                   readers_.end());
    return readers_.size() != before;
}

std::optional<DeviceStatus> FaultTable::Take(const std::string& operation,
                                             std::optional<std::uint16_t> address) {
    // The earliest match wins. A fault without an address fits any call; one with an address does
    // not fit a call that has none.
    const auto found = std::find_if(faults_.begin(), faults_.end(), [&](const Fault& fault) {
        return fault.operation == operation && (!fault.address || fault.address == address);
    });
    if (found == faults_.end()) {
        return std::nullopt;
    }
    // Copied first, since erase invalidates found. With remaining at 2, the first call leaves 1
    // and the second removes the fault.
    const DeviceStatus status = found->status;
    if (!found->always && --found->remaining == 0) {
        faults_.erase(found);
    }
    return status;
}

} // namespace klx45r
