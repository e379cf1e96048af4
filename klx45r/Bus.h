// The simulated bus: its readers, its time-out and traffic pace, and faults.
#pragma once

#include "Reader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace klx45r {

struct Fault {
    std::string operation;
    DeviceStatus status = dsTimeout;
    bool always = false;
    unsigned remaining = 1;
    std::optional<std::uint16_t> address;
};

struct BusConfig {
    unsigned timeoutMs = 300;
    unsigned trafficIntervalS = 6;
    // Milliseconds between vehicles; wins over trafficIntervalS when given.
    std::optional<unsigned> trafficIntervalMs;
    std::int64_t TrafficMs() const {
        return trafficIntervalMs ? std::int64_t{*trafficIntervalMs}
                                 : std::int64_t{trafficIntervalS} * 1000;
    }
    // The emulator the library's calls go to ("/socket/path" or
    // "127.0.0.1:PORT"); empty: the bus simulated in the process.
    std::string emulator;
    std::vector<ReaderState> readers;
    std::vector<Fault> faults;
};

// One reader as the defaults describe it.
BusConfig DefaultBusConfig();

class Bus {
public:
    void Reset(const BusConfig& config, std::int64_t nowMs);

    unsigned TimeoutMs() const { return timeoutMs_; }
    void SetTimeoutMs(unsigned ms) { timeoutMs_ = ms; }
    void SetTrafficInterval(unsigned seconds, std::int64_t nowMs);
    // The traffic starts anew, for a change of clock.
    void RestartTraffic(std::int64_t nowMs);
    // Readers take up the IP of their network record, as after a restart.
    void ApplyNetwork();

    std::vector<Reader>& Readers() { return readers_; }
    Reader* FindByAddress(std::uint16_t address);
    // Fresh readers keep the factory IP, so several may answer at one.
    std::vector<Reader*> FindByIp(std::uint32_t ip);
    // False when the address is 0 or taken.
    bool Add(const ReaderState& state, std::int64_t nowMs);
    bool Remove(std::uint16_t address);
    bool CanTake(std::uint16_t address, const Reader* except) const;

private:
    std::int64_t TrafficIntervalMs() const { return trafficIntervalMs_; }

    unsigned timeoutMs_ = 300;
    std::int64_t trafficIntervalMs_ = 6000;
    std::vector<Reader> readers_;
};

class FaultTable {
public:
    void Add(const Fault& fault) { faults_.push_back(fault); }
    void Clear() { faults_.clear(); }
    // The status of the first fault that matches, used up by one call.
    std::optional<DeviceStatus> Take(const std::string& operation,
                                     std::optional<std::uint16_t> address);

private:
    std::vector<Fault> faults_;
};

} // namespace klx45r
