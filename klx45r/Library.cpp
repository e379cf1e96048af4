#include "Library.h"

#include "IniConfig.h"

namespace klx45r {

void Library::Reset(const BusConfig& config) {
    transport.reset();
    serverIp = 0;
    readerIp = 0;
    bus.Reset(config, clock.NowMs());
    faults.Clear();
    for (const Fault& fault : config.faults) {
        faults.Add(fault);
    }
    recorder.Clear();
}

Library& TheLibrary() {
    static Library library;
    static std::once_flag configured;
    std::call_once(configured, [] { library.Reset(LoadProgramConfig()); });
    return library;
}

} // namespace klx45r
