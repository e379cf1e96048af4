// The emulator's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace klx45r::sim {

struct Options {
    std::string config;                   // empty: KLX45R.ini found as the library finds it
    std::string socketPath;               // empty: $XDG_RUNTIME_DIR/klx45r-sim.sock
    std::optional<std::uint16_t> tcpPort; // 0: a free port, named in the log
    std::string stateFile;
    bool trace = false;
    bool help = false;
    bool version = false;
};

const char* UsageText();

// Empty, with the message, for a command line that makes no sense.
std::optional<Options> ParseOptions(int argc, const char* const* argv, std::string& error);

// The socket path to serve: the option's, else the default; empty, with the
// reason, when there is neither.
std::string SocketPathFor(const Options& options, std::string& error);

} // namespace klx45r::sim
