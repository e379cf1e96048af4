#include "Server.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace klx45r::sim {

Server::Server(Emulator& emulator, std::vector<Listener> listeners, std::FILE* trace,
               std::function<void()> afterCall)
    : emulator_(emulator), listeners_(std::move(listeners)), trace_(trace),
      afterCall_(std::move(afterCall)) {}

void Server::Run(int stopFd) {
    std::vector<pollfd> polled;
    for (;;) {
        if (trace_ != nullptr) {
            std::fflush(trace_);
        }
        polled.clear();
        polled.push_back({stopFd, POLLIN, 0});
        for (const Listener& listener : listeners_) {
            polled.push_back({listener.fd, POLLIN, 0});
        }
        for (const auto& [fd, client] : clients_) {
            // A client that does not take its answers is not read further.
            short events = client.unsent.size() < kMaxUnsent ? POLLIN : 0;
            events |= client.unsent.empty() ? 0 : POLLOUT;
            polled.push_back({fd, events, 0});
        }
        if (poll(polled.data(), polled.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            std::fprintf(stderr, "klx45r-sim: poll: %s\n", std::strerror(errno));
            break;
        }
        if (polled[0].revents != 0) {
            break;
        }
        for (std::size_t i = 0; i < listeners_.size(); ++i) {
            if (polled[1 + i].revents != 0) {
                Accept(listeners_[i]);
            }
        }
        for (std::size_t i = 1 + listeners_.size(); i < polled.size(); ++i) {
            const pollfd& p = polled[i];
            const auto found = clients_.find(p.fd);
            if (p.revents == 0 || found == clients_.end()) {
                continue;
            }
            std::string reason;
            bool open = true;
            if ((p.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                open = Read(p.fd, found->second, reason);
            }
            if (open && !found->second.unsent.empty()) {
                open = Write(p.fd, found->second, reason);
            }
            if (!open) {
                Close(p.fd, reason);
            }
        }
    }
    while (!clients_.empty()) {
        Close(clients_.begin()->first, "the emulator stops");
    }
}

void Server::Accept(const Listener& listener) {
    const int fd = accept4(listener.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        return;
    }
    const unsigned id = nextId_++;
    if (clients_.size() >= kMaxClients) {
        std::fprintf(stderr, "klx45r-sim: client %u on %s: refused, %zu clients already\n", id,
                     listener.name.c_str(), clients_.size());
        close(fd);
        return;
    }
    Client& client = clients_[fd];
    client.session.id = id;
    client.listener = listener.name;
}

bool Server::Read(int fd, Client& client, std::string& reason) {
    std::uint8_t buffer[4096];
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        return true;
    }
    if (n <= 0) {
        reason = n == 0 ? "closed by the client"
                        : std::string("the client is gone: ") + std::strerror(errno);
        return false;
    }
    client.reader.Feed(buffer, static_cast<std::size_t>(n));
    wire::Frame request;
    std::string line;
    for (;;) {
        switch (client.reader.Next(request)) {
        case wire::FrameReader::Result::NeedMore:
            return true;
        case wire::FrameReader::Result::BadCrc:
            reason = "closed: a damaged frame";
            return false;
        case wire::FrameReader::Result::Malformed:
            reason = "closed: bytes that are no frame";
            return false;
        case wire::FrameReader::Result::Frame:
            break;
        }
        const std::vector<std::uint8_t> answer =
            emulator_.Handle(client.session, request, trace_ != nullptr ? &line : nullptr);
        client.unsent.insert(client.unsent.end(), answer.begin(), answer.end());
        if (trace_ != nullptr) {
            std::fprintf(trace_, "%s\n", line.c_str());
        }
        afterCall_();
    }
}

bool Server::Write(int fd, Client& client, std::string& reason) {
    const ssize_t n = send(fd, client.unsent.data(), client.unsent.size(), MSG_NOSIGNAL);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        return true;
    }
    if (n <= 0) {
        reason = std::string("the client is gone: ") + std::strerror(errno);
        return false;
    }
    client.unsent.erase(client.unsent.begin(), client.unsent.begin() + n);
    return true;
}

void Server::Close(int fd, const std::string& reason) {
    const Client& client = clients_.at(fd);
    std::fprintf(stderr, "klx45r-sim: client %u on %s: %lu calls; %s\n", client.session.id,
                 client.listener.c_str(), client.session.calls, reason.c_str());
    close(fd);
    clients_.erase(fd);
}

} // namespace klx45r::sim
