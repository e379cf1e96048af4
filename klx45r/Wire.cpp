/*
 * Turns frames into bytes and a byte stream back into frames, with a CRC-32 over header and
 * payload. Encode writes the header, the payload and the checksum, numbers low byte first;
 * FrameReader picks the fields out at the same fixed offsets, so the two must change together. A
 * received piece goes in through Feed, then Next is called until it stops giving frames. Once Next
 * has said Malformed the reader stays lost: Feed ignores further bytes, and a new stream needs a
 * new reader.
 */
#include "Wire.h"

#include <algorithm>
#include <array>

namespace klx45r::wire {
namespace {

// One entry per byte value for the reflected polynomial 0xEDB88320. The table is built on the
// first call, once even if threads race to it.
const std::array<std::uint32_t, 256>& CrcTable() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int bit = 0; bit < 8; ++bit) {
                c = (c & 1) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            }
            t[i] = c;
        }
        return t;
    }();
    return table;
}

std::uint16_t Get16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

std::uint32_t Get32(const std::uint8_t* p) {
    return Get16(p) | (static_cast<std::uint32_t>(Get16(p + 2)) << 16);
}

void Put16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    Put16(out, static_cast<std::uint16_t>(v >> 16));
}

// Needs kHeaderSize bytes at h. The length is bounded here, before Next waits for it: a length of
// 257 ends the stream instead of holding the reader up for bytes that may not come.
bool SoundHeader(const std::uint8_t* h) {
    const std::uint8_t kind = h[3];
    return h[0] == kMagic0 && h[1] == kMagic1 && h[2] == kVersion &&
           (kind == static_cast<std::uint8_t>(Kind::Request) ||
            kind == static_cast<std::uint8_t>(Kind::Answer)) &&
           Get16(h + 4) <= kMaxPayload;
}

} // namespace

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size) {
    const auto& table = CrcTable();
    // Starting from all ones makes leading zero bytes count. With the final inversion this is the
    // common CRC-32: the nine characters 123456789 give 0xCBF43926.
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < size; ++i) {
        crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
    }
    return crc ^ 0xFFFFFFFFu;
}

std::vector<std::uint8_t> Encode(const Frame& frame) {
    const std::size_t size = std::min(frame.payload.size(), kMaxPayload);
    std::vector<std::uint8_t> out;
    out.reserve(kHeaderSize + size + kCrcSize);
    out.push_back(kMagic0);
    out.push_back(kMagic1);
    out.push_back(kVersion);
    out.push_back(static_cast<std::uint8_t>(frame.kind));
    Put16(out, static_cast<std::uint16_t>(size));
    Put32(out, frame.sequence);
    out.push_back(frame.operation);
    out.push_back(frame.route);
    Put16(out, frame.address);
    Put32(out, frame.readerIp);
    Put16(out, frame.status);
    out.insert(out.end(), frame.payload.begin(), frame.payload.begin() + size);
    // The checksum covers all bytes written so far, so it must come last. A payload of 3 bytes
    // makes a frame of 20 + 3 + 4 = 27.
    Put32(out, Crc32(out.data(), out.size()));
    return out;
}

void FrameReader::Feed(const std::uint8_t* data, std::size_t size) {
    if (lost_) {
        return;
    }
    // Read bytes are dropped before new ones come, so the buffer never holds
    // more than one unfinished frame and the piece just fed.
    if (start_ > 0) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
        start_ = 0;
    }
    buffer_.insert(buffer_.end(), data, data + size);
}

FrameReader::Result FrameReader::Next(Frame& frame) {
    if (lost_) {
        return Result::Malformed;
    }
    const std::size_t available = buffer_.size() - start_;
    const std::uint8_t* h = buffer_.data() + start_;
    // A wrong magic or version is known before the whole header has come.
    const std::uint8_t lead[3] = {kMagic0, kMagic1, kVersion};
    for (std::size_t i = 0; i < std::min<std::size_t>(available, 3); ++i) {
        lost_ = lost_ || h[i] != lead[i];
    }
    if (!lost_ && available >= kHeaderSize && !SoundHeader(h)) {
        lost_ = true;
    }
    if (lost_) {
        buffer_.clear();
        start_ = 0;
        return Result::Malformed;
    }
    if (available < kHeaderSize) {
        return Result::NeedMore;
    }
    const std::size_t payloadSize = Get16(h + 4);
    // With a payload of 5 the frame takes 29 bytes; at 28 nothing is consumed, and the next call
    // reads the header again.
    const std::size_t frameSize = kHeaderSize + payloadSize + kCrcSize;
    if (available < frameSize) {
        return Result::NeedMore;
    }
    // The frame is passed before its checksum is compared, so after BadCrc the next call starts at
    // the following frame. h stays valid, since only Feed or a lost stream changes the buffer.
    start_ += frameSize;
    if (Crc32(h, frameSize - kCrcSize) != Get32(h + frameSize - kCrcSize)) {
        return Result::BadCrc;
    }
    frame.kind = static_cast<Kind>(h[3]);
    frame.sequence = Get32(h + 6);
    frame.operation = h[10];
    frame.route = h[11];
    frame.address = Get16(h + 12);
    frame.readerIp = Get32(h + 14);
    frame.status = Get16(h + 18);
    frame.payload.assign(h + kHeaderSize, h + kHeaderSize + payloadSize);
    return Result::Frame;
}

} // namespace klx45r::wire
