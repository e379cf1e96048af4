// The connection to the emulator: one request at a time, each answered by
// the frame with its sequence number or failed within the bus time-out.
#include "AnswerReader.h"
#include "Transport.h"
#include "Wire.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace klx45r {
namespace {

using SteadyClock = std::chrono::steady_clock;

// How long a start waits for the emulator to take the connection and answer.
constexpr unsigned kStartWaitMs = 2000;
// The answer wait when the bus has no time-out of its own.
constexpr unsigned kLeastAnswerWaitMs = 100;

int MillisecondsLeft(SteadyClock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - SteadyClock::now());
    return static_cast<int>(std::max<std::int64_t>(0, left.count()));
}

// Waits until fd is ready for events; false at the deadline.
bool WaitFor(int fd, short events, SteadyClock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int ready = poll(&p, 1, MillisecondsLeft(deadline));
        if (ready > 0) {
            return true;
        }
        if (ready == 0 || errno != EINTR) {
            return false;
        }
    }
}

std::string SystemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// A non-blocking stream socket connected to the endpoint, or -1.
int Connect(const Endpoint& endpoint, SteadyClock::time_point deadline, std::string& reason) {
    sockaddr_un local{};
    sockaddr_in loopback{};
    sockaddr* address = nullptr;
    socklen_t size = 0;
    if (!endpoint.socketPath.empty()) {
        local.sun_family = AF_UNIX;
        std::memcpy(local.sun_path, endpoint.socketPath.c_str(), endpoint.socketPath.size() + 1);
        address = reinterpret_cast<sockaddr*>(&local);
        size = sizeof local;
    } else {
        loopback.sin_family = AF_INET;
        loopback.sin_port = htons(endpoint.port);
        loopback.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address = reinterpret_cast<sockaddr*>(&loopback);
        size = sizeof loopback;
    }
    const int fd = socket(address->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        reason = SystemError("no socket");
        return -1;
    }
    const std::string where = "no emulator at " + EndpointText(endpoint);
    if (connect(fd, address, size) != 0) {
        if (errno != EINPROGRESS && errno != EAGAIN) {
            reason = SystemError(where);
            close(fd);
            return -1;
        }
        int error = 0;
        socklen_t length = sizeof error;
        if (!WaitFor(fd, POLLOUT, deadline)) {
            reason = where + ": the connection was not taken";
            close(fd);
            return -1;
        }
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            errno = error;
            reason = SystemError(where);
            close(fd);
            return -1;
        }
    }
    return fd;
}

class ConnectedTransport final : public Transport {
public:
    ConnectedTransport(int fd, Interface interface, std::uint32_t readerIp)
        : fd_(fd), interface_(interface), readerIp_(readerIp) {}
    ~ConnectedTransport() override { close(fd_); }
    ConnectedTransport(const ConnectedTransport&) = delete;
    ConnectedTransport& operator=(const ConnectedTransport&) = delete;

    // The session's first exchange; false, with the reason, without an answer.
    bool Open(SteadyClock::time_point deadline, std::string& reason) {
        wire::Frame answer;
        const wire::Frame request = RequestFrame(wire::kStart, std::nullopt, {});
        const Outcome outcome = Ask(request, answer, deadline);
        if (outcome != Outcome::Answer) {
            reason = "the emulator did not answer the start";
            return false;
        }
        const Reply reply = ReplyToRequest(request, answer);
        ByteReader in(reply.data);
        const std::uint32_t timeoutMs = in.Get32();
        if (reply.status != dsOK || !in.Ok()) {
            reason = "the emulator refused the start";
            return false;
        }
        timeoutMs_ = timeoutMs;
        return true;
    }

    Reply Exchange(std::optional<std::uint16_t> address, const Request& request) override {
        if (lost_) {
            return StatusReply(dsInterfaceError);
        }
        const auto deadline = SteadyClock::now() +
                              std::chrono::milliseconds(std::max(timeoutMs_, kLeastAnswerWaitMs));
        const wire::Frame frame =
            RequestFrame(static_cast<std::uint8_t>(request.command), address, request.data);
        wire::Frame answer;
        switch (Ask(frame, answer, deadline)) {
        case Outcome::Answer:
            return ReplyToRequest(frame, answer);
        case Outcome::NoAnswer:
            return StatusReply(dsTimeout, true);
        case Outcome::Damaged:
            return StatusReply(dsBadCrc);
        case Outcome::Lost:
            break;
        }
        return StatusReply(dsInterfaceError);
    }

    unsigned TimeoutMs() const override { return timeoutMs_; }

private:
    enum class Outcome { Answer, NoAnswer, Damaged, Lost };

    wire::Frame RequestFrame(std::uint8_t operation, std::optional<std::uint16_t> address,
                             const std::vector<std::uint8_t>& payload) {
        wire::Frame frame;
        frame.kind = wire::Kind::Request;
        frame.sequence = ++sequence_;
        frame.operation = operation;
        frame.route =
            static_cast<std::uint8_t>((interface_ == Interface::Ethernet ? wire::kEthernet : 0) |
                                      (address ? wire::kHasAddress : 0));
        frame.address = address.value_or(0);
        frame.readerIp = readerIp_;
        frame.payload = payload;
        return frame;
    }

    Outcome Ask(const wire::Frame& request, wire::Frame& answer, SteadyClock::time_point deadline) {
        if (const auto failed = Send(wire::Encode(request), deadline)) {
            return *failed;
        }
        return Receive(request.sequence, answer, deadline);
    }

    // Empty once every byte is sent.
    std::optional<Outcome> Send(const std::vector<std::uint8_t>& bytes,
                                SteadyClock::time_point deadline) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && errno == EAGAIN) {
                if (!WaitFor(fd_, POLLOUT, deadline)) {
                    // Half a frame sent leaves the stream unusable.
                    lost_ = done > 0;
                    return Outcome::NoAnswer;
                }
            } else {
                lost_ = true;
                return Outcome::Lost;
            }
        }
        return std::nullopt;
    }

    // Answers of earlier calls that came too late are passed over.
    Outcome Receive(std::uint32_t sequence, wire::Frame& answer, SteadyClock::time_point deadline) {
        for (;;) {
            switch (reader_.Next(answer)) {
            case wire::FrameReader::Result::Frame:
                if (answer.sequence == sequence) {
                    return Outcome::Answer;
                }
                continue;
            case wire::FrameReader::Result::BadCrc:
                return Outcome::Damaged;
            case wire::FrameReader::Result::Malformed:
                // Nothing after a broken frame can be trusted.
                lost_ = true;
                return Outcome::Damaged;
            case wire::FrameReader::Result::NeedMore:
                break;
            }
            std::uint8_t buffer[4096];
            const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n > 0) {
                reader_.Feed(buffer, static_cast<std::size_t>(n));
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && errno == EAGAIN) {
                if (!WaitFor(fd_, POLLIN, deadline)) {
                    return Outcome::NoAnswer;
                }
            } else {
                lost_ = true;
                return Outcome::Lost;
            }
        }
    }

    int fd_;
    Interface interface_;
    std::uint32_t readerIp_;
    unsigned timeoutMs_ = 0;
    std::uint32_t sequence_ = 0;
    wire::FrameReader reader_;
    bool lost_ = false;
};

} // namespace

std::unique_ptr<Transport> OpenConnectedTransport(const Endpoint& endpoint, Interface interface,
                                                  std::uint32_t readerIp, std::string& reason) {
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(kStartWaitMs);
    const int fd = Connect(endpoint, deadline, reason);
    if (fd < 0) {
        return nullptr;
    }
    auto transport = std::make_unique<ConnectedTransport>(fd, interface, readerIp);
    if (!transport->Open(deadline, reason)) {
        reason = "emulator at " + EndpointText(endpoint) + ": " + reason;
        return nullptr;
    }
    return transport;
}

} // namespace klx45r
