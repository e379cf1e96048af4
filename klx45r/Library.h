// The library's one state, guarded by one mutex.
#pragma once

#include "Bus.h"
#include "CallRecorder.h"
#include "Clock.h"
#include "Transport.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

namespace klx45r {

struct Library {
    std::mutex mutex;
    Clock clock;
    Bus bus;
    FaultTable faults;
    CallRecorder recorder;
    std::unique_ptr<Transport> transport; // null while stopped
    std::uint32_t serverIp = 0;
    std::uint32_t readerIp = 0;
    std::string emulator; // of the configuration; KLX45R_EMULATOR comes first

    // Opens the transport: the connection to the emulator when one is named,
    // else the bus in the process. On failure, the reason why.
    DeviceStatus Start(Interface interface, std::string& reason);

    // Stopped, with the bus and faults of the configuration; the clock and
    // the recording switch stay as they are.
    void Reset(const BusConfig& config);
};

// Created at first use from KLX45R.ini beside the program, or the defaults.
Library& TheLibrary();

} // namespace klx45r
