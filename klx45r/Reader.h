// One simulated reader: its state and its answers to requests.
#pragma once

#include "GateTraffic.h"
#include "Klx45Test.h"
#include "Protocol.h"

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

namespace klx45r {

ReaderState DefaultReaderState();
// First octet of the dotted text in the top byte.
std::uint32_t ReaderIpOf(const NetworkConfigRecord& network);
// Dotted text of an IP with the first octet in the top byte.
std::string IpText(std::uint32_t ip);

class Reader {
public:
    static constexpr std::size_t kLogLimit = 1000;

    // busIntervalMs: the bus's pace of vehicles, for a reader whose script
    // gives none of its own.
    Reader(const ReaderState& state, std::int64_t nowMs, std::int64_t busIntervalMs);

    // The snapshot the test interface shows, with the pending count filled in.
    ReaderState Snapshot() const;
    ReaderState& State() { return state_; }
    std::uint16_t Address() const { return state_.address; }

    // The IP the reader answers at; network changes take effect at ApplyNetwork.
    std::uint32_t AnsweringIp() const { return answeringIp_; }
    void ApplyNetwork() { answeringIp_ = ReaderIpOf(state_.network); }

    void RestartTraffic(std::int64_t nowMs, std::int64_t busIntervalMs);
    // A changed state; the traffic up to now follows the old script, the
    // traffic after it the new one, on the same timeline.
    void Update(const ReaderState& state, std::int64_t nowMs);
    // Logs the traffic events that happened up to nowMs.
    void CatchUp(std::int64_t nowMs);
    void Push(const TTransactionRec& transaction);

    Reply Handle(const Request& request, std::int64_t nowMs);

private:
    struct RadioTest {
        std::int64_t startMs;
        std::uint32_t etalonTag;
        std::uint32_t testTag;
    };

    ChannelState& ChannelAt(ByteReader& in);
    void WriteDateTime(ByteWriter& out, std::int64_t nowMs) const;
    DeviceStatus SetDateTime(ByteReader& in, std::int64_t nowMs);
    DeviceStatus StopRadioTest(ByteReader& in, ByteWriter& out, std::int64_t nowMs);
    DeviceStatus Answer(Command command, ByteReader& in, ByteWriter& out, std::int64_t nowMs);
    DeviceStatus SetFixedBuffer(ByteReader& in, std::size_t size, std::string& text);
    TTransactionRec TransactionOf(const GateEvent& event) const;
    GateTraffic TrafficFrom(std::int64_t originMs) const;
    std::uint8_t RadioShare(std::size_t index) const;

    ReaderState state_;
    std::uint32_t answeringIp_ = 0;
    std::int64_t busIntervalMs_;
    GateTraffic traffic_;
    std::int64_t loggedUntilMs_ = 0;
    std::deque<TTransactionRec> log_;
    std::array<std::optional<RadioTest>, 2> radioTests_{};
    // Radio tests stopped on each channel: the next takes the script's next share.
    std::array<std::size_t, 2> radioTestsDone_{};
};

} // namespace klx45r
