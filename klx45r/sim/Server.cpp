/*
 * Serves the clients from a single thread around one poll call. Each turn closes clients stuck in
 * half a frame, builds the poll list anew, and then handles the stop descriptor, the trace output,
 * the listeners and the clients in that order. Read hands whole frames to the emulator and queues
 * the answers in the client's unsent bytes, which Write sends as far as the socket takes them.
 * Clients leave through Close, which logs the reason and lets accepting resume.
 */
#include "Server.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace klx45r::sim {

// trace may be null, which turns tracing off; otherwise it must outlive the server. afterCall must
// hold a function, since it is called unconditionally after every handled frame.
Server::Server(Emulator& emulator, std::vector<Listener> listeners, TraceWriter* trace,
               std::function<void()> afterCall)
    : emulator_(emulator), listeners_(std::move(listeners)), trace_(trace),
      afterCall_(std::move(afterCall)) {}

void Server::Run(int stopFd) {
    std::vector<pollfd> polled;
    for (;;) {
        // Runs before the list is built, because it can close clients and their descriptors must
        // not be polled any more.
        const int timeoutMs = DropStalledFrames();
        polled.clear();
        polled.push_back({stopFd, POLLIN, 0});
        const bool tracing = trace_ != nullptr && trace_->Waiting();
        // poll skips a negative descriptor and leaves its revents at 0. Unused places are filled
        // with -1 so that the stop descriptor stays at 0, the trace at 1 and the listeners from 2
        // on.
        polled.push_back({tracing ? trace_->Fd() : -1, POLLOUT, 0});
        for (const Listener& listener : listeners_) {
            polled.push_back({accepting_ ? listener.fd : -1, POLLIN, 0});
        }
        for (const auto& [fd, client] : clients_) {
            // A client that does not take its answers is not read further.
            short events = client.unsent.size() < kMaxUnsent ? POLLIN : 0;
            events |= client.unsent.empty() ? 0 : POLLOUT;
            polled.push_back({fd, events, 0});
        }
        // A wait of -1 means no frame is pending and poll may sleep without end. While accepting
        // is paused the wait is capped at kAcceptRetryMs, so that the listeners get another try.
        const int waitMs = accepting_      ? timeoutMs
                           : timeoutMs < 0 ? kAcceptRetryMs
                                           : std::min(timeoutMs, kAcceptRetryMs);
        const int ready = poll(polled.data(), polled.size(), waitMs);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            std::fprintf(stderr, "klx45r-sim: poll: %s\n", std::strerror(errno));
            break;
        }
        // A quiet wait ends the pause in accepting; the other way out of it is Close, which frees
        // a descriptor.
        if (ready == 0) {
            accepting_ = true;
        }
        if (polled[0].revents != 0) {
            break;
        }
        if (polled[1].revents != 0) {
            trace_->WriteSome();
        }
        constexpr std::size_t kFirstListener = 2;
        for (std::size_t i = 0; i < listeners_.size(); ++i) {
            if (polled[kFirstListener + i].revents != 0) {
                Accept(listeners_[i]);
            }
        }
        for (std::size_t i = kFirstListener + listeners_.size(); i < polled.size(); ++i) {
            const pollfd& p = polled[i];
            // The list was built before this turn's accepts, and Accept may have closed a client
            // in it. Its number is then either gone from clients_ or already given to the new
            // client, whose non-blocking socket just reports that nothing has come yet.
            const auto found = clients_.find(p.fd);
            if (p.revents == 0 || found == clients_.end()) {
                continue;
            }
            std::string reason;
            bool open = true;
            // A hang-up or error is also sent through Read, where recv yields the reason to log.
            if ((p.revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                open = Read(p.fd, found->second, reason);
            }
            // Tried without waiting for POLLOUT, so an answer queued by the Read just above
            // normally leaves in the same turn.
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

// Closes the clients whose unfinished frame has waited kFrameWait, and returns the milliseconds
// until the next one is due, or -1 when none is pending.
int Server::DropStalledFrames() {
    const auto now = SteadyClock::now();
    std::vector<int> stalled;
    std::optional<SteadyClock::time_point> next;
    for (const auto& [fd, client] : clients_) {
        if (!client.frameStarted) {
            continue;
        }
        const auto due = *client.frameStarted + kFrameWait;
        if (due <= now) {
            stalled.push_back(fd);
        } else if (!next || due < *next) {
            next = due;
        }
    }
    // Closed in a second pass because Close erases from clients_, which the loop above is still
    // walking.
    for (const int fd : stalled) {
        Close(fd, "closed: half a frame for " + std::to_string(kFrameWait.count()) + " s");
    }
    if (!next) {
        return -1;
    }
    // Rounded up, so the frame is due when poll returns.
    return static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(*next - now).count() + 1);
}

// Takes one connection per call. If more are waiting, poll reports the listener again on the next
// turn.
void Server::Accept(const Listener& listener) {
    const int fd = accept4(listener.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            // Trying again at once would only spin: wait for a client to go.
            if (!outOfDescriptors_) {
                std::fprintf(stderr,
                             "klx45r-sim: out of file descriptors (%s) with %zu clients: new "
                             "ones wait until one leaves\n",
                             std::strerror(errno), clients_.size());
            }
            outOfDescriptors_ = true;
            accepting_ = false;
        }
        // Other failures, such as a connection that went away before it was taken, concern no
        // existing client and are passed over.
        return;
    }
    outOfDescriptors_ = false;
    if (clients_.size() >= kMaxClients) {
        MakeRoom();
    }
    Client& client = clients_[fd];
    client.session.id = nextId_++;
    client.listener = listener.name;
    client.lastActive = SteadyClock::now();
}

// Needs at least one client, since the result of min_element is used unchecked. The size in the
// message is read before Close erases the entry.
void Server::MakeRoom() {
    const auto idlest =
        std::min_element(clients_.begin(), clients_.end(), [](const auto& a, const auto& b) {
            return a.second.lastActive < b.second.lastActive;
        });
    Close(idlest->first,
          "closed: idle longest of " + std::to_string(clients_.size()) + " clients, for a new one");
}

// Returns false, with the reason, when the client has to be closed; the closing itself is left to
// Run, which still holds the map entry.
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
    client.lastActive = SteadyClock::now();
    client.reader.Feed(buffer, static_cast<std::size_t>(n));
    wire::Frame request;
    std::string line;
    // One piece may complete several frames, so the loop runs until the reader needs more.
    // kMaxUnsent is looked at only between reads, so the answers to one piece may take the queue
    // past it.
    for (;;) {
        switch (client.reader.Next(request)) {
        case wire::FrameReader::Result::NeedMore:
            if (client.reader.Pending() == 0) {
                client.frameStarted.reset();
            } else if (!client.frameStarted) {
                client.frameStarted = client.lastActive;
            }
            return true;
        // The reader could go on after a bad checksum, but here the connection is ended.
        case wire::FrameReader::Result::BadCrc:
            reason = "closed: a damaged frame";
            return false;
        case wire::FrameReader::Result::Malformed:
            reason = "closed: bytes that are no frame";
            return false;
        case wire::FrameReader::Result::Frame:
            break;
        }
        client.frameStarted.reset();
        const std::vector<std::uint8_t> answer =
            emulator_.Handle(client.session, request, trace_ != nullptr ? &line : nullptr);
        // Handle returns nothing for a silent reader, so no bytes are queued and the client runs
        // into its own time-out.
        client.unsent.insert(client.unsent.end(), answer.begin(), answer.end());
        if (trace_ != nullptr) {
            trace_->Add(line);
        }
        afterCall_();
    }
}

// Called only with unsent bytes. MSG_NOSIGNAL turns a write to a closed connection into an error
// here instead of a SIGPIPE that would end the process.
bool Server::Write(int fd, Client& client, std::string& reason) {
    const ssize_t n = send(fd, client.unsent.data(), client.unsent.size(), MSG_NOSIGNAL);
    if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
        return true;
    }
    if (n <= 0) {
        reason = std::string("the client is gone: ") + std::strerror(errno);
        return false;
    }
    client.lastActive = SteadyClock::now();
    // send may take only part: with 100 bytes queued and 60 sent, the last 40 stay in front for
    // the next turn.
    client.unsent.erase(client.unsent.begin(), client.unsent.begin() + n);
    return true;
}

void Server::Close(int fd, const std::string& reason) {
    // client refers into the map, so the log line has to be written before the erase.
    const Client& client = clients_.at(fd);
    std::fprintf(stderr, "klx45r-sim: client %u on %s: %lu calls; %s\n", client.session.id,
                 client.listener.c_str(), client.session.calls, reason.c_str());
    close(fd);
    clients_.erase(fd);
    accepting_ = true;
}

} // namespace klx45r::sim
