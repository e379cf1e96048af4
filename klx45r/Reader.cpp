/*
 * Plays one reader in memory. A request first brings the transaction log up to the current time,
 * then is decoded, applied to the stored state and answered in bytes. The log is filled from
 * generated gate traffic and from records pushed by callers, and is emptied by requests. Time
 * comes in as an argument, so callers must pass times from the same clock that started the
 * traffic.
 */
#include "Reader.h"

#include "Clock.h"

#include <algorithm>
#include <cstring>

namespace klx45r {
namespace {

constexpr std::uint16_t kModeCount = 5;
constexpr std::uint16_t kHighestAddress = 240;
constexpr std::uint8_t kRadioMarker = 0x5A;
constexpr std::uint8_t kDefaultRadioShare = 90;

TAccessConfig DefaultAccess() {
    TAccessConfig access{};
    access.CarSensor = 1;
    access.GateSens = 1;
    access.WaitTag = 50;
    access.CarWaitTime = 100;
    access.AccWaitTime = 50;
    access.GateWaitTime = 300;
    access.AccDefaultTime = 200;
    const std::uint8_t reserved[4] = {0x5A, 0xA5, 0x01, 0x02};
    std::memcpy(access.Reserved, reserved, sizeof reserved);
    return access;
}

// Receiver on, 1 Mbps ShockBurst, 16 MHz crystal, -20 dBm, 8-bit address
// 53 with 16-bit CRC, 48-bit payloads, on the given RF channel.
TRadioConfig DefaultRadio(std::uint8_t rfChannel) {
    TRadioConfig radio{};
    radio.Bytes[0] = 48;
    radio.Bytes[1] = 48;
    std::fill(radio.Bytes + 2, radio.Bytes + 6, std::uint8_t{0xE7});
    radio.Bytes[6] = 53;
    std::fill(radio.Bytes + 7, radio.Bytes + 11, std::uint8_t{0xE7});
    radio.Bytes[11] = 53;
    // The address width fills the upper six bits and the CRC setting the lower two: 32 + 3 = 35.
    radio.Bytes[12] = (8 << 2) | 0x3;
    radio.Bytes[13] = (1 << 6) | (1 << 5) | (3 << 2);
    // The channel sits above the receive bit, so channel 50 is stored as 101 and channel 60 as
    // 121.
    radio.Bytes[14] = static_cast<std::uint8_t>((rfChannel << 1) | 1);
    radio.Bytes[15] = kRadioMarker;
    return radio;
}

void SetIp(std::uint8_t (&field)[4], std::uint8_t a, std::uint8_t b, std::uint8_t c,
           std::uint8_t d) {
    field[0] = a;
    field[1] = b;
    field[2] = c;
    field[3] = d;
}

// The operations check the channel; a short request falls back to channel 1.
std::size_t ChannelIndex(ByteReader& in) {
    // Two bytes are consumed whatever their value, so this must run before the other arguments of
    // a request are read.
    return in.Get16() == 2 ? 1 : 0;
}

// Limits instead of wrapping: 70000 becomes 65535 and a negative value becomes 0.
std::uint16_t Saturate16(std::int64_t value) {
    return static_cast<std::uint16_t>(std::clamp<std::int64_t>(value, 0, 0xFFFF));
}

} // namespace

ReaderState DefaultReaderState() {
    ReaderState state;
    const std::uint8_t version[7] = {'K', 'X', '4', '5', 'R', 1, 12};
    std::memcpy(state.version.Bytes, version, sizeof version);
    state.serial = {0x39, 0x30, 0x12, 0x45, 0x01, 0x02, 0x01};
    state.params.channels[0].access = DefaultAccess();
    state.params.channels[1].access = DefaultAccess();
    state.params.channels[0].radio = DefaultRadio(50);
    state.params.channels[1].radio = DefaultRadio(60);
    // Taken once both channels are filled in, because ResetReaderParams copies this back over the
    // working parameters.
    state.factory = state.params;
    SetIp(state.network.ReaderIp, 192, 168, 0, 198);
    SetIp(state.network.GateIp, 192, 168, 0, 1);
    SetIp(state.network.NetMask, 255, 255, 255, 0);
    SetIp(state.network.HostIp, 192, 168, 0, 72);
    SetIp(state.network.PriDns, 192, 168, 0, 1);
    SetIp(state.network.SecDns, 192, 168, 0, 2);
    const std::uint8_t mac[6] = {0x00, 0x1E, 0xC0, 0x45, 0x52, 0x01};
    std::memcpy(state.network.Mac, mac, sizeof mac);
    state.name = "KL-X45-R";
    return state;
}

std::uint32_t ReaderIpOf(const NetworkConfigRecord& network) {
    const std::uint8_t* ip = network.ReaderIp;
    return (std::uint32_t{ip[0]} << 24) | (std::uint32_t{ip[1]} << 16) |
           (std::uint32_t{ip[2]} << 8) | ip[3];
}

std::string IpText(std::uint32_t ip) {
    return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 0xFF) + "." +
           std::to_string((ip >> 8) & 0xFF) + "." + std::to_string(ip & 0xFF);
}

// TrafficFrom already reads state_ and busIntervalMs_ here. That works because both are declared
// before traffic_ in the class, and members are initialised in declaration order.
Reader::Reader(const ReaderState& state, std::int64_t nowMs, std::int64_t busIntervalMs)
    : state_(state), busIntervalMs_(busIntervalMs), traffic_(TrafficFrom(nowMs)) {
    ApplyNetwork();
    RestartTraffic(nowMs, busIntervalMs);
}

// Counts the log as it stands and does not catch up itself, so call CatchUp first for a current
// pending count.
ReaderState Reader::Snapshot() const {
    ReaderState snapshot = state_;
    snapshot.pendingTransactions = log_.size();
    return snapshot;
}

// Starts a new timeline but keeps the log and the number of radio tests done. Running radio tests
// are dropped, since their start times belong to the old timeline.
void Reader::RestartTraffic(std::int64_t nowMs, std::int64_t busIntervalMs) {
    busIntervalMs_ = busIntervalMs;
    traffic_ = TrafficFrom(nowMs);
    // One millisecond before the origin, so that an event at the origin itself still lies after
    // the mark.
    loggedUntilMs_ = nowMs - 1;
    radioTests_ = {};
}

void Reader::Update(const ReaderState& state, std::int64_t nowMs) {
    // Must come before state_ is replaced: the events up to now are built with the old script and
    // stamped with the old clock offset. The answering IP is left alone; ApplyNetwork changes
    // that.
    CatchUp(nowMs);
    state_ = state;
    traffic_ = TrafficFrom(traffic_.OriginMs());
}

GateTraffic Reader::TrafficFrom(std::int64_t originMs) const {
    // The script's own interval wins over the bus's whenever it is set.
    const ReaderScript& script = state_.script;
    return GateTraffic(originMs, script.trafficIntervalMs.value_or(busIntervalMs_),
                       script.trafficChannels, script.frozenInputs);
}

// Turns the traffic since the last call into log records. There is no point in asking for more
// than kLogLimit events, as Push would drop the surplus.
void Reader::CatchUp(std::int64_t nowMs) {
    for (const GateEvent& event : traffic_.EventsBetween(loggedUntilMs_, nowMs, kLogLimit)) {
        Push(TransactionOf(event));
    }
    // The mark never moves back, so a smaller nowMs cannot cause events to be logged a second
    // time.
    loggedUntilMs_ = std::max(loggedUntilMs_, nowMs);
}

// The log is a queue with the oldest record in front. When full it loses that one: record 1001
// pushes out the first.
void Reader::Push(const TTransactionRec& transaction) {
    log_.push_back(transaction);
    while (log_.size() > kLogLimit) {
        log_.pop_front();
    }
}

TTransactionRec Reader::TransactionOf(const GateEvent& event) const {
    // Uses the reader's clock offset at the time of logging, not at the time of the event, which
    // is why CatchUp has to run before the offset changes.
    const CivilTime at = CivilFromMs(LocalCivilMs(event.atMs) + state_.clockOffsetMs);
    TTransactionRec transaction{};
    transaction.Channel = event.channel;
    transaction.EventCode = event.code;
    transaction.Year = static_cast<std::uint16_t>(at.year);
    transaction.Month = static_cast<std::uint8_t>(at.month);
    transaction.Day = static_cast<std::uint8_t>(at.day);
    transaction.Hour = static_cast<std::uint8_t>(at.hour);
    transaction.Minute = static_cast<std::uint8_t>(at.minute);
    transaction.Second = static_cast<std::uint8_t>(at.second);
    transaction.TagCode = event.tag;
    return transaction;
}

Reply Reader::Handle(const Request& request, std::int64_t nowMs) {
    // Runs before the command so that AskTransaction sees events up to now, ClearTransactions
    // removes them too, and SetDateTime does not restamp what happened before it.
    CatchUp(nowMs);
    ByteReader in(request.data);
    Reply reply;
    ByteWriter out(reply.data);
    reply.status = Answer(request.command, in, out, nowMs);
    // Answer does not check for a short request itself; the missing bytes read as zeros and show
    // up here. An error that Answer has already chosen is kept.
    if (reply.status == dsOK && !in.Ok()) {
        reply.status = dsDataError;
    }
    if (reply.status != dsOK) {
        // A failed reply carries no data, even if Answer had written some before the shortage was
        // noticed.
        reply.data.clear();
    }
    return reply;
}

// Advances in past the channel number and returns a reference into state_, so writing through it
// changes the reader directly.
ChannelState& Reader::ChannelAt(ByteReader& in) {
    return state_.params.channels[ChannelIndex(in)];
}

void Reader::WriteDateTime(ByteWriter& out, std::int64_t nowMs) const {
    // Fixed words are sent exactly as stored and take precedence over the running clock, whatever
    // offset SetDateTime has set.
    if (state_.fixedClockWords) {
        out.Put32((*state_.fixedClockWords)[0]);
        out.Put32((*state_.fixedClockWords)[1]);
        return;
    }
    const CivilTime t = CivilFromMs(LocalCivilMs(nowMs) + state_.clockOffsetMs);
    // One byte each for weekday, hour, minute and second: 14:30:05 on weekday 3 is 0x030E1E05. The
    // date word holds the year in its upper half: 15 March 2024 is 0x07E8030F.
    out.Put32(static_cast<std::uint32_t>((t.weekday << 24) | (t.hour << 16) | (t.minute << 8) |
                                         t.second));
    out.Put32((static_cast<std::uint32_t>(t.year) << 16) |
              static_cast<std::uint32_t>((t.month << 8) | t.day));
}

// Unpacks the two words that WriteDateTime packs, ignoring the weekday byte. A refused date leaves
// the clock as it was.
DeviceStatus Reader::SetDateTime(ByteReader& in, std::int64_t nowMs) {
    const std::uint32_t timeWord = in.Get32();
    const std::uint32_t dateWord = in.Get32();
    CivilTime t;
    t.hour = (timeWord >> 16) & 0xFF;
    t.minute = (timeWord >> 8) & 0xFF;
    t.second = timeWord & 0xFF;
    t.year = static_cast<int>(dateWord >> 16);
    t.month = (dateWord >> 8) & 0xFF;
    t.day = dateWord & 0xFF;
    const std::optional<std::int64_t> civilMs = CivilToMs(t);
    if (!civilMs || t.year == 0) {
        return dsInvalidParam;
    }
    // Stores the distance to host time, not the time itself, so the reader's clock keeps running.
    // Setting it one hour ahead stores 3600000.
    state_.clockOffsetMs = *civilMs - LocalCivilMs(nowMs);
    return dsOK;
}

// Picks the percentage by the number of tests already stopped on this channel and repeats the last
// entry afterwards: shares 80, 50 give 80, 50, 50 and so on. The empty list is handled first
// because size() - 1 would wrap around.
std::uint8_t Reader::RadioShare(std::size_t index) const {
    const std::vector<std::uint8_t>& shares = state_.script.radioShares[index];
    if (shares.empty()) {
        return kDefaultRadioShare;
    }
    return shares[std::min(radioTestsDone_[index], shares.size() - 1)];
}

// Ends the channel's test and reports two reception counts. With no test started, or with the
// channel inactive, both are 0 and the status is still dsOK.
DeviceStatus Reader::StopRadioTest(ByteReader& in, ByteWriter& out, std::int64_t nowMs) {
    const std::size_t index = ChannelIndex(in);
    std::uint16_t etalonCount = 0;
    std::uint16_t testCount = 0;
    if (radioTests_[index] && state_.params.channels[index].active != 0) {
        // About ten receptions a second of the etalon, the script's share of
        // them of the test tag.
        const RadioTest& test = *radioTests_[index];
        const std::int64_t elapsed = std::max<std::int64_t>(0, nowMs - test.startMs);
        // After 5000 ms with a share of 90, the etalon count is 5000 / 100 = 50 and the test count
        // is 5000 * 90 / 10000 = 45. A tag code of 0 counts nothing.
        etalonCount = test.etalonTag != 0 ? Saturate16(elapsed / 100) : 0;
        testCount = test.testTag != 0 ? Saturate16(elapsed * RadioShare(index) / 10000) : 0;
    }
    if (radioTests_[index]) {
        // Must follow the counting above, as RadioShare uses this number to choose the share of
        // the test now ending. A stop without a start does not use up a share.
        ++radioTestsDone_[index];
    }
    radioTests_[index].reset();
    out.Put16(etalonCount);
    out.Put16(testCount);
    return dsOK;
}

// Expects the whole buffer of size bytes followed by a 16-bit count. A refused count leaves text
// unchanged.
DeviceStatus Reader::SetFixedBuffer(ByteReader& in, std::size_t size, std::string& text) {
    std::vector<char> buffer(size);
    in.GetBytes(buffer.data(), size);
    const std::uint16_t count = in.Get16();
    if (count < 1 || count > size) {
        return dsInvalidParam;
    }
    // count includes the terminating zero; a zero byte earlier ends the text.
    const auto end = std::find(buffer.begin(), buffer.begin() + (count - 1), '\0');
    // A count of 5 with "door" and its zero searches four characters and stores "door"; a count of
    // 1 stores an empty text.
    text.assign(buffer.begin(), end);
    return dsOK;
}

// Decodes the arguments, applies the command to state_ and writes the reply data. The order of the
// Get and Put calls is the payload layout, so swapping two of them changes the protocol.
DeviceStatus Reader::Answer(Command command, ByteReader& in, ByteWriter& out, std::int64_t nowMs) {
    ReaderParams& params = state_.params;
    switch (command) {
    case Command::GetDeviceMode:
        out.Put16(params.mode);
        return dsOK;
    case Command::SetDeviceMode: {
        const std::uint16_t mode = in.Get16();
        if (mode >= kModeCount) {
            return dsInvalidParam;
        }
        params.mode = mode;
        return dsOK;
    }
    case Command::GetVersion:
        out.PutBytes(&state_.version, sizeof state_.version);
        return dsOK;
    case Command::ReadSerial: {
        // Zero-filled first, so the bytes after the serial are sent as zeros.
        std::uint8_t serial[KLX_SERIAL_BUFFER] = {};
        std::copy(state_.serial.begin(), state_.serial.end(), serial);
        out.PutBytes(serial, sizeof serial);
        return dsOK;
    }
    case Command::GetReaderAddr:
        out.Put8(static_cast<std::uint8_t>(state_.address));
        return dsOK;
    case Command::SetReaderAddr: {
        const std::uint16_t address = in.Get16();
        if (address < 1 || address > kHighestAddress) {
            return dsInvalidParam;
        }
        state_.address = address;
        return dsOK;
    }
    case Command::GetRfChannelsStat:
        out.Put16(params.channels[0].active);
        out.Put16(params.channels[1].active);
        out.Put16(0);
        out.Put16(0);
        return dsOK;
    case Command::GetTagMemTime:
        out.Put16(ChannelAt(in).memTime);
        return dsOK;
    case Command::GetDumping:
        out.Put16(ChannelAt(in).dumping);
        return dsOK;
    case Command::SetChannelActivity: {
        ChannelState& channel = ChannelAt(in);
        channel.active = in.Get16();
        return dsOK;
    }
    case Command::SetTagMemTime: {
        ChannelState& channel = ChannelAt(in);
        channel.memTime = in.Get16();
        return dsOK;
    }
    case Command::SetDumping: {
        ChannelState& channel = ChannelAt(in);
        channel.dumping = in.Get16();
        return dsOK;
    }
    case Command::GetAccessConfig:
        out.PutBytes(&ChannelAt(in).access, sizeof(TAccessConfig));
        return dsOK;
    case Command::SetAccessConfig: {
        ChannelState& channel = ChannelAt(in);
        in.GetBytes(&channel.access, sizeof channel.access);
        return dsOK;
    }
    case Command::ResetReaderParams:
        // Restores mode, channels and relays together. Address, network, name, password, clock
        // offset and log lie outside the parameters and are kept.
        params = state_.factory;
        radioTests_ = {};
        return dsOK;
    case Command::SetWebPassword:
        return SetFixedBuffer(in, KLX_PASSWORD_BUFFER, state_.webPassword);
    case Command::ClearWebPassword:
        state_.webPassword.clear();
        return dsOK;
    case Command::GetNetworkConfig:
        out.PutBytes(&state_.network, sizeof state_.network);
        return dsOK;
    case Command::SetNetworkConfig: {
        // Read into a local record so that a wrong size word leaves the stored network untouched.
        // Even an accepted change does not move the reader to its new IP until ApplyNetwork runs.
        NetworkConfigRecord network{};
        in.GetBytes(&network, sizeof network);
        if (in.Get16() != sizeof network) {
            return dsInvalidParam;
        }
        state_.network = network;
        return dsOK;
    }
    case Command::GetWebName: {
        std::uint8_t name[KLX_NAME_BUFFER] = {};
        // Copies at most one byte less than the buffer holds, so a long name is cut and the
        // terminating zero remains.
        std::copy_n(state_.name.begin(),
                    std::min<std::size_t>(state_.name.size(), KLX_NAME_BUFFER - 1), name);
        out.PutBytes(name, sizeof name);
        return dsOK;
    }
    case Command::SetWebName:
        return SetFixedBuffer(in, KLX_NAME_BUFFER, state_.name);
    case Command::GetDateTime:
        WriteDateTime(out, nowMs);
        return dsOK;
    case Command::SetDateTime:
        return SetDateTime(in, nowMs);
    case Command::GetInputsState:
        out.Put16(static_cast<std::uint16_t>(state_.inputs | traffic_.InputsAt(nowMs)));
        return dsOK;
    case Command::StartRadioTest: {
        const std::size_t index = ChannelIndex(in);
        const std::uint32_t etalon = in.Get32();
        // Starting again replaces a running test without counting it as done, so the script's
        // share is not advanced.
        radioTests_[index] = RadioTest{nowMs, etalon, in.Get32()};
        return dsOK;
    }
    case Command::StopRadioTest:
        return StopRadioTest(in, out, nowMs);
    case Command::GetRelayParams:
        out.Put16(params.relays.active34);
        out.Put16(params.relays.active12);
        out.Put16(params.relays.time1);
        out.Put16(params.relays.time2);
        return dsOK;
    case Command::SetRelayParams: {
        const std::uint16_t relay = in.Get16();
        const std::uint32_t time = in.Get32();
        // The time travels as 32 bits but is stored in 16, so 70000 is refused here instead of
        // being cut to 4464.
        if ((relay != 1 && relay != 2) || time > 0xFFFF) {
            return dsInvalidParam;
        }
        (relay == 1 ? params.relays.time1 : params.relays.time2) = static_cast<std::uint16_t>(time);
        return dsOK;
    }
    case Command::SetRelayActivity:
        // Reads the pair 1-2 before 3-4, while GetRelayParams sends 3-4 first.
        params.relays.active12 = in.Get16();
        params.relays.active34 = in.Get16();
        return dsOK;
    case Command::GetRadioConfig:
        out.PutBytes(&ChannelAt(in).radio, sizeof(TRadioConfig));
        return dsOK;
    case Command::SetRadioConfig: {
        ChannelState& channel = ChannelAt(in);
        in.GetBytes(&channel.radio, sizeof channel.radio);
        return dsOK;
    }
    case Command::GetNumTags: {
        const std::size_t index = ChannelIndex(in);
        const int channel = static_cast<int>(index) + 1;
        out.Put16(static_cast<std::uint16_t>(state_.tags[index] + traffic_.TagsAt(nowMs, channel)));
        return dsOK;
    }
    case Command::AskTransaction: {
        // An empty log still answers dsOK, with a record of zeros. A record leaves the log as it
        // is handed out.
        TTransactionRec transaction{};
        if (!log_.empty()) {
            transaction = log_.front();
            log_.pop_front();
        }
        out.PutBytes(&transaction, sizeof transaction);
        return dsOK;
    }
    case Command::ClearTransactions:
        // The logged-until mark stays, so the traffic events removed here are not generated again.
        log_.clear();
        return dsOK;
    }
    return dsInvalidCommand;
}

} // namespace klx45r
