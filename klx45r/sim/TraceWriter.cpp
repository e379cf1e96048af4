/*
 * Queues trace lines in one string and hands it to a descriptor piece by piece. Add only stores,
 * while WriteSome and Finish do the writing. A write error other than EAGAIN or EINTR sets fd_ to
 * -1, after which Add ignores lines and Waiting is false.
 */
#include "TraceWriter.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <unistd.h>

namespace klx45r::sim {

void TraceWriter::Add(const std::string& line) {
    if (fd_ < 0) {
        return;
    }
    // The 1 is for the line end: with 1048570 bytes held, a line of 5 still fits and one of 6 is
    // dropped.
    if (held_.size() + line.size() + 1 > kMaxHeld) {
        if (dropped_++ == 0) {
            std::fprintf(stderr, "klx45r-sim: the trace is not read: trace lines dropped until "
                                 "it is\n");
        }
        return;
    }
    // The count goes in before the first line that fits again, so it stands where the gap is.
    if (dropped_ > 0) {
        held_ += "(" + std::to_string(dropped_) + " trace lines dropped)\n";
        dropped_ = 0;
    }
    held_ += line;
    held_ += '\n';
}

void TraceWriter::WriteSome() {
    // A pipe that poll finds writable takes PIPE_BUF bytes without blocking.
    const std::size_t size = std::min<std::size_t>(held_.size(), PIPE_BUF);
    const ssize_t n = write(fd_, held_.data(), size);
    if (n > 0) {
        held_.erase(0, static_cast<std::size_t>(n));
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        std::fprintf(stderr, "klx45r-sim: the trace stops: %s\n", std::strerror(errno));
        held_.clear();
        fd_ = -1;
    }
}

// The time left is worked out anew each round, so many small writes together still keep to
// timeoutMs.
void TraceWriter::Finish(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Waiting()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        pollfd p{fd_, POLLOUT, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            return;
        }
        WriteSome();
    }
}

} // namespace klx45r::sim
