// Conversions between the reader's values and the texts the windows show or
// the operator types: IP addresses in two byte orders, MAC and serial texts,
// hexadecimal tag numbers, zero padding, flag bytes, event and status texts.
// Hexadecimal digits produced here are upper case.
#pragma once

#include "ResString.h"

#include <QString>

#include <cstdint>

// Decimal text of value with "0" added in front up to width characters.
QString ZeroPad(std::int32_t value, int width);

// Reads text as a 32-bit integer: optional sign and decimal digits, or
// hexadecimal after "$" or (three characters at least) "0x"/"0X", at most
// eight significant hexadecimal digits. False for anything else, including
// blanks and values out of range.
bool TryStrToInt(const QString& text, std::int32_t& value);

// TryStrToInt that raises EConvertError naming the text when it fails.
std::int32_t StrToInt(const QString& text);

// Tag text such as "00 11 22 33" read as hexadecimal, blanks ignored; 0 when
// it is no such number or has more than eight significant digits.
std::uint32_t HexToInt(const QString& text);

// Byte 0 in bits 31..24 down to byte 3 in bits 7..0.
std::uint32_t ReadBigEndian32(const std::uint8_t* bytes);

// Dotted text, bits 31..24 first.
QString IpToText(std::uint32_t ip);

// Dotted IP text to a number, blanks ignored, missing octets 0, anything after
// the fourth octet ignored. An octet that is no decimal number or lies above
// 255 raises EConvertError naming it and the text.
std::uint32_t TextToIpMsbFirst(const QString& text); // first octet in bits 31..24
std::uint32_t TextToIpLsbFirst(const QString& text); // first octet in bits 7..0

// Empty when text is an address that TextToIpMsbFirst and TextToIpLsbFirst
// read; else why it is none: the message of the error they would raise, or
// for a text without any digit ("...", what an untouched mask holds), which
// they read as 0.0.0.0, the invalid address message.
QString IpTextError(const QString& text);

// True for four dot-separated decimal octets 0..255 once blanks are removed.
// An empty octet counts as 0, as the parsers read it: a masked edit shows an
// untouched group as blanks. A text without any digit is no address.
bool IsValidIpText(const QString& text);

// The message windows show when refusing text that IsValidIpText rejects.
QString InvalidIpMessage(const QString& text);

// A time in tenths of a second as seconds, with one decimal where there
// are tenths: 30 gives 3, 35 gives 3.5.
QString TenthsText(std::uint32_t tenths);

// Six bytes as hexadecimal pairs joined by "-".
QString MacToText(const std::uint8_t* bytes);

// Serial bytes b0..b6 as b6, (b4 + b5) with two digits at least, "-", b3,
// "-", b2 b1 b0: bytes 01..07 give 70B-04-030201.
QString SerialToText(const std::uint8_t* bytes);

// 1 for true, 0 for false.
std::uint8_t FlagByte(bool value);

// The text of a reader event code, double quotes removed; "Unknown event" for
// codes the reader does not define.
QString EventText(std::uint16_t code);

// "Status:", a blank and the status word of stat (empty past the last word),
// as every status bar shows a DeviceStatus.
QString StatusText(std::uint16_t stat);

// The message for a reader call that failed: `form` (SNotWritten, SNotRead,
// SFailed) with what was not done and the status word of stat.
QString FailureText(const platform::TResStringRec& form, const QString& what, std::uint16_t stat);

// The name of a value of one channel or relay: `form` with its number.
QString NumberedName(const platform::TResStringRec& form, int number);
