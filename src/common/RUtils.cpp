/*
 * Converts between texts and the numbers, addresses, serials and event codes of the reader. Number
 * parsing rests on TryDecimal and TryHex, which answer false on bad input; StrToInt and the
 * TextToIp functions turn a failure into EConvertError, while HexToInt turns it into 0. Address
 * texts pass through ParseOctets, except in IsValidIpText, which splits them by itself. Texts
 * shown to the user come from string resources when they are asked for.
 */
#include "RUtils.h"

#include "Exceptions.h"
#include "StrngUtils.h"
#include "TxtConst.h"

#include <QStringList>

#include <algorithm>
#include <limits>

namespace {

// Decimal digits, optionally signed, within the signed 32-bit range.
bool TryDecimal(const QString& digits, bool allowSign, std::int32_t& value) {
    qsizetype i = 0;
    bool negative = false;
    if (allowSign && !digits.isEmpty() &&
        (digits.at(0) == QLatin1Char('+') || digits.at(0) == QLatin1Char('-'))) {
        negative = digits.at(0) == QLatin1Char('-');
        ++i;
    }
    // Refuses an empty text and a lone sign. `value` is written only on success.
    if (i == digits.size())
        return false;
    // The negative side reaches one further: 2147483648 is accepted after a minus sign, but
    // 2147483647 is the most without one.
    const std::int64_t limit =
        negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                 : std::numeric_limits<std::int32_t>::max();
    std::int64_t magnitude = 0;
    for (; i < digits.size(); ++i) {
        const char16_t c = digits.at(i).unicode();
        if (c < u'0' || c > u'9')
            return false;
        magnitude = magnitude * 10 + (c - u'0');
        // Tested after each digit, so the 64-bit magnitude cannot overflow however long the text
        // is.
        if (magnitude > limit)
            return false;
    }
    value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
    return true;
}

int HexDigit(QChar ch) {
    const char16_t c = ch.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    return -1;
}

// Hexadecimal digits, at most eight significant ones; the 32 bits are taken
// as a signed value, so "FFFFFFFF" is -1.
bool TryHex(const QString& digits, std::int32_t& value) {
    if (digits.isEmpty())
        return false;
    std::uint32_t result = 0;
    int significant = 0;
    for (QChar ch : digits) {
        const int d = HexDigit(ch);
        if (d < 0)
            return false;
        // Leading zeros do not count: "000000001" is accepted, while "100000000" fails at its
        // ninth digit.
        if (significant > 0 || d != 0)
            ++significant;
        if (significant > 8)
            return false;
        result = (result << 4) | static_cast<std::uint32_t>(d);
    }
    value = static_cast<std::int32_t>(result);
    return true;
}

// Pads but does not cut: a value with more digits than asked for is printed whole.
QString Hex(unsigned value, int digits) {
    return QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

// An empty or all-blank text, or the dots of an untouched mask, is no
// address, though the parsers read it as 0.0.0.0.
bool HasDigit(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// The four octets of an IP text, first octet first; see TextToIpMsbFirst.
struct Octets {
    std::uint32_t value[4];
};

// Empty when text is an address; else why it is not.
QString ParseOctets(const QString& text, Octets& octets) {
    octets = {};
    QString rest = StripSpaces(text);
    for (std::uint32_t& octet : octets.value) {
        const QString token = TakeToken(rest, QLatin1Char('.'));
        rest.remove(0, 1);
        std::int32_t number = 0;
        // The added zero makes an empty token read as 0. It also stands before any sign, and signs
        // are not allowed here, so "-5" is refused.
        if (!TryDecimal(QLatin1Char('0') + token, false, number))
            return FormatText(ResText(SInvalidIpOctet), {token, text});
        // Above 255 an octet would spill into its neighbour.
        if (number > 255)
            return FormatText(ResText(SIpOctetTooLarge), {token, text});
        octet = static_cast<std::uint32_t>(number);
    }
    return QString();
}

Octets ParseOctets(const QString& text) {
    Octets octets{};
    const QString error = ParseOctets(text, octets);
    if (!error.isEmpty())
        throw EConvertError(error);
    return octets;
}

// Holds a pointer to the resource and not its text, so the text is looked up at each use.
struct EventEntry {
    std::uint16_t code;
    const platform::TResStringRec* rec;
};

constexpr EventEntry kEvents[] = {
    {0x3001, &SEvtNewTagFound},    {0x3002, &SEvtTagLoss},        {0x3003, &SEvtGateOpened},
    {0x3004, &SEvtGateClosed},     {0x3005, &SEvtCarOnSensor},    {0x3006, &SEvtCarLeaveSensor},
    {0x3007, &SEvtTagSendToChan1}, {0x3008, &SEvtTagSendToChan2}, {0x3009, &SEvtIsLocked},
    {0x300A, &SEvtUnlocked},       {0x300B, &SEvtSetActive},      {0x300C, &SEvtSetInactive},
    {0x300D, &SEvtTagInOpposit},   {0x300E, &SEvtStackCleared},   {0x300F, &SEvtTagDeleted},
    {0x3010, &SEvtWaitCar},        {0x3011, &SEvtWaitAccess},     {0x3012, &SEvtWaitGate},
    {0x3013, &SEvtWaitCloseGate},  {0x3014, &SEvtAccessFinished}, {0x3015, &SEvtCarNotFound},
    {0x3016, &SEvtGateNotOpened},  {0x3017, &SEvtGateNotClosed},  {0x3018, &SEvtAccessDefault},
    {0x3019, &SEvtStackOverflow},  {0x3101, &SEvtBatteryLow},     {0x3102, &SEvtBatteryRestored},
    {0x3103, &SEvtControllerOn},   {0x3104, &SEvtControllerOff},
};

} // namespace

// Meant for values from zero up, since the zeros would go before a minus sign. A number wider than
// `width` is kept whole.
QString ZeroPad(std::int32_t value, int width) {
    QString text = QString::number(value);
    while (text.size() < width)
        text.prepend(QLatin1Char('0'));
    return text;
}

bool TryStrToInt(const QString& text, std::int32_t& value) {
    const QString t = TrimLeadingBlanks(text);
    // "0x1F" and "$1F" both give 31. A bare "0x" is too short for this branch and fails as a
    // decimal. Signs are accepted on decimal numbers only.
    if (t.size() > 2 && t.at(0) == QLatin1Char('0') &&
        (t.at(1) == QLatin1Char('x') || t.at(1) == QLatin1Char('X')))
        return TryHex(t.mid(2), value);
    if (t.startsWith(QLatin1Char('$')))
        return TryHex(t.mid(1), value);
    return TryDecimal(t, true, value);
}

// For callers that treat bad text as an error; TryStrToInt is the form that does not throw.
std::int32_t StrToInt(const QString& text) {
    std::int32_t value = 0;
    if (!TryStrToInt(text, value))
        throw EConvertError(FormatText(ResText(SInvalidInteger), {text}));
    return value;
}

std::uint32_t HexToInt(const QString& text) {
    std::int32_t value = 0;
    // The "$0" in front selects hexadecimal and lets an empty text read as 0. As a leading zero it
    // takes none of the eight digits, so "FFFFFFFF" still parses, to -1, and the cast below makes
    // it 0xFFFFFFFF. Bad text answers 0 as well, so the caller cannot tell it from a real zero.
    if (!TryStrToInt(QStringLiteral("$0") + StripSpaces(text), value))
        return 0;
    return static_cast<std::uint32_t>(value);
}

std::uint32_t ReadBigEndian32(const std::uint8_t* bytes) {
    // Each byte is widened to unsigned 32 bits before the shift; a byte of 0x80 or more promoted
    // to int would reach the sign bit. The bytes 12 34 56 78 give 0x12345678.
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

QString IpToText(std::uint32_t ip) {
    // Expects the first octet in the top byte, the order TextToIpMsbFirst makes: 0xC0A80001 prints
    // as 192.168.0.1.
    return QStringLiteral("%1.%2.%3.%4")
        .arg(ip >> 24)
        .arg((ip >> 16) & 0xFF)
        .arg((ip >> 8) & 0xFF)
        .arg(ip & 0xFF);
}

std::uint32_t TextToIpMsbFirst(const QString& text) {
    const Octets o = ParseOctets(text);
    // ParseOctets keeps each octet within 255, so the shifted parts do not overlap and adding them
    // equals joining their bits.
    return (o.value[0] << 24) + (o.value[1] << 16) + (o.value[2] << 8) + o.value[3];
}

std::uint32_t TextToIpLsbFirst(const QString& text) {
    const Octets o = ParseOctets(text);
    return o.value[0] + (o.value[1] << 8) + (o.value[2] << 16) + (o.value[3] << 24);
}

QString IpTextError(const QString& text) {
    if (!HasDigit(text))
        return InvalidIpMessage(text);
    Octets unused{};
    return ParseOctets(text, unused);
}

bool IsValidIpText(const QString& text) {
    if (!HasDigit(text))
        return false;
    const QStringList parts = StripSpaces(text).split(QLatin1Char('.'));
    // Stricter than ParseOctets, which reads missing octets as 0: "1.2.3" is refused here. So is
    // "0001.2.3.4", by the limit of three characters a part, while an empty part between dots
    // still counts as 0.
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        std::int32_t octet = 0;
        if (part.size() > 3 || !TryDecimal(QLatin1Char('0') + part, false, octet) || octet > 255)
            return false;
    }
    return true;
}

QString InvalidIpMessage(const QString& text) {
    return FormatText(ResText(SInvalidIpAddress), {text});
}

QString TenthsText(std::uint32_t tenths) {
    // 25 gives "2.5" and 30 gives "3", without a decimal part.
    const QString seconds = QString::number(tenths / 10);
    return tenths % 10 == 0 ? seconds : seconds + QLatin1Char('.') + QString::number(tenths % 10);
}

QString MacToText(const std::uint8_t* bytes) {
    QStringList pairs;
    for (int i = 0; i < 6; ++i)
        pairs << Hex(bytes[i], 2);
    return pairs.join(QLatin1Char('-'));
}

QString SerialToText(const std::uint8_t* bytes) {
    // Reads seven bytes, from the last to the first, with bytes 4 and 5 added into one field.
    // Bytes 01 02 03 04 05 06 07 give "70B-04-030201", where 0B is 5 + 6. A sum above 0xFF prints
    // as three digits.
    return Hex(bytes[6], 1) + Hex(unsigned{bytes[4]} + unsigned{bytes[5]}, 2) + QLatin1Char('-') +
           Hex(bytes[3], 2) + QLatin1Char('-') + Hex(bytes[2], 2) + Hex(bytes[1], 2) +
           Hex(bytes[0], 2);
}

std::uint8_t FlagByte(bool value) {
    return value ? 1 : 0;
}

QString EventText(std::uint16_t code) {
    // Compares code by code, so the table needs no order; a code it does not list gets the text
    // for an unknown event.
    for (const EventEntry& e : kEvents) {
        if (e.code == code)
            return ResText(*e.rec);
    }
    return ResText(SEvtUnknown);
}

QString StatusText(std::uint16_t stat) {
    const QString caption = ResText(SStatusCaption);
    return caption + QLatin1Char(' ') + PickWord(platform::LoadResString(&SStatusWords), stat);
}

QString FailureText(const platform::TResStringRec& form, const QString& what, std::uint16_t stat) {
    // `what` is passed first and the status word second, so `form` has to take them in that order.
    return FormatText(ResText(form),
                      {what, PickWord(platform::LoadResString(&SStatusWords), stat)});
}

QString NumberedName(const platform::TResStringRec& form, int number) {
    return FormatText(ResText(form), {QString::number(number)});
}
