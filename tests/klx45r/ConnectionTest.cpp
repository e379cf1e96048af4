// The library's side of the connection against a stand-in for klx45r-sim
// whose every answer the test writes: lost connections, answers from a
// process that cannot be trusted, an emulator that takes no more clients.
#include "ConnectedLibraryFixture.h"
#include "Protocol.h"
#include "Wire.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace klx45r_tests {
namespace {

namespace wire = klx45r::wire;

sockaddr_un UnixAddress(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    return address;
}

// What the stand-in does with one request.
struct Action {
    enum Kind { Answer, AnswerThenClose, Close } kind = Answer;
    DeviceStatus status = dsOK;
    std::vector<std::uint8_t> payload;
};

struct Seen {
    unsigned connection; // from 1, in the order they came
    wire::Frame request;
};

// Serves a Unix socket on a thread of its own; each request goes to the
// handler with the number of its connection.
class FakeEmulator {
public:
    using Handler = std::function<Action(unsigned connection, const wire::Frame& request)>;

    FakeEmulator(const std::string& path, Handler handler) : handler_(std::move(handler)) {
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = UnixAddress(path);
        if (bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            listen(listener_, 16) != 0 || pipe2(stop_, O_CLOEXEC) != 0) {
            return;
        }
        thread_ = std::thread([this] { Serve(); });
    }

    ~FakeEmulator() {
        if (thread_.joinable()) {
            const char byte = 1;
            EXPECT_EQ(write(stop_[1], &byte, 1), 1);
            thread_.join();
        }
        close(listener_);
    }
    FakeEmulator(const FakeEmulator&) = delete;
    FakeEmulator& operator=(const FakeEmulator&) = delete;

    // Waits until count connections have been closed by this end.
    bool WaitForClosed(unsigned count) {
        for (int i = 0; i < 6000 && closed_ < count; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return closed_ >= count;
    }

    std::vector<Seen> Requests(std::uint8_t operation) {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<Seen> found;
        for (const Seen& seen : seen_) {
            if (seen.request.operation == operation) {
                found.push_back(seen);
            }
        }
        return found;
    }

private:
    struct Connection {
        int fd;
        unsigned number;
        wire::FrameReader reader;
    };

    void Serve() {
        std::vector<Connection> connections;
        for (;;) {
            std::vector<pollfd> polled = {{stop_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
            for (const Connection& c : connections) {
                polled.push_back({c.fd, POLLIN, 0});
            }
            if (poll(polled.data(), polled.size(), -1) < 0 || polled[0].revents != 0) {
                break;
            }
            if (polled[1].revents != 0) {
                connections.push_back({accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC),
                                       ++connectionCount_, wire::FrameReader()});
            }
            for (std::size_t i = 2; i < polled.size(); ++i) {
                if (polled[i].revents != 0 && !Read(connections[i - 2])) {
                    close(connections[i - 2].fd);
                    connections[i - 2].fd = -1;
                    ++closed_;
                }
            }
            connections.erase(std::remove_if(connections.begin(), connections.end(),
                                             [](const Connection& c) { return c.fd < 0; }),
                              connections.end());
        }
        for (const Connection& c : connections) {
            close(c.fd);
        }
    }

    // False when the connection is to be closed.
    bool Read(Connection& c) {
        std::uint8_t buffer[512];
        const ssize_t n = recv(c.fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            return false;
        }
        c.reader.Feed(buffer, static_cast<std::size_t>(n));
        wire::Frame request;
        while (c.reader.Next(request) == wire::FrameReader::Result::Frame) {
            {
                std::lock_guard<std::mutex> lock(mutex_);
                seen_.push_back({c.number, request});
            }
            const Action action = handler_(c.number, request);
            if (action.kind == Action::Close) {
                return false;
            }
            wire::Frame answer = request;
            answer.kind = wire::Kind::Answer;
            answer.status = action.status;
            answer.payload = action.payload;
            const std::vector<std::uint8_t> bytes = wire::Encode(answer);
            if (send(c.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) !=
                    static_cast<ssize_t>(bytes.size()) ||
                action.kind == Action::AnswerThenClose) {
                return false;
            }
        }
        return true;
    }

    Handler handler_;
    int listener_ = -1;
    int stop_[2] = {-1, -1};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<Seen> seen_;
    unsigned connectionCount_ = 0;
    std::atomic<unsigned> closed_{0};
};

std::vector<std::uint8_t> Word32(std::uint32_t value) {
    std::vector<std::uint8_t> bytes;
    klx45r::ByteWriter(bytes).Put32(value);
    return bytes;
}

constexpr std::uint8_t Op(klx45r::Command command) {
    return static_cast<std::uint8_t>(command);
}

bool OpensASession(const wire::Frame& request) {
    return request.operation >= wire::kStart;
}

// The session's answer: a bus time-out of two seconds.
Action SessionOpened() {
    return Action{Action::Answer, dsOK, Word32(2000)};
}

using ConnectionTest = ConnectedLibraryTest;

// A connection the emulator closed between two calls is made again before
// the next call, which then goes out once.
TEST_F(ConnectionTest, ConnectionClosedBetweenCallsIsMadeAgainForTheNextCall) {
    std::atomic<bool> closeNext{false};
    FakeEmulator fake(socket_, [&closeNext](unsigned, const wire::Frame& request) {
        if (OpensASession(request)) {
            return SessionOpened();
        }
        return Action{closeNext.exchange(false) ? Action::AnswerThenClose : Action::Answer, dsOK,
                      std::vector<std::uint8_t>(2, 0)};
    });
    ASSERT_EQ(DllStart(0), dsOK);
    std::uint16_t mode = 9;
    ASSERT_EQ(GetDeviceMode(1, &mode), dsOK);
    // The emulator answers this one and then drops the connection.
    closeNext = true;
    ASSERT_EQ(GetDeviceMode(1, &mode), dsOK);
    ASSERT_TRUE(fake.WaitForClosed(1));
    EXPECT_EQ(GetDeviceMode(1, &mode), dsOK) << LastCall();
    const std::vector<Seen> calls = fake.Requests(Op(klx45r::Command::GetDeviceMode));
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].connection, 1u);
    EXPECT_EQ(calls[2].connection, 2u);
}

// A transaction asked for is taken from the reader's log: a request that may
// have reached the reader is never sent again, or the transaction is lost.
TEST_F(ConnectionTest, AskTransactionThatWentOutIsNeverAskedTwice) {
    FakeEmulator fake(socket_, [](unsigned connection, const wire::Frame& request) {
        if (OpensASession(request)) {
            return SessionOpened();
        }
        if (connection == 1) {
            return Action{Action::Close, dsOK, {}};
        }
        return Action{Action::Answer, dsOK, std::vector<std::uint8_t>(sizeof(TTransactionRec), 0)};
    });
    ASSERT_EQ(DllStart(0), dsOK);
    TTransactionRec transaction{};
    EXPECT_EQ(AskTransaction(1, &transaction), dsInterfaceError);
    EXPECT_EQ(AskTransaction(1, &transaction), dsOK) << LastCall();
    const std::vector<Seen> asked = fake.Requests(Op(klx45r::Command::AskTransaction));
    ASSERT_EQ(asked.size(), 2u) << "one request for each call";
    EXPECT_EQ(asked[0].connection, 1u);
    EXPECT_EQ(asked[1].connection, 2u);
}

// The time-out comes from another process: a huge one must not make a call
// wait for days.
TEST_F(ConnectionTest, TimeOutFromTheEmulatorIsClamped) {
    FakeEmulator fake(socket_, [](unsigned, const wire::Frame& request) {
        if (OpensASession(request)) {
            return Action{Action::Answer, dsOK, Word32(0xFFFFFFFF)};
        }
        return Action{Action::Answer, dsTimeout, {}};
    });
    klx45r::test::UseManualClock(0);
    ASSERT_EQ(DllStart(0), dsOK);
    TReaderVersion version{};
    EXPECT_EQ(GetVersion(1, &version), dsTimeout);
    EXPECT_LE(klx45r::test::Now(), 60000) << "the call waited out the emulator's time-out";
}

// A Unix socket whose queue of connections is full refuses at once: the
// start says so instead of sending into a socket that never connected.
TEST_F(ConnectionTest, EmulatorThatTakesNoMoreConnectionsIsNamed) {
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = UnixAddress(socket_);
    ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(listener, 0), 0);
    std::vector<int> queued;
    for (int i = 0; i < 64; ++i) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        queued.push_back(fd);
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ASSERT_EQ(errno, EAGAIN);
            break;
        }
    }
    EXPECT_EQ(DllStart(0), dsInterfaceError);
    EXPECT_NE(LastCall().find("takes no more connections"), std::string::npos) << LastCall();
    for (const int fd : queued) {
        close(fd);
    }
    close(listener);
}

} // namespace
} // namespace klx45r_tests
