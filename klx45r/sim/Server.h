// Serves the emulator to its clients: every connection is read as it comes,
// each whole request is answered at once, and no client can hold up another
// or make the emulator's memory grow without bound.
#pragma once

#include "Emulator.h"
#include "Listeners.h"

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace klx45r::sim {

class Server {
public:
    static constexpr std::size_t kMaxClients = 512;
    // Answers not yet taken by a client; beyond this its requests wait.
    static constexpr std::size_t kMaxUnsent = 64 * 1024;

    // afterCall runs after every call (the state file is kept there); trace,
    // when not null, receives one line per call.
    Server(Emulator& emulator, std::vector<Listener> listeners, std::FILE* trace,
           std::function<void()> afterCall);

    // Until stopFd becomes readable.
    void Run(int stopFd);

private:
    struct Client {
        Session session;
        wire::FrameReader reader;
        std::vector<std::uint8_t> unsent;
        std::string listener;
    };

    void Accept(const Listener& listener);
    // False when the client is to be closed, with the reason.
    bool Read(int fd, Client& client, std::string& reason);
    bool Write(int fd, Client& client, std::string& reason);
    void Close(int fd, const std::string& reason);

    Emulator& emulator_;
    std::vector<Listener> listeners_;
    std::FILE* trace_;
    std::function<void()> afterCall_;
    std::map<int, Client> clients_;
    unsigned nextId_ = 1;
};

} // namespace klx45r::sim
