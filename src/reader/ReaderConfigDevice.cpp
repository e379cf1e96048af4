/*
 * Carries a reader's configuration between the device library and the plain values of
 * ReaderConfig, in both directions. A read walks a fixed table of library calls, turns each
 * answered record into fields, and keeps the raw access and network records beside them. An apply
 * starts from such a read, refuses if a wanted group is missing from it, writes the differing
 * groups one by one, then reads again and compares. The raw records of the first read are the base
 * of the records written, so the two halves must work on the same ReadResult. Statuses are
 * collected, not thrown, and OutcomeOf and FailuresText derive their verdicts from them.
 */
#include "ReaderConfigDevice.h"

#include "RUtils.h"
#include "StrngUtils.h"
#include "TxtConst.h"

#include <QStringList>

#include <cstring>

namespace reader {

namespace {

// Byte 15 of every radio record the program writes, as the radio setup window
// writes it.
constexpr std::uint8_t kRadioMarker = 0x5A;

struct CallInfo {
    ReadCall call;
    const char* operation;
    int part; // a time-out skips the rest of its part
};

// The rows must stay in ReadCall order: OperationName indexes this table by call, and Read reports
// the call's number as its progress. The rows of one part must also stay together, because Read
// remembers only the last part that timed out.
const CallInfo kCalls[kReadCallCount] = {
    {rcDeviceMode, "GetDeviceMode", 0},
    {rcVersion, "GetVersion", 0},
    {rcSerial, "ReadSerial", 0},
    {rcReaderAddr, "GetReaderAddr", 0},
    {rcChannelsStat, "GetRfChannelsStat", 1},
    {rcMemTime1, "GetTagMemTime", 1},
    {rcMemTime2, "GetTagMemTime", 1},
    {rcDumping1, "GetDumping", 1},
    {rcDumping2, "GetDumping", 1},
    {rcAccess1, "GetAccessConfig", 2},
    {rcAccess2, "GetAccessConfig", 2},
    {rcRadio1, "GetRadioConfig", 3},
    {rcRadio2, "GetRadioConfig", 3},
    {rcRelays, "GetRelayParams", 4},
    {rcNetwork, "GetNetworkConfig", 5},
    {rcNetworkName, "GetWebName", 5},
};

// Channel ch's counterpart of a channel 1 record field: channel 2's fields
// of a record follow channel 1's in the same order.
Field Ch(Field f1, int ch) {
    // Both spans are 14 with the present fields, but each is taken from its own record so that one
    // can grow alone. Only channel 1 access and radio fields may be passed; the activity, memory
    // time and dumping fields have another spacing. For example, fWaitTag1 with ch 2 moves 14
    // places on to fWaitTag2, and with ch 1 stays where it is.
    const int span = f1 >= fRxTx1 ? fRxTx2 - fRxTx1 : fCheckOpposit2 - fCheckOpposit1;
    return static_cast<Field>(f1 + (ch - 1) * span);
}

// An absent field reads as 0, which would be written to the reader as a real value. Callers
// therefore pass only configurations that hold the whole group being written.
std::uint32_t Num(const ReaderConfig& c, Field f) {
    return c.Get(f) ? c.Get(f)->number : 0;
}

// Keeps the low 16 bits only, so a value must be at most 65535; 65536 would become 0.
std::uint16_t Word16(const ReaderConfig& c, Field f) {
    return static_cast<std::uint16_t>(Num(c, f));
}

// Keeps the low 8 bits only, so 256 would become 0.
std::uint8_t Byte(const ReaderConfig& c, Field f) {
    return static_cast<std::uint8_t>(Num(c, f));
}

// ------------------------------------------------------------ records <-> fields

void FromAccess(ReaderConfig& c, int ch, const TAccessConfig& r) {
    const auto f = [ch](Field f1) { return Ch(f1, ch); };
    // Any nonzero byte counts as 1. Without this a reader that answers 2 for a set flag would
    // differ from a file that says yes, and the group would be written again on each apply.
    const auto flag = [](std::uint8_t b) -> std::uint32_t { return b != 0 ? 1 : 0; };
    c.Set(f(fCheckOpposit1), flag(r.CheckOpposit));
    c.Set(f(fCarSensor1), flag(r.CarSensor));
    c.Set(f(fCarSensInv1), flag(r.CarSensInv));
    c.Set(f(fGateSens1), flag(r.GateSens));
    c.Set(f(fGateSensInv1), flag(r.GateSensInv));
    c.Set(f(fResetByDc1), flag(r.ResetByDc));
    c.Set(f(fDelProcessed1), flag(r.DelProcessed));
    c.Set(f(fLockWhileAccess1), flag(r.LockWhileAccess));
    c.Set(f(fUseButton1), flag(r.UseButton));
    c.Set(f(fWaitTag1), r.WaitTag);
    c.Set(f(fCarWaitTime1), r.CarWaitTime);
    c.Set(f(fAccWaitTime1), r.AccWaitTime);
    c.Set(f(fGateWaitTime1), r.GateWaitTime);
    c.Set(f(fAccDefaultTime1), r.AccDefaultTime);
}

// Takes the record as last read by value and overwrites just the bytes that have a field, so the
// remaining bytes go back to the reader unchanged.
TAccessConfig ToAccess(const ReaderConfig& c, int ch, TAccessConfig r) {
    const auto f = [ch](Field f1) { return Ch(f1, ch); };
    r.CheckOpposit = Byte(c, f(fCheckOpposit1));
    r.CarSensor = Byte(c, f(fCarSensor1));
    r.CarSensInv = Byte(c, f(fCarSensInv1));
    r.GateSens = Byte(c, f(fGateSens1));
    r.GateSensInv = Byte(c, f(fGateSensInv1));
    r.ResetByDc = Byte(c, f(fResetByDc1));
    r.DelProcessed = Byte(c, f(fDelProcessed1));
    r.LockWhileAccess = Byte(c, f(fLockWhileAccess1));
    r.UseButton = Byte(c, f(fUseButton1));
    r.WaitTag = Word16(c, f(fWaitTag1));
    r.CarWaitTime = Word16(c, f(fCarWaitTime1));
    r.AccWaitTime = Word16(c, f(fAccWaitTime1));
    r.GateWaitTime = Word16(c, f(fGateWaitTime1));
    r.AccDefaultTime = Word16(c, f(fAccDefaultTime1));
    return r;
}

// Unpacks the record bit by bit; ToRadio is its exact counterpart, and a change of layout must be
// made in both. The second channel's values come before the first's in the bytes.
void FromRadio(ReaderConfig& c, int ch, const TRadioConfig& r) {
    const auto f = [ch](Field f1) { return Ch(f1, ch); };
    const std::uint8_t* b = r.Bytes;
    c.Set(f(fDataWidth2_1), b[0]);
    c.Set(f(fDataWidth1_1), b[1]);
    c.Set(f(fAddrCh2_1), b[6]);
    c.Set(f(fAddrCh1_1), b[11]);
    // Byte 12 holds the CRC switch in bit 0, the CRC length choice in bit 1 and the address length
    // in bits 2 to 7. 0xA3 gives 1, 1 and 40.
    c.Set(f(fCrcEnable1), b[12] & 1u);
    c.Set(f(fCrc16_1), (b[12] >> 1) & 1u);
    c.Set(f(fAddrLength1), b[12] >> 2);
    // Byte 13 holds five values: power in bits 0 and 1, crystal frequency in bits 2 to 4, then one
    // bit each for data rate, mode and receive channels. 0x6F gives 3, 3, 1, 1 and 0.
    c.Set(f(fRfPower1), b[13] & 3u);
    c.Set(f(fXoFrequency1), (b[13] >> 2) & 7u);
    c.Set(f(fDataRate1), (b[13] >> 5) & 1u);
    c.Set(f(fCommMode1), (b[13] >> 6) & 1u);
    c.Set(f(fRxChannels1), b[13] >> 7);
    // Bit 0 is the direction and the upper seven bits the channel: 5 gives 1 and channel 2.
    c.Set(f(fRxTx1), b[14] & 1u);
    c.Set(f(fRfChannel1), b[14] >> 1);
}

// The upper address bytes go as 0: the reader uses only the lowest.
TRadioConfig ToRadio(const ReaderConfig& c, int ch) {
    const auto f = [ch](Field f1) { return Ch(f1, ch); };
    // Starts from zeros rather than from the record read, so bytes 2 to 5 and 7 to 10 are sent as
    // 0.
    TRadioConfig r{};
    std::uint8_t* b = r.Bytes;
    b[0] = Byte(c, f(fDataWidth2_1));
    b[1] = Byte(c, f(fDataWidth1_1));
    b[6] = Byte(c, f(fAddrCh2_1));
    b[11] = Byte(c, f(fAddrCh1_1));
    // The parts are joined without masks, so each value must fit its own bits: a power of 4 in the
    // next byte would set the lowest bit of the crystal frequency.
    b[12] = static_cast<std::uint8_t>(Num(c, f(fCrcEnable1)) | Num(c, f(fCrc16_1)) << 1 |
                                      Num(c, f(fAddrLength1)) << 2);
    b[13] = static_cast<std::uint8_t>(Num(c, f(fRfPower1)) | Num(c, f(fXoFrequency1)) << 2 |
                                      Num(c, f(fDataRate1)) << 5 | Num(c, f(fCommMode1)) << 6 |
                                      Num(c, f(fRxChannels1)) << 7);
    b[14] = static_cast<std::uint8_t>(Num(c, f(fRxTx1)) | Num(c, f(fRfChannel1)) << 1);
    b[15] = kRadioMarker;
    return r;
}

// FromNetwork and ToNetwork both walk this list, so an address added here is read and written
// alike, provided AddressBytes knows it.
const Field kAddressFields[] = {fReaderIp, fGateway, fNetMask, fHostIp, fPrimaryDns, fSecondaryDns};

std::uint8_t* AddressBytes(NetworkConfigRecord& r, Field f) {
    switch (f) {
    case fReaderIp:
        return r.ReaderIp;
    case fGateway:
        return r.GateIp;
    case fNetMask:
        return r.NetMask;
    case fHostIp:
        return r.HostIp;
    case fPrimaryDns:
        return r.PriDns;
    // Stands for fSecondaryDns, but catches every other field too; a new address without its own
    // case would overwrite the secondary DNS bytes.
    default:
        return r.SecDns;
    }
}

// The record is a copy because AddressBytes hands out writable pointers.
void FromNetwork(ReaderConfig& c, NetworkConfigRecord r) {
    for (Field f : kAddressFields)
        c.Set(f, ReadBigEndian32(AddressBytes(r, f)));
}

// Starts from the network record as read, so whatever is not an address, such as the MAC, is sent
// back as it was.
NetworkConfigRecord ToNetwork(const ReaderConfig& c, NetworkConfigRecord r) {
    for (Field f : kAddressFields) {
        const std::uint32_t ip = Num(c, f);
        std::uint8_t* b = AddressBytes(r, f);
        // The first octet goes first: 0xC0A80001 is stored as 192, 168, 0, 1, the order
        // ReadBigEndian32 takes it back in.
        for (int i = 0; i < 4; ++i)
            b[i] = static_cast<std::uint8_t>(ip >> (24 - 8 * i));
    }
    return r;
}

// ------------------------------------------------------------ reading

std::uint16_t Call(ReadCall call, std::uint16_t addr, ReadResult& r) {
    ReaderConfig& c = r.config;
    std::uint16_t st = dsOK;
    switch (call) {
    case rcDeviceMode: {
        std::uint16_t mode = 0;
        if ((st = GetDeviceMode(addr, &mode)) == dsOK)
            c.Set(fMode, mode);
        break;
    }
    case rcVersion: {
        TReaderVersion v{};
        if ((st = GetVersion(addr, &v)) == dsOK)
            c.identity.firmware = {v.Bytes[5], v.Bytes[6]};
        break;
    }
    case rcSerial: {
        std::uint8_t serial[KLX_SERIAL_BUFFER] = {};
        if ((st = ReadSerial(addr, serial)) == dsOK) {
            std::array<std::uint8_t, 7> s{};
            std::memcpy(s.data(), serial, s.size());
            c.identity.serial = s;
        }
        break;
    }
    case rcReaderAddr: {
        std::uint8_t a = 0;
        // The one call here that does not take the address.
        if ((st = GetReaderAddr(&a)) == dsOK)
            c.identity.rs485Address = a;
        break;
    }
    case rcChannelsStat: {
        // The call fills four values; only the two activities are kept.
        std::uint16_t a1 = 0, a2 = 0, x1 = 0, x2 = 0;
        if ((st = GetRfChannelsStat(addr, &a1, &a2, &x1, &x2)) == dsOK) {
            c.Set(fActive1, a1 != 0 ? 1 : 0);
            c.Set(fActive2, a2 != 0 ? 1 : 0);
        }
        break;
    }
    case rcMemTime1:
    case rcMemTime2: {
        const std::uint16_t ch = call == rcMemTime1 ? 1 : 2;
        std::uint16_t v = 0;
        if ((st = GetTagMemTime(addr, ch, &v)) == dsOK)
            c.Set(ch == 1 ? fMemTime1 : fMemTime2, v);
        break;
    }
    case rcDumping1:
    case rcDumping2: {
        const std::uint16_t ch = call == rcDumping1 ? 1 : 2;
        std::uint16_t v = 0;
        if ((st = GetDumping(addr, ch, &v)) == dsOK)
            c.Set(ch == 1 ? fDumping1 : fDumping2, v);
        break;
    }
    case rcAccess1:
    case rcAccess2: {
        const int ch = call == rcAccess1 ? 1 : 2;
        TAccessConfig rec{};
        if ((st = GetAccessConfig(addr, static_cast<std::uint16_t>(ch), &rec)) == dsOK) {
            // The whole record is kept as well as its fields, because ToAccess needs it as the
            // base of a later write.
            r.raw.access[static_cast<std::size_t>(ch - 1)] = rec;
            FromAccess(c, ch, rec);
        }
        break;
    }
    case rcRadio1:
    case rcRadio2: {
        const int ch = call == rcRadio1 ? 1 : 2;
        TRadioConfig rec{};
        if ((st = GetRadioConfig(addr, static_cast<std::uint16_t>(ch), &rec)) == dsOK)
            FromRadio(c, ch, rec);
        break;
    }
    case rcRelays: {
        std::uint16_t a34 = 0, a12 = 0, t1 = 0, t2 = 0;
        // One call fills the fields of three write groups, the two relay times and the relay
        // activity, so its failure makes all three unreadable.
        if ((st = GetRelayParams(addr, &a34, &a12, &t1, &t2)) == dsOK) {
            c.Set(fRelay1Time, t1);
            c.Set(fRelay2Time, t2);
            c.Set(fRelay12Active, a12 != 0 ? 1 : 0);
            c.Set(fRelay34Active, a34 != 0 ? 1 : 0);
        }
        break;
    }
    case rcNetwork: {
        std::uint8_t buffer[64] = {};
        if ((st = GetNetworkConfig(addr, buffer)) == dsOK) {
            // The buffer is larger than the record; only the record's own size is copied, so
            // NetworkConfigRecord must not grow past 64 bytes.
            std::memcpy(&r.raw.network, buffer, sizeof r.raw.network);
            FromNetwork(c, r.raw.network);
            std::array<std::uint8_t, 6> mac{};
            std::memcpy(mac.data(), r.raw.network.Mac, mac.size());
            c.identity.mac = mac;
        }
        break;
    }
    case rcNetworkName: {
        std::uint8_t buffer[KLX_NAME_BUFFER] = {};
        if ((st = GetWebName(addr, buffer)) == dsOK) {
            // A name is at most 63 bytes: the write sends it with its zero.
            const auto* text = reinterpret_cast<const char*>(buffer);
            // The length ends at the first zero byte, or one short of the buffer when there is
            // none, so the value never includes the terminator and compares equal to a name from a
            // file.
            c.Set(fNetworkName, Value{0, QByteArray(text, static_cast<qsizetype>(qstrnlen(
                                                              text, KLX_NAME_BUFFER - 1)))});
        }
        break;
    }
    case kReadCallCount:
        break;
    }
    return st;
}

// Runs the whole table and records a result for each row, made or not, so the calls list has
// kReadCallCount entries even when the read ends early. The phase only labels the progress
// reports: the first read and the read-back work alike.
ReadResult Read(const Connection& connection, const ProgressFn& progress, Phase phase) {
    ReadResult r;
    r.config.identity.model = QStringLiteral("KLX45R");
    r.config.identity.readAt = QDateTime::currentDateTimeUtc();
    r.config.identity.connection = connection;
    int timedOutPart = -1;
    bool answered = false;
    bool ended = false;
    for (const CallInfo& info : kCalls) {
        // The preset dsTimeout is no answer from the reader; made tells a skipped call from one
        // that timed out.
        CallResult result{info.call, false, dsTimeout};
        // Once progress has answered false or the read has ended it is not asked again. Calls
        // skipped within a timed-out part are still reported, so the count of steps keeps
        // advancing.
        if (!r.stopped && !ended && progress &&
            !progress(
                {phase, static_cast<int>(info.call), kReadCallCount, ReadCallName(info.call)}))
            r.stopped = true;
        if (!r.stopped && !ended && info.part != timedOutPart) {
            result.made = true;
            result.status = Call(info.call, connection.address, r);
            if (result.status == dsTimeout) {
                // If the memory time of channel 1 times out after earlier answers, the other three
                // calls of part 1 are skipped and the read goes on with the access records. If the
                // very first call times out, nothing has answered and the remaining 15 are
                // skipped.
                timedOutPart = info.part;
                ended = !answered;
            } else if (result.status == dsInterfaceError) {
                ended = true;
            } else {
                // An error status other than these two still proves that a reader is there, so
                // later time-outs end only their part.
                answered = true;
            }
        }
        r.calls.push_back(result);
    }
    // The closing report, with done equal to total; its answer is ignored, and it comes after a
    // stopped read too.
    if (progress)
        progress({phase, kReadCallCount, kReadCallCount, QString()});
    return r;
}

// ------------------------------------------------------------ writing

std::uint16_t Write(Group g, std::uint16_t addr, const ReaderConfig& want, const RawRecords& raw) {
    switch (g) {
    case gActivity1:
    case gActivity2:
        return SetChannelActivity(addr, g == gActivity1 ? 1 : 2,
                                  Word16(want, g == gActivity1 ? fActive1 : fActive2));
    case gMemTime1:
    case gMemTime2:
        return SetTagMemTime(addr, g == gMemTime1 ? 1 : 2,
                             Word16(want, g == gMemTime1 ? fMemTime1 : fMemTime2));
    case gDumping1:
    case gDumping2:
        return SetDumping(addr, g == gDumping1 ? 1 : 2,
                          Word16(want, g == gDumping1 ? fDumping1 : fDumping2));
    case gAccess1:
    case gAccess2: {
        const int ch = g == gAccess1 ? 1 : 2;
        const TAccessConfig rec = ToAccess(want, ch, raw.access[static_cast<std::size_t>(ch - 1)]);
        return SetAccessConfig(addr, static_cast<std::uint16_t>(ch), &rec);
    }
    case gRadio1:
    case gRadio2: {
        const int ch = g == gRadio1 ? 1 : 2;
        const TRadioConfig rec = ToRadio(want, ch);
        return SetRadioConfig(addr, static_cast<std::uint16_t>(ch), &rec);
    }
    case gRelayTime1:
        return SetRelayParams(addr, 1, Num(want, fRelay1Time));
    case gRelayTime2:
        return SetRelayParams(addr, 2, Num(want, fRelay2Time));
    case gRelayActivity:
        return SetRelayActivity(addr, Word16(want, fRelay12Active), Word16(want, fRelay34Active));
    case gMode:
        return SetDeviceMode(addr, Word16(want, fMode));
    case gNetworkName: {
        std::uint8_t buffer[KLX_NAME_BUFFER] = {};
        // Cut so that a terminating zero fits in the buffer. The size sent counts that zero:
        // "North gate" has 10 bytes and is sent as 11.
        const QByteArray name = want.Get(fNetworkName)->bytes.left(KLX_NAME_BUFFER - 1);
        std::memcpy(buffer, name.constData(), static_cast<std::size_t>(name.size()));
        return SetWebName(addr, buffer, static_cast<std::uint16_t>(name.size() + 1));
    }
    case gNetwork: {
        const NetworkConfigRecord rec = ToNetwork(want, raw.network);
        return SetNetworkConfig(addr, &rec, sizeof rec);
    }
    case kGroupCount:
        break;
    }
    return dsInvalidParam;
}

// The file's values the apply covers.
ReaderConfig Applicable(const ReaderConfig& wanted, bool includeNetwork) {
    ReaderConfig out = wanted;
    if (!includeNetwork)
        for (Group g : {gNetworkName, gNetwork})
            for (Field f : FieldsOf(g))
                out.values[static_cast<std::size_t>(f)].reset();
    return out;
}

} // namespace

const char* OperationName(ReadCall call) {
    return kCalls[call].operation;
}

QString ReadCallName(ReadCall call) {
    // The numbers passed to PickWord below are positions in this resource's list, so its words
    // must keep their order in every translation.
    const QString words = ResText(SCfgReadCallWords);
    switch (call) {
    case rcDeviceMode:
        return FieldName(fMode);
    case rcVersion:
        return PickWord(words, 0);
    case rcSerial:
        return PickWord(words, 1);
    case rcReaderAddr:
        return PickWord(words, 2);
    case rcChannelsStat:
        return PickWord(words, 3);
    case rcMemTime1:
        return FieldName(fMemTime1);
    case rcMemTime2:
        return FieldName(fMemTime2);
    case rcDumping1:
        return FieldName(fDumping1);
    case rcDumping2:
        return FieldName(fDumping2);
    case rcAccess1:
        return GroupName(gAccess1);
    case rcAccess2:
        return GroupName(gAccess2);
    case rcRadio1:
        return GroupName(gRadio1);
    case rcRadio2:
        return GroupName(gRadio2);
    case rcRelays:
        return PickWord(words, 4);
    case rcNetwork:
        return GroupName(gNetwork);
    case rcNetworkName:
        return FieldName(fNetworkName);
    case kReadCallCount:
        break;
    }
    return QString();
}

bool ReadResult::Complete() const {
    return Failures().empty();
}

std::vector<CallResult> ReadResult::Failures() const {
    std::vector<CallResult> out;
    for (const CallResult& c : calls)
        if (!c.made || c.status != dsOK)
            out.push_back(c);
    return out;
}

QString ReadResult::FailuresText() const {
    const auto status = [](const CallResult& c) {
        // The status number itself is the position in the word list.
        return PickWord(ResText(SStatusWords), c.status);
    };
    std::size_t made = 0;
    std::size_t lastMade = 0;
    for (std::size_t i = 0; i < calls.size(); ++i)
        if (calls[i].made) {
            ++made;
            lastMade = i;
        }
    // Only the first call was made and it failed: a single message with its status replaces a line
    // for each call.
    if (made == 1 && lastMade == 0 && calls[0].status != dsOK)
        return FormatText(ResText(SCfgNoAnswer), {status(calls[0])});
    QStringList lines;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const CallResult& c = calls[i];
        if (c.made && c.status == dsOK)
            continue;
        // Calls skipped between two made calls get lines of their own; those after the last made
        // call are folded into one count. If an interface failure ends the read at index 9, its
        // line gains the 6 calls from index 10 on. When the calls made all succeeded there is no
        // line to extend yet, so the first skipped call gets one and the rest are counted on it.
        if (!c.made && made > 0 && i > lastMade && !lines.isEmpty()) {
            // The calls after a read that ended: counted on its last line.
            lines.last() = FormatText(ResText(SCfgMoreNotAsked),
                                      {lines.last(), QString::number(calls.size() - i)});
            break;
        }
        lines << ReadCallName(c.call) + QStringLiteral(": ") +
                     (c.made ? status(c) : ResText(SCfgNotAsked));
    }
    return lines.join(QLatin1Char('\n'));
}

ReadResult ReadConfiguration(const Connection& connection, const ProgressFn& progress) {
    return Read(connection, progress, Phase::Read);
}

std::vector<Group> Unreadable(const ReadResult& current, const ReaderConfig& wanted,
                              bool includeNetwork) {
    std::vector<Group> out;
    for (int i = 0; i < kGroupCount; ++i) {
        const auto g = static_cast<Group>(i);
        // A group that the wanted configuration holds only in part is not reported here.
        if (wanted.HasGroup(g) && (includeNetwork || !IsNetworkGroup(g)) &&
            !current.config.HasGroup(g))
            out.push_back(g);
    }
    return out;
}

// Derived from OutcomeOf, so the two cannot disagree.
bool ApplyResult::Verified() const {
    const ApplyOutcome outcome = OutcomeOf(*this);
    return outcome == ApplyOutcome::Verified || outcome == ApplyOutcome::Unchanged;
}

// The order of the tests matters, as several conditions hold at once. A stopped read also leaves
// groups unreadable, and a failed write also leaves no read-back, so the more specific cause is
// tested first. Mismatches count only once the read-back is known to be complete.
ApplyOutcome OutcomeOf(const ApplyResult& r) {
    if (r.before.stopped)
        return ApplyOutcome::ReadStopped;
    if (!r.unreadable.empty())
        return ApplyOutcome::Unreadable;
    if (r.planned.empty())
        return ApplyOutcome::Unchanged;
    if (r.WriteFailed())
        return ApplyOutcome::WriteFailed;
    // No write failed, yet there is no read-back: the writing was stopped.
    if (!r.after)
        return ApplyOutcome::WriteStopped;
    if (r.after->stopped)
        return ApplyOutcome::VerifyStopped;
    if (!r.after->Complete())
        return ApplyOutcome::VerifyFailed;
    if (!r.mismatches.empty())
        return ApplyOutcome::Mismatch;
    return ApplyOutcome::Verified;
}

ApplyResult ApplyConfiguration(const Connection& connection, const ReaderConfig& wanted,
                               bool includeNetwork, const ProgressFn& progress,
                               const ReadResult* before) {
    ApplyResult r;
    // A read handed in replaces the first read entirely, including its stopped flag and the raw
    // records the writes are based on.
    r.before = before != nullptr ? *before : Read(connection, progress, Phase::Read);
    r.stopped = r.before.stopped;
    r.unreadable = Unreadable(r.before, wanted, includeNetwork);
    if (r.stopped || !r.unreadable.empty())
        return r;
    r.planned = GroupsToWrite(r.before.config, wanted, includeNetwork);
    const int total = static_cast<int>(r.planned.size());
    for (std::size_t i = 0; i < r.planned.size(); ++i) {
        const Group g = r.planned[i];
        // Looks at the last write made, which is enough because nothing is added to written after
        // a failure.
        const bool failed = r.WriteFailed();
        if (!failed && !r.stopped && progress &&
            !progress({Phase::Write, static_cast<int>(i), total, GroupName(g)}))
            r.stopped = true;
        if (failed || r.stopped) {
            // The loop runs on after a failure or stop just to list the rest. With three groups
            // planned and the second failing, written holds two and notWritten one; a stop also
            // puts the group just announced here.
            r.notWritten.push_back(g);
            continue;
        }
        r.written.push_back({g, Write(g, connection.address, wanted, r.before.raw)});
    }
    if (r.planned.empty() || r.stopped || r.WriteFailed())
        return r;
    r.after = Read(connection, progress, Phase::Verify);
    r.stopped = r.after->stopped;
    // Compares all values the apply covers, not just the groups written, so a write that disturbed
    // another group shows up as well.
    for (const Difference& d : Compare(r.after->config, Applicable(wanted, includeNetwork)))
        if (d.before)
            r.mismatches.push_back(d);
    return r;
}

} // namespace reader
