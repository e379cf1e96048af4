// Where the emulator listens: a Unix socket path or a port on 127.0.0.1.
// Nothing else is ever dialled.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace klx45r {

struct Endpoint {
    std::string socketPath; // empty: the loopback port
    std::uint16_t port = 0;
};

// "/absolute/path" or "127.0.0.1:PORT"; empty for anything else.
std::optional<Endpoint> ParseEndpoint(const std::string& text);
std::string EndpointText(const Endpoint& endpoint);

} // namespace klx45r
