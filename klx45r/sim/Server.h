// Serves the emulator to its clients: every connection is read as it comes,
// each whole request is answered at once, and no client can hold up another
// or make the emulator's memory grow without bound.
#pragma once

#include "Emulator.h"
#include "Listeners.h"
#include "TraceWriter.h"

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace klx45r::sim {

class Server {
public:
    using SteadyClock = std::chrono::steady_clock;

    static constexpr std::size_t kMaxClients = 512;
    // Answers not yet taken by a client; beyond this its requests wait.
    static constexpr std::size_t kMaxUnsent = 64 * 1024;
    // A frame begun and not finished within this is given up, with its client.
    static constexpr std::chrono::seconds kFrameWait{5};
    // Out of descriptors with no client to leave, the listeners are tried
    // again after this.
    static constexpr int kAcceptRetryMs = 1000;

    // afterCall runs after every call (the state file is kept there); trace,
    // when given, receives one line per call.
    Server(Emulator& emulator, std::vector<Listener> listeners, TraceWriter* trace,
           std::function<void()> afterCall);

    // Until stopFd becomes readable.
    void Run(int stopFd);

private:
    struct Client {
        Session session;
        wire::FrameReader reader;
        std::vector<std::uint8_t> unsent;
        std::string listener;
        SteadyClock::time_point lastActive;
        // When the first byte of a frame not yet whole came.
        std::optional<SteadyClock::time_point> frameStarted;
    };

    void Accept(const Listener& listener);
    // The place of the client idle longest, for a new one.
    void MakeRoom();
    // False when the client is to be closed, with the reason.
    bool Read(int fd, Client& client, std::string& reason);
    bool Write(int fd, Client& client, std::string& reason);
    void Close(int fd, const std::string& reason);
    // Closes the clients whose frame has waited too long; the poll time-out
    // until the next such frame (-1 for none).
    int DropStalledFrames();

    Emulator& emulator_;
    std::vector<Listener> listeners_;
    TraceWriter* trace_;
    std::function<void()> afterCall_;
    std::map<int, Client> clients_;
    unsigned nextId_ = 1;
    // Out of descriptors: the listeners wait until a client leaves, or a
    // while; said once until a client is taken again.
    bool accepting_ = true;
    bool outOfDescriptors_ = false;
};

} // namespace klx45r::sim
