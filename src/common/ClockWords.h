// The reader's date and time as the library carries them, two 32-bit words:
//   time word: weekday (0 = Monday) << 24 | hour << 16 | minute << 8 | second
//   date word: year << 16 | month << 8 | day
#pragma once

#include <QDateTime>

#include <cstdint>

std::uint32_t DateWord(const QDate& date);
// Fractions of a second are dropped, not rounded.
std::uint32_t TimeWord(const QDate& date, const QTime& time);
// The moment the words hold (no time zone); invalid when they hold no
// calendar date or time of day. The weekday is not used.
QDateTime MomentOfWords(std::uint32_t timeWord, std::uint32_t dateWord);
