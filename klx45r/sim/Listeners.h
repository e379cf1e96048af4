// The emulator's listening sockets: its Unix socket, the loopback port, or
// those systemd hands over when the socket unit starts it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace klx45r::sim {

struct Listener {
    int fd = -1;
    std::string name;       // for the log
    std::string socketPath; // to remove at the end; empty when not ours
};

// The sockets passed by systemd's socket activation to this process.
std::vector<Listener> InheritedListeners();
// A socket at path readable by its owner only. A socket file left by an
// emulator that is gone is replaced; a live one is not.
bool ListenUnix(const std::string& path, Listener& listener, std::string& error);
// 127.0.0.1 only; port 0 takes a free port.
bool ListenLoopback(std::uint16_t port, Listener& listener, std::string& error);
void CloseListener(const Listener& listener);

} // namespace klx45r::sim
