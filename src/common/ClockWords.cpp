/*
 * Packs dates and times into words by multiplying with powers of 256, and unpacks them with
 * shifts.
 */
#include "ClockWords.h"

std::uint32_t DateWord(const QDate& date) {
    // 5 March 2024 gives 0x07E80305.
    return static_cast<std::uint32_t>(date.year()) * 65536u +
           static_cast<std::uint32_t>(date.month()) * 256u + static_cast<std::uint32_t>(date.day());
}

std::uint32_t TimeWord(const QDate& date, const QTime& time) {
    // Qt counts Monday as 1, hence the subtraction; Tuesday 14:30:05 gives 0x010E1E05. The date
    // must be valid, since dayOfWeek answers 0 otherwise.
    return static_cast<std::uint32_t>(date.dayOfWeek() - 1) * 16777216u +
           static_cast<std::uint32_t>(time.hour()) * 65536u +
           static_cast<std::uint32_t>(time.minute()) * 256u +
           static_cast<std::uint32_t>(time.second());
}

QDateTime MomentOfWords(std::uint32_t timeWord, std::uint32_t dateWord) {
    const QDate date(static_cast<int>(dateWord >> 16), static_cast<int>((dateWord >> 8) & 0xFF),
                     static_cast<int>(dateWord & 0xFF));
    const QTime time(static_cast<int>((timeWord >> 16) & 0xFF),
                     static_cast<int>((timeWord >> 8) & 0xFF), static_cast<int>(timeWord & 0xFF));
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time);
}
