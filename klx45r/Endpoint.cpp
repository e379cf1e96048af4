#include "Endpoint.h"

#include <algorithm>
#include <cctype>
#include <sys/un.h>

namespace klx45r {

std::optional<Endpoint> ParseEndpoint(const std::string& text) {
    static const std::string kLoopback = "127.0.0.1:";
    if (!text.empty() && text[0] == '/') {
        // The path must fit a socket address with its terminating zero.
        if (text.size() >= sizeof(sockaddr_un::sun_path) || text.find('\0') != std::string::npos) {
            return std::nullopt;
        }
        return Endpoint{text, 0};
    }
    if (text.compare(0, kLoopback.size(), kLoopback) != 0) {
        return std::nullopt;
    }
    const std::string digits = text.substr(kLoopback.size());
    // At most five digits keep stoul from overflowing, and the digit test bars the sign and blanks
    // it would accept; 99999 passes here and fails the range check below.
    if (digits.empty() || digits.size() > 5 ||
        !std::all_of(digits.begin(), digits.end(),
                     [](unsigned char c) { return std::isdigit(c) != 0; })) {
        return std::nullopt;
    }
    const unsigned long port = std::stoul(digits);
    if (port == 0 || port > 65535) {
        return std::nullopt;
    }
    return Endpoint{std::string(), static_cast<std::uint16_t>(port)};
}

std::string EndpointText(const Endpoint& endpoint) {
    return endpoint.socketPath.empty() ? "127.0.0.1:" + std::to_string(endpoint.port)
                                       : endpoint.socketPath;
}

} // namespace klx45r
