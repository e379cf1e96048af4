/*
 * Describes each setting in one table row and derives the rest from those rows: which fields form
 * a group, what differs between two configurations, which groups to write, and how a value or name
 * reads. FileText gives the form used in files, while DisplayText replaces some of those words
 * with resource texts and otherwise falls back to FileText. The order of the Field values matters
 * throughout: the table is indexed by it, and FieldName turns distances between fields into
 * positions in word lists. Rows, Field values and the resource word lists must therefore change
 * together.
 */
#include "ReaderConfig.h"

#include "RUtils.h"
#include "StrngUtils.h"
#include "TxtConst.h"

#include <QStringList>

namespace reader {

namespace {

constexpr std::uint32_t kWord = 0xFFFF;
constexpr std::uint32_t kByte = 0xFF;

// One word for each raw value, counted from 0 and separated by single spaces, so 2 stands for
// registration. Reordering the words would change the meaning of stored numbers.
const char* const kModeWords = "monitoring one_touch registration no_gate standard";

// clang-format off
const FieldInfo kFields[kFieldCount] = {
    {fMode, gMode, "mode", "mode", Kind::Choice, kWord, 1, 0, kModeWords},

    {fActive1, gActivity1, "channel1", "active", Kind::Flag, 1, 1, 0, nullptr},
    {fMemTime1, gMemTime1, "channel1", "tag_memory_s", Kind::Tenths, kWord, 1, 0, nullptr},
    {fDumping1, gDumping1, "channel1", "dumping_db", Kind::Number, kWord, 1, 0, nullptr},
    {fActive2, gActivity2, "channel2", "active", Kind::Flag, 1, 1, 0, nullptr},
    {fMemTime2, gMemTime2, "channel2", "tag_memory_s", Kind::Tenths, kWord, 1, 0, nullptr},
    {fDumping2, gDumping2, "channel2", "dumping_db", Kind::Number, kWord, 1, 0, nullptr},

#define KLX_ACCESS(n)                                                                              \
    {fCheckOpposit##n, gAccess##n, "channel" #n "_access", "check_opposite", Kind::Flag, 1, 1, 0, nullptr}, \
    {fCarSensor##n, gAccess##n, "channel" #n "_access", "car_sensor", Kind::Flag, 1, 1, 0, nullptr}, \
    {fCarSensInv##n, gAccess##n, "channel" #n "_access", "car_sensor_inverted", Kind::Flag, 1, 1, 0, nullptr}, \
    {fGateSens##n, gAccess##n, "channel" #n "_access", "gate_sensor", Kind::Flag, 1, 1, 0, nullptr}, \
    {fGateSensInv##n, gAccess##n, "channel" #n "_access", "gate_sensor_inverted", Kind::Flag, 1, 1, 0, nullptr}, \
    {fResetByDc##n, gAccess##n, "channel" #n "_access", "gate_reset_cycle", Kind::Flag, 1, 1, 0, nullptr}, \
    {fDelProcessed##n, gAccess##n, "channel" #n "_access", "delete_processed_tag", Kind::Flag, 1, 1, 0, nullptr}, \
    {fLockWhileAccess##n, gAccess##n, "channel" #n "_access", "lock_while_access", Kind::Flag, 1, 1, 0, nullptr}, \
    {fUseButton##n, gAccess##n, "channel" #n "_access", "use_button", Kind::Flag, 1, 1, 0, nullptr}, \
    {fWaitTag##n, gAccess##n, "channel" #n "_access", "tag_wait_s", Kind::Tenths, kWord, 1, 0, nullptr}, \
    {fCarWaitTime##n, gAccess##n, "channel" #n "_access", "car_wait_s", Kind::Tenths, kWord, 1, 0, nullptr}, \
    {fAccWaitTime##n, gAccess##n, "channel" #n "_access", "access_wait_s", Kind::Tenths, kWord, 1, 0, nullptr}, \
    {fGateWaitTime##n, gAccess##n, "channel" #n "_access", "gate_open_s", Kind::Tenths, kWord, 1, 0, nullptr}, \
    {fAccDefaultTime##n, gAccess##n, "channel" #n "_access", "default_access_s", Kind::Tenths, kWord, 1, 0, nullptr}
    KLX_ACCESS(1),
    KLX_ACCESS(2),
#undef KLX_ACCESS

#define KLX_RADIO(n)                                                                            \
    {fRxTx##n, gRadio##n, "channel" #n "_radio", "direction", Kind::Choice, 1, 1, 0, "tx rx"}, \
    {fRfChannel##n, gRadio##n, "channel" #n "_radio", "frequency_mhz", Kind::Number, 127, 1, 2400, nullptr}, \
    {fRfPower##n, gRadio##n, "channel" #n "_radio", "rf_power_dbm", Kind::Choice, 3, 1, 0, "-20 -10 -5 0"}, \
    {fXoFrequency##n, gRadio##n, "channel" #n "_radio", "crystal_mhz", Kind::Number, 7, 4, 4, nullptr}, \
    {fDataRate##n, gRadio##n, "channel" #n "_radio", "data_rate_kbps", Kind::Choice, 1, 1, 0, "250 1000"}, \
    {fCommMode##n, gRadio##n, "channel" #n "_radio", "comm_mode", Kind::Choice, 1, 1, 0, "direct shockburst"}, \
    {fRxChannels##n, gRadio##n, "channel" #n "_radio", "receive_channels", Kind::Number, 1, 1, 1, nullptr}, \
    {fCrcEnable##n, gRadio##n, "channel" #n "_radio", "crc", Kind::Flag, 1, 1, 0, nullptr}, \
    {fCrc16_##n, gRadio##n, "channel" #n "_radio", "crc_16_bit", Kind::Flag, 1, 1, 0, nullptr}, \
    {fAddrLength##n, gRadio##n, "channel" #n "_radio", "address_bits", Kind::Number, 63, 1, 0, nullptr}, \
    {fAddrCh1_##n, gRadio##n, "channel" #n "_radio", "rx1_address", Kind::Number, kByte, 1, 0, nullptr}, \
    {fAddrCh2_##n, gRadio##n, "channel" #n "_radio", "rx2_address", Kind::Number, kByte, 1, 0, nullptr}, \
    {fDataWidth1_##n, gRadio##n, "channel" #n "_radio", "rx1_data_bits", Kind::Number, kByte, 1, 0, nullptr}, \
    {fDataWidth2_##n, gRadio##n, "channel" #n "_radio", "rx2_data_bits", Kind::Number, kByte, 1, 0, nullptr}
    KLX_RADIO(1),
    KLX_RADIO(2),
#undef KLX_RADIO

    {fRelay1Time, gRelayTime1, "relays", "relay1_time_s", Kind::Tenths, kWord, 1, 0, nullptr},
    {fRelay2Time, gRelayTime2, "relays", "relay2_time_s", Kind::Tenths, kWord, 1, 0, nullptr},
    {fRelay12Active, gRelayActivity, "relays", "relays_1_2_active", Kind::Flag, 1, 1, 0, nullptr},
    {fRelay34Active, gRelayActivity, "relays", "relays_3_4_active", Kind::Flag, 1, 1, 0, nullptr},

    {fReaderIp, gNetwork, "network", "reader_ip", Kind::Address, 0xFFFFFFFF, 1, 0, nullptr},
    {fGateway, gNetwork, "network", "gateway", Kind::Address, 0xFFFFFFFF, 1, 0, nullptr},
    {fNetMask, gNetwork, "network", "mask", Kind::Address, 0xFFFFFFFF, 1, 0, nullptr},
    {fHostIp, gNetwork, "network", "host_ip", Kind::Address, 0xFFFFFFFF, 1, 0, nullptr},
    {fPrimaryDns, gNetwork, "network", "dns1", Kind::Address, 0xFFFFFFFF, 1, 0, nullptr},
    {fSecondaryDns, gNetwork, "network", "dns2", Kind::Address, 0xFFFFFFFF, 1, 0, nullptr},
    {fNetworkName, gNetworkName, "network", "name", Kind::Text, 63, 1, 0, nullptr},
};
// clang-format on

QString Word(const QString& list, std::uint32_t index) {
    return PickWord(list, static_cast<std::int32_t>(index));
}

// Groups that belong to no channel also answer 1. FieldName calls this before it looks at the
// group, and simply leaves the prefix unused for those.
int ChannelOf(Group g) {
    return g == gActivity2 || g == gMemTime2 || g == gDumping2 || g == gAccess2 || g == gRadio2 ? 2
                                                                                                : 1;
}

// Ends in a space so that a field or record name can be appended directly.
QString ChannelPrefix(int ch) {
    return FormatText(ResText(SCfgChannelPrefix), {QString::number(ch)}) + QLatin1Char(' ');
}

} // namespace

// Plain indexing without a search: the row of a field must stand at the position equal to its
// Field value. A field inserted in the middle of the enumeration needs its row at the same place,
// or the later fields get their neighbours' descriptions.
const FieldInfo& Info(Field field) {
    return kFields[field];
}

// Fields come in table order, and GroupName relies on this when it takes the front one. A group
// without a row would give an empty list.
std::vector<Field> FieldsOf(Group group) {
    std::vector<Field> fields;
    for (const FieldInfo& info : kFields)
        if (info.group == group)
            fields.push_back(info.field);
    return fields;
}

bool IsNetworkGroup(Group group) {
    return group == gNetwork || group == gNetworkName;
}

// True when no field of the group is missing, which would also hold for a group without fields.
bool ReaderConfig::HasGroup(Group g) const {
    for (Field f : FieldsOf(g))
        if (!Has(f))
            return false;
    return true;
}

// Fields that wanted does not hold are skipped, so a partial configuration asks for no change to
// the rest. The differences come out in Field order.
std::vector<Difference> Compare(const ReaderConfig& current, const ReaderConfig& wanted) {
    std::vector<Difference> out;
    for (int i = 0; i < kFieldCount; ++i) {
        const auto f = static_cast<Field>(i);
        if (wanted.Has(f) && current.Get(f) != wanted.Get(f))
            out.push_back({f, current.Get(f), wanted.Get(f)});
    }
    return out;
}

// Works on whole groups, unlike Compare. If wanted holds just fCarSensor1 and it differs, Compare
// reports it, but gAccess1 is left out here because its other fields are missing.
std::vector<Group> GroupsToWrite(const ReaderConfig& current, const ReaderConfig& wanted,
                                 bool includeNetwork) {
    std::vector<Group> out;
    for (int i = 0; i < kGroupCount; ++i) {
        const auto g = static_cast<Group>(i);
        // Completeness comes first: a group lacking a field in wanted is skipped even when another
        // of its fields differs. The two network groups need the caller's explicit consent on top
        // of that.
        if (!wanted.HasGroup(g) || (IsNetworkGroup(g) && !includeNetwork))
            continue;
        for (Field f : FieldsOf(g))
            if (current.Get(f) != wanted.Get(f)) {
                // One differing field is enough; leaving the loop keeps the group from being
                // listed again for the next one.
                out.push_back(g);
                break;
            }
    }
    return out;
}

QString FileText(Field field, const Value& value) {
    const FieldInfo& info = Info(field);
    switch (info.kind) {
    case Kind::Flag:
        return value.number != 0 ? QStringLiteral("yes") : QStringLiteral("no");
    case Kind::Tenths:
        // The number counts tenths: 30 is written as 30 / 10 = 3 without a decimal part, and 25 as
        // 2.5.
        return value.number % 10 == 0
                   ? QString::number(value.number / 10)
                   : QStringLiteral("%1.%2").arg(value.number / 10).arg(value.number % 10);
    case Kind::Number:
        // Widened to signed 64 bits before the multiplication, so a large 32-bit number cannot
        // wrap. With an offset of 2400 and a scale of 1, a raw frequency of 5 reads 2405; a raw
        // crystal value of 3 reads 3 * 4 + 4 = 16.
        return QString::number(std::int64_t{value.number} * info.scale + info.offset);
    case Kind::Choice: {
        const QStringList words = QString::fromLatin1(info.choices).split(QLatin1Char(' '));
        // A number beyond the word list is written as digits, so mode 7 gives 7 and the value is
        // not lost.
        return value.number < static_cast<std::uint32_t>(words.size())
                   ? words.at(static_cast<qsizetype>(value.number))
                   : QString::number(value.number);
    }
    case Kind::Address:
        return IpToText(value.number);
    case Kind::Text:
        return QString::fromLatin1(value.bytes);
    }
    return QString();
}

// Finds the name by distance from the first field of the matching run. fDumping1 is two after
// fActive1, so it takes the word at index 2 of the channel list, behind the channel prefix. Both
// channels share the lists, which works because their fields follow the same order.
QString FieldName(Field field) {
    const FieldInfo& info = Info(field);
    const auto index = [&](Field first) { return static_cast<std::uint32_t>(field - first); };
    const QString channel = ChannelPrefix(ChannelOf(info.group));
    switch (info.group) {
    case gActivity1:
    case gMemTime1:
    case gDumping1:
        // These three groups hold one field each, but the fields are adjacent, so one word list
        // with a common starting field serves them.
        return channel + Word(ResText(SCfgChannelFields), index(fActive1));
    case gActivity2:
    case gMemTime2:
    case gDumping2:
        return channel + Word(ResText(SCfgChannelFields), index(fActive2));
    case gAccess1:
        return channel + Word(ResText(SCfgAccessFields), index(fCheckOpposit1));
    case gAccess2:
        return channel + Word(ResText(SCfgAccessFields), index(fCheckOpposit2));
    case gRadio1:
        return channel + Word(ResText(SCfgRadioFields), index(fRxTx1));
    case gRadio2:
        return channel + Word(ResText(SCfgRadioFields), index(fRxTx2));
    case gMode:
        return Word(ResText(SCfgOtherFields), 0);
    default:
        // The mode has index 0 of this list, so the relay and network fields start at 1:
        // fRelay1Time gives 1, and fReaderIp, four fields later, gives 5.
        return Word(ResText(SCfgOtherFields), index(fRelay1Time) + 1);
    }
}

// Groups with several fields take a record name, with a channel prefix for access and radio.
QString GroupName(Group group) {
    const QString records = ResText(SCfgRecordNames);
    switch (group) {
    case gAccess1:
    case gAccess2:
        return ChannelPrefix(ChannelOf(group)) + Word(records, 0);
    case gRadio1:
    case gRadio2:
        return ChannelPrefix(ChannelOf(group)) + Word(records, 1);
    case gRelayActivity:
        return Word(records, 2);
    case gNetwork:
        return Word(records, 3);
    default:
        // The groups left over have a single row in the table, so the field's name serves for the
        // group; front() needs that row to exist.
        return FieldName(FieldsOf(group).front());
    }
}

// Tests run from the special cases to the general one, and a missing value is answered before
// anything reads its number.
QString DisplayText(Field field, const std::optional<Value>& value) {
    if (!value)
        return ResText(SValueUnknown);
    const FieldInfo& info = Info(field);
    if (info.kind == Kind::Flag)
        return PickWord01(ResText(SNoYes), value->number != 0 ? 1 : 0);
    // The limit matches the five modes, 0 to 4. A higher number passes on to FileText, which shows
    // it as digits.
    if (field == fMode && value->number <= 4)
        return Word(ResText(SModeNames), value->number);
    if (info.kind == Kind::Choice && (field == fRxTx1 || field == fRxTx2))
        return Word(ResText(SCfgDirectionWords), value->number);
    if (info.kind == Kind::Choice && (field == fCommMode1 || field == fCommMode2))
        return Word(ResText(SCfgCommModeWords), value->number);
    // What is left reads the same on screen as in a file: numbers, times, addresses, free text and
    // choices such as the radio power, whose words are themselves numbers.
    return FileText(field, *value);
}

} // namespace reader
