// Frames between the library and the emulator (docs/emulator-wire.md). One
// writer and one reader serve both ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace klx45r::wire {

constexpr std::uint8_t kMagic0 = 'K';
constexpr std::uint8_t kMagic1 = 'X';
constexpr std::uint8_t kVersion = 1;
constexpr std::size_t kHeaderSize = 20;
constexpr std::size_t kCrcSize = 4;
// Far above the largest payload of any operation (66 bytes).
constexpr std::size_t kMaxPayload = 256;
constexpr std::size_t kMaxFrame = kHeaderSize + kMaxPayload + kCrcSize;

enum class Kind : std::uint8_t { Request = 1, Answer = 2 };

// Operations 0..33 are the reader commands (Protocol.h's Command); Start
// opens a session: the readers take up their network settings and the
// answer carries the bus time-out.
constexpr std::uint8_t kStart = 0x80;
// Resume opens a session again after the connection was lost: the answer
// carries the bus time-out, and the readers' network settings stay as they
// are.
constexpr std::uint8_t kResume = 0x81;

enum RouteFlags : std::uint8_t { kEthernet = 1, kHasAddress = 2 };

struct Frame {
    Kind kind = Kind::Request;
    std::uint32_t sequence = 0;
    std::uint8_t operation = 0;
    std::uint8_t route = 0;
    std::uint16_t address = 0;
    std::uint32_t readerIp = 0;
    std::uint16_t status = 0;
    std::vector<std::uint8_t> payload;
};

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size);

// The frame's bytes; a payload over kMaxPayload is cut to it.
std::vector<std::uint8_t> Encode(const Frame& frame);

// Takes a byte stream in pieces of any size and gives back whole frames.
// Holds at most one frame's worth of unread bytes beyond the last piece.
class FrameReader {
public:
    enum class Result {
        NeedMore,  // no whole frame yet
        Frame,     // one frame taken
        BadCrc,    // a frame of sound length whose CRC does not match; skipped
        Malformed, // no frame can start here: the stream is lost
    };

    void Feed(const std::uint8_t* data, std::size_t size);
    Result Next(Frame& frame);
    // Bytes held that belong to no whole frame yet.
    std::size_t Pending() const { return buffer_.size() - start_; }

private:
    std::vector<std::uint8_t> buffer_;
    std::size_t start_ = 0;
    bool lost_ = false;
};

} // namespace klx45r::wire
