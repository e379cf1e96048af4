/*
 * Tells the time for the simulation and converts between milliseconds since 1970 and calendar
 * fields. Clock reads the host, a manual counter or a supplied function, and the mode decides
 * which. LocalCivilMs shifts an instant by the zone's offset, and CivilFromMs splits such a count
 * into fields; CivilToMs goes the other way without undoing the offset. Divisions round down so
 * that times before 1970 work too.
 */
#include "Clock.h"

#include <chrono>
#include <ctime>

namespace klx45r {
namespace {

constexpr std::int64_t kMsPerDay = 86400000;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
    // Years are counted from March, which puts the leap day last. 2000-03-01 is day 0 of era 5, so
    // 5 * 146097 - 719468 gives 11017.
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    // Takes out the leap days passed so far, so that dividing by 365 gives the year of the era.
    // Day 0 has doe 135080, which gives 134991 / 365 = 369 and, in January, 1600 + 369 + 1 = 1970.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
}

// The month must be 1 to 12, as it indexes the table.
int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

// Plain division rounds towards zero: -1 / 1000 is 0, but here it is -1.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

} // namespace

std::int64_t Clock::NowMs() const {
    switch (mode_) {
    case Mode::Manual:
        return manualMs_;
    case Mode::Function:
        return function_();
    case Mode::Host:
        break;
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void Clock::UseHost() {
    mode_ = Mode::Host;
    function_ = nullptr;
}

void Clock::UseManual(std::int64_t msSinceEpoch) {
    mode_ = Mode::Manual;
    manualMs_ = msSinceEpoch;
    function_ = nullptr;
}

// Does nothing in the other modes, whose time comes from outside.
void Clock::Advance(std::int64_t ms) {
    if (mode_ == Mode::Manual) {
        manualMs_ += ms;
    }
}

void Clock::UseFunction(std::function<std::int64_t()> msSinceEpoch) {
    // Calling an empty function would throw in NowMs, so it means the host clock.
    if (!msSinceEpoch) {
        UseHost();
        return;
    }
    mode_ = Mode::Function;
    function_ = std::move(msSinceEpoch);
}

std::int64_t LocalCivilMs(std::int64_t msSinceEpoch) {
    const std::time_t seconds = static_cast<std::time_t>(FloorDiv(msSinceEpoch, 1000));
    std::tm local{};
    if (localtime_r(&seconds, &local) == nullptr) {
        return msSinceEpoch;
    }
    return msSinceEpoch + static_cast<std::int64_t>(local.tm_gmtoff) * 1000;
}

CivilTime CivilFromMs(std::int64_t civilMs) {
    const std::int64_t days = FloorDiv(civilMs, kMsPerDay);
    // Never negative, thanks to FloorDiv: -1 ms is day -1 with 86399999 ms, 23:59:59 on
    // 1969-12-31.
    const std::int64_t msOfDay = civilMs - days * kMsPerDay;
    CivilTime t;
    CivilFromDays(days, t.year, t.month, t.day);
    t.hour = static_cast<int>(msOfDay / 3600000);
    t.minute = static_cast<int>(msOfDay / 60000 % 60);
    t.second = static_cast<int>(msOfDay / 1000 % 60);
    // 1970-01-01 was a Thursday (3 when Monday is 0).
    t.weekday = static_cast<int>((days % 7 + 7 + 3) % 7);
    return t;
}

std::optional<std::int64_t> CivilToMs(const CivilTime& t) {
    // The month is tested before DaysInMonth uses it. The weekday is ignored.
    if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > DaysInMonth(t.year, t.month) ||
        t.hour < 0 || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 ||
        t.second > 59) {
        return std::nullopt;
    }
    return DaysFromCivil(t.year, t.month, t.day) * kMsPerDay +
           ((t.hour * 60 + t.minute) * 60 + t.second) * std::int64_t{1000};
}

} // namespace klx45r
