/*
 * Keeps the one library state and moves it between stopped and started. TheLibrary fills it once
 * from the configuration through Reset; Start then opens either the simulated bus or a connection
 * to a named emulator. Neither Reset nor Start takes the mutex itself.
 */
#include "Library.h"

#include "IniConfig.h"

#include <cstdlib>

namespace klx45r {

void Library::Reset(const BusConfig& config) {
    transport.reset();
    serverIp = 0;
    readerIp = 0;
    emulator = config.emulator;
    bus.Reset(config, clock.NowMs());
    faults.Clear();
    for (const Fault& fault : config.faults) {
        faults.Add(fault);
    }
    recorder.Clear();
}

DeviceStatus Library::Start(Interface interface, std::string& reason) {
    // Dropped before anything can fail, so an unsuccessful start leaves the library stopped, not
    // on its old transport.
    transport.reset();
    const char* variable = std::getenv("KLX45R_EMULATOR");
    // A variable that is set but empty counts as unset, so the configured emulator still applies.
    const bool fromEnvironment = variable != nullptr && *variable != '\0';
    const std::string named = fromEnvironment ? variable : emulator;
    if (named.empty()) {
        // A start is where readers take up changed network settings.
        bus.ApplyNetwork();
        transport = OpenSimulatedTransport(bus, clock, interface, readerIp);
        return dsOK;
    }
    const std::optional<Endpoint> endpoint = ParseEndpoint(named);
    if (!endpoint) {
        reason = std::string(fromEnvironment ? "KLX45R_EMULATOR" : "emulator") + " \"" + named +
                 "\" is neither a socket path nor 127.0.0.1:PORT";
        return dsInterfaceError;
    }
    transport = OpenConnectedTransport(*endpoint, interface, readerIp, reason);
    return transport ? dsOK : dsInterfaceError;
}

Library& TheLibrary() {
    static Library library;
    static std::once_flag configured;
    // Threads arriving during the first call wait here until the configuration is in place.
    std::call_once(configured, [] { library.Reset(LoadProgramConfig()); });
    return library;
}

} // namespace klx45r
