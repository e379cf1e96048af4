/*
 * Reads the emulator's command line into Options and works out which Unix socket to serve.
 * ParseOptions goes through the arguments once from left to right and stops at the first one it
 * can't accept, with the message in error. SocketPathFor is called with the parsed result and
 * fills in the default path when no --socket was given. Neither prints or exits; help and version
 * are only flags for the caller to act on.
 */
#include "Options.h"

#include "Endpoint.h"

#include <cstdlib>
#include <cstring>

namespace klx45r::sim {

const char* UsageText() {
    return "Usage: klx45r-sim [options]\n"
           "Hosts the simulated KLX45R readers of a KLX45R.ini for every program that\n"
           "connects to it.\n"
           "\n"
           "  --config FILE   the bus to host (default: KLX45R.ini as the library finds it)\n"
           "  --socket PATH   the Unix socket to serve (default: "
           "$XDG_RUNTIME_DIR/klx45r-sim.sock)\n"
           "  --tcp PORT      serve 127.0.0.1:PORT too (0: a free port, named in the log);\n"
           "                  any local user may connect to it and change the readers\n"
           "  --state FILE    keep the readers' state in FILE across restarts\n"
           "  --trace         print one line per call on standard output\n"
           "  --help          show this text\n"
           "  --version       show the version\n";
}

// Starts at 1 because argv[0] is the program. When an option is repeated the last value wins, and
// arguments after --help are still checked.
std::optional<Options> ParseOptions(int argc, const char* const* argv, std::string& error) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        const bool takesValue = option == "--config" || option == "--socket" || option == "--tcp" ||
                                option == "--state";
        // Must come before argv[++i] below, which would otherwise step past the last argument when
        // an option that takes a value ends the line.
        if (takesValue && i + 1 >= argc) {
            error = option + " needs a value";
            return std::nullopt;
        }
        const std::string value = takesValue ? argv[++i] : std::string();
        // An empty value is turned down here for every option that takes one. The checks below
        // count on it: value[0] needs a character, and std::stoul throws when there is no digit.
        if (takesValue && value.empty()) {
            error = option + " needs a value";
            return std::nullopt;
        }
        if (option == "--config") {
            options.config = value;
        } else if (option == "--socket") {
            if (!ParseEndpoint(value) || value[0] != '/') {
                error = "--socket needs an absolute path of at most 107 bytes";
                return std::nullopt;
            }
            options.socketPath = value;
        } else if (option == "--tcp") {
            // At most five digits keep std::stoul from overflowing, and signs and spaces are ruled
            // out. 70000 passes this test and fails the range check after it; 08080 is taken as
            // 8080.
            const bool digits =
                value.size() <= 5 && value.find_first_not_of("0123456789") == std::string::npos;
            if (!digits || std::stoul(value) > 65535) {
                error = "--tcp needs a port number, 0..65535";
                return std::nullopt;
            }
            options.tcpPort = static_cast<std::uint16_t>(std::stoul(value));
        } else if (option == "--state") {
            options.stateFile = value;
        } else if (option == "--trace") {
            options.trace = true;
        } else if (option == "--help" || option == "-h") {
            options.help = true;
        } else if (option == "--version") {
            options.version = true;
        } else {
            error = "unknown option " + option;
            return std::nullopt;
        }
    }
    return options;
}

std::string SocketPathFor(const Options& options, std::string& error) {
    if (!options.socketPath.empty()) {
        return options.socketPath;
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative directory is refused like a missing one, since the path would then depend on
    // where the emulator was started.
    if (runtime == nullptr || runtime[0] != '/') {
        error = "XDG_RUNTIME_DIR is not set: name the socket with --socket PATH";
        return std::string();
    }
    const std::string path = std::string(runtime) + "/klx45r-sim.sock";
    // The directory comes from the environment and can be of any length, so the joined path is
    // checked here just as ParseOptions checks the one from --socket.
    if (!ParseEndpoint(path)) {
        error = path + " is too long for a socket: name the socket with --socket PATH";
        return std::string();
    }
    return path;
}

} // namespace klx45r::sim
