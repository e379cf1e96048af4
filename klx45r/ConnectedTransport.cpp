// The connection to the emulator: one request at a time, each answered by
// the frame with its sequence number or failed within the bus time-out. A
// connection found lost is made again before the next call; a request is
// sent again only when none of it went out, so no call reaches a reader
// twice.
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
// The time-out comes from another process: never more than a configuration
// can give.
constexpr unsigned kLongestTimeoutMs = 60000;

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
        if (errno != EINPROGRESS) {
            // On a Unix socket EAGAIN is a full queue of connections, not
            // one under way.
            reason =
                errno == EAGAIN ? where + ": it takes no more connections" : SystemError(where);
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
    ConnectedTransport(const Endpoint& endpoint, Interface interface, std::uint32_t readerIp)
        : endpoint_(endpoint), interface_(interface), readerIp_(readerIp),
          overTcp_(endpoint.socketPath.empty()) {}
    ~ConnectedTransport() override { Drop(); }
    ConnectedTransport(const ConnectedTransport&) = delete;
    ConnectedTransport& operator=(const ConnectedTransport&) = delete;

    // Connects and opens the session: Start at DllStart, Resume after a
    // lost connection. False, with the reason, without an answer.
    bool Open(std::uint8_t operation, SteadyClock::time_point deadline, std::string& reason) {
        Drop();
        fd_ = Connect(endpoint_, deadline, reason);
        if (fd_ < 0) {
            return false;
        }
        wire::Frame answer;
        const wire::Frame request = RequestFrame(operation, std::nullopt, {});
        const Outcome outcome = Ask(request, answer, deadline);
        const Reply reply = outcome == Outcome::Answer ? ReplyToRequest(request, answer) : Reply{};
        ByteReader in(reply.data);
        const std::uint32_t timeoutMs = in.Get32();
        if (outcome != Outcome::Answer || reply.status != dsOK || !in.Ok()) {
            reason = "emulator at " + EndpointText(endpoint_) + ": " +
                     (outcome == Outcome::Answer ? "the session was refused"
                                                 : "the session was not answered");
            Drop();
            return false;
        }
        timeoutMs_ = std::min<std::uint32_t>(timeoutMs, kLongestTimeoutMs);
        return true;
    }

    Reply Exchange(std::optional<std::uint16_t> address, const Request& request) override {
        const auto command = static_cast<std::uint8_t>(request.command);
        std::string reason;
        // A connection closed at the other end is found before anything of
        // the request goes out, or by a send that fails with nothing sent
        // (a Unix socket whose other end is closed takes nothing): either
        // way the request goes out once, on a new connection.
        if ((fd_ < 0 || lost_ || (overTcp_ && PeerGone())) &&
            !Open(wire::kResume, Deadline(kStartWaitMs), reason)) {
            return Failed(dsInterfaceError, reason);
        }
        wire::Frame frame = RequestFrame(command, address, request.data);
        bool sent = Send(wire::Encode(frame));
        if (!sent && !sentSome_) {
            if (!Open(wire::kResume, Deadline(kStartWaitMs), reason)) {
                return Failed(dsInterfaceError, reason);
            }
            frame = RequestFrame(command, address, request.data);
            sent = Send(wire::Encode(frame));
        }
        if (!sent) {
            Drop();
            return Failed(dsInterfaceError, "the connection was lost");
        }
        wire::Frame answer;
        switch (
            Receive(frame.sequence, answer, Deadline(std::max(timeoutMs_, kLeastAnswerWaitMs)))) {
        case Outcome::Answer:
            return ReplyToRequest(frame, answer);
        case Outcome::NoAnswer:
            return StatusReply(dsTimeout, true);
        case Outcome::Damaged:
            return StatusReply(dsBadCrc);
        case Outcome::Lost:
            break;
        }
        Drop();
        return Failed(dsInterfaceError, "the connection was lost");
    }

    unsigned TimeoutMs() const override { return timeoutMs_; }

private:
    enum class Outcome { Answer, NoAnswer, Damaged, Lost };

    static SteadyClock::time_point Deadline(unsigned ms) {
        return SteadyClock::now() + std::chrono::milliseconds(ms);
    }

    static Reply Failed(DeviceStatus status, const std::string& why) {
        Reply reply = StatusReply(status);
        reply.note = why;
        return reply;
    }

    void Drop() {
        if (fd_ >= 0) {
            close(fd_);
        }
        fd_ = -1;
        reader_ = wire::FrameReader();
        lost_ = false;
        sentSome_ = false;
    }

    // True when the other end has closed. TCP takes a request into a
    // connection closed at the other end, so it is asked first.
    bool PeerGone() {
        std::uint8_t byte = 0;
        const ssize_t n = recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        return n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR);
    }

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
        if (!Send(wire::Encode(request))) {
            return Outcome::Lost;
        }
        return Receive(request.sequence, answer, deadline);
    }

    // A frame is a few hundred bytes at most: it goes out whole into the
    // socket's buffer or not at all, unless the connection breaks.
    // False when the connection is broken.
    bool Send(const std::vector<std::uint8_t>& bytes) {
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                sentSome_ = true;
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && errno == EAGAIN && WaitFor(fd_, POLLOUT, Deadline(kStartWaitMs))) {
                continue;
            } else {
                return false;
            }
        }
        sentSome_ = false;
        return true;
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
            // The answer is hardly ever there at once: wait first.
            if (!WaitFor(fd_, POLLIN, deadline)) {
                return Outcome::NoAnswer;
            }
            std::uint8_t buffer[4096];
            const ssize_t n = recv(fd_, buffer, sizeof buffer, 0);
            if (n > 0) {
                reader_.Feed(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                return Outcome::Lost;
            }
        }
    }

    Endpoint endpoint_;
    Interface interface_;
    std::uint32_t readerIp_;
    bool overTcp_;
    int fd_ = -1;
    unsigned timeoutMs_ = 0;
    std::uint32_t sequence_ = 0;
    wire::FrameReader reader_;
    // A broken frame arrived: the stream is made anew before the next call.
    bool lost_ = false;
    // Part of a request went out and the rest could not: the stream is
    // unusable, and the request may not be sent again.
    bool sentSome_ = false;
};

} // namespace

std::unique_ptr<Transport> OpenConnectedTransport(const Endpoint& endpoint, Interface interface,
                                                  std::uint32_t readerIp, std::string& reason) {
    auto transport = std::make_unique<ConnectedTransport>(endpoint, interface, readerIp);
    const auto deadline = SteadyClock::now() + std::chrono::milliseconds(kStartWaitMs);
    if (!transport->Open(wire::kStart, deadline, reason)) {
        return nullptr;
    }
    return transport;
}

} // namespace klx45r
