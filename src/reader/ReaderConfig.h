// A reader's whole configuration as plain values: every value the reader
// stores that the program reads and writes, one field each, and the reader's
// identity for information. A field may be absent: a read that failed, or a
// file that holds only some groups.
//
// A group is what one write operation of the library sets; applying writes
// whole groups, so a group is either wholly present or wholly absent.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace reader {

// Fields in reading order, which is also the order of the file and of a
// comparison.
enum Field : int {
    fMode,
    // channel 1, then channel 2: activity, tag memory time, dumping
    fActive1,
    fMemTime1,
    fDumping1,
    fActive2,
    fMemTime2,
    fDumping2,
    // the access record of channel 1, then of channel 2
    fCheckOpposit1,
    fCarSensor1,
    fCarSensInv1,
    fGateSens1,
    fGateSensInv1,
    fResetByDc1,
    fDelProcessed1,
    fLockWhileAccess1,
    fUseButton1,
    fWaitTag1,
    fCarWaitTime1,
    fAccWaitTime1,
    fGateWaitTime1,
    fAccDefaultTime1,
    fCheckOpposit2,
    fCarSensor2,
    fCarSensInv2,
    fGateSens2,
    fGateSensInv2,
    fResetByDc2,
    fDelProcessed2,
    fLockWhileAccess2,
    fUseButton2,
    fWaitTag2,
    fCarWaitTime2,
    fAccWaitTime2,
    fGateWaitTime2,
    fAccDefaultTime2,
    // the radio record of channel 1, then of channel 2
    fRxTx1,
    fRfChannel1,
    fRfPower1,
    fXoFrequency1,
    fDataRate1,
    fCommMode1,
    fRxChannels1,
    fCrcEnable1,
    fCrc16_1,
    fAddrLength1,
    fAddrCh1_1,
    fAddrCh2_1,
    fDataWidth1_1,
    fDataWidth2_1,
    fRxTx2,
    fRfChannel2,
    fRfPower2,
    fXoFrequency2,
    fDataRate2,
    fCommMode2,
    fRxChannels2,
    fCrcEnable2,
    fCrc16_2,
    fAddrLength2,
    fAddrCh1_2,
    fAddrCh2_2,
    fDataWidth1_2,
    fDataWidth2_2,
    // relays
    fRelay1Time,
    fRelay2Time,
    fRelay12Active,
    fRelay34Active,
    // network
    fReaderIp,
    fGateway,
    fNetMask,
    fHostIp,
    fPrimaryDns,
    fSecondaryDns,
    fNetworkName,
    kFieldCount
};

// What one write operation sets, in the order applying writes them: the
// network groups last, as they change how the reader is reached.
enum Group : int {
    gActivity1,
    gActivity2,
    gMemTime1,
    gMemTime2,
    gDumping1,
    gDumping2,
    gAccess1,
    gAccess2,
    gRadio1,
    gRadio2,
    gRelayTime1,
    gRelayTime2,
    gRelayActivity,
    gMode,
    gNetworkName,
    gNetwork,
    kGroupCount
};

// How a field's value is held and shown.
enum class Kind {
    Flag,    // 0 or 1: "yes" / "no"
    Tenths,  // tenths of a second, shown in seconds: 35 is "3.5"
    Number,  // a whole number, shown as value * scale + offset
    Choice,  // an index into a list of words
    Address, // an IPv4 address, first octet in bits 31..24
    Text,    // the network name's bytes, one per character (Latin-1)
};

struct FieldInfo {
    Field field;
    Group group;
    const char* section; // of the file
    const char* key;
    Kind kind;
    std::uint32_t max; // the largest value the reader's record holds
    int scale;         // Number: shown = value * scale + offset
    int offset;
    const char* choices; // Choice: the words of the file, blank-separated
};

const FieldInfo& Info(Field field);
// The fields a group writes, in field order.
std::vector<Field> FieldsOf(Group group);
bool IsNetworkGroup(Group group);

// A field's value: a number, or the bytes of the network name.
struct Value {
    std::uint32_t number = 0;
    QByteArray bytes;
    bool operator==(const Value& other) const {
        return number == other.number && bytes == other.bytes;
    }
    bool operator!=(const Value& other) const { return !(*this == other); }
};

// How the configuration was reached.
struct Connection {
    bool ethernet = false;
    QString readerIp;          // Ethernet
    std::uint16_t address = 1; // the RS-485 address every call carries
};

// For information only; never applied.
struct Identity {
    QString model;
    std::optional<std::array<std::uint8_t, 2>> firmware; // major, minor
    std::optional<std::array<std::uint8_t, 7>> serial;
    std::optional<std::array<std::uint8_t, 6>> mac;
    std::optional<std::uint8_t> rs485Address;
    QDateTime readAt; // UTC; invalid when unknown
    std::optional<Connection> connection;
};

struct ReaderConfig {
    Identity identity;
    std::array<std::optional<Value>, kFieldCount> values{};

    bool Has(Field f) const { return values[static_cast<std::size_t>(f)].has_value(); }
    const std::optional<Value>& Get(Field f) const { return values[static_cast<std::size_t>(f)]; }
    void Set(Field f, Value v) { values[static_cast<std::size_t>(f)] = std::move(v); }
    void Set(Field f, std::uint32_t n) { Set(f, Value{n, {}}); }
    // Every field of the group is present.
    bool HasGroup(Group g) const;
};

// One value that differs; an absent side is a value the configuration lacks.
struct Difference {
    Field field;
    std::optional<Value> before;
    std::optional<Value> after;
};

// The fields present in `wanted` whose value in `current` differs or is
// absent, in field order.
std::vector<Difference> Compare(const ReaderConfig& current, const ReaderConfig& wanted);

// The groups `wanted` holds that `current` does not hold as they are, in the
// order applying writes them; network groups only when asked for.
std::vector<Group> GroupsToWrite(const ReaderConfig& current, const ReaderConfig& wanted,
                                 bool includeNetwork);

// The value as the file writes it and a user reads it ("yes", "3.5",
// "2450", "-20", "192.168.0.1", "North gate").
QString FileText(Field field, const Value& value);

// Names for people, through the resource strings, so a language file can
// translate them: "Channel 1: Tag memory time, s".
QString FieldName(Field field);
QString GroupName(Group group);
// The value as a window shows it: translated words for flags, modes and
// choices, else as FileText.
QString DisplayText(Field field, const std::optional<Value>& value);

} // namespace reader
