// The emulator's trace, written as its reader takes it: a reader that is
// slow or gone never holds up a call. Lines beyond what is held are dropped
// and counted, and the trace says how many.
#pragma once

#include <cstddef>
#include <string>

namespace klx45r::sim {

class TraceWriter {
public:
    // Lines held while the reader does not take them.
    static constexpr std::size_t kMaxHeld = 1 << 20;

    explicit TraceWriter(int fd) : fd_(fd) {}

    void Add(const std::string& line);
    int Fd() const { return fd_; }
    bool Waiting() const { return !held_.empty() && fd_ >= 0; }
    // Writes what the descriptor takes without blocking; call it when poll
    // says the descriptor is writable.
    void WriteSome();
    // At the end: what is held, within timeoutMs.
    void Finish(int timeoutMs);

private:
    int fd_;
    std::string held_;
    std::size_t dropped_ = 0;
};

} // namespace klx45r::sim
