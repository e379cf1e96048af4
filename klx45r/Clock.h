// The simulated time: the host's clock, a manual clock the tests move, or a
// function the tests supply. Time-outs wait for real only on the host clock.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

namespace klx45r {

class Clock {
public:
    std::int64_t NowMs() const;
    void UseHost();
    void UseManual(std::int64_t msSinceEpoch);
    // Moves a manual clock; the other clocks ignore it.
    void Advance(std::int64_t ms);
    void UseFunction(std::function<std::int64_t()> msSinceEpoch);
    // A time-out sleeps for real only on the host clock (outside any lock);
    // on a manual clock it advances the clock, on a function it costs nothing.
    bool WaitsForReal() const { return mode_ == Mode::Host; }

private:
    enum class Mode { Host, Manual, Function };
    Mode mode_ = Mode::Host;
    std::int64_t manualMs_ = 0;
    std::function<std::int64_t()> function_;
};

struct CivilTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int weekday = 0; // 0 Monday .. 6 Sunday
};

// The local wall-clock time of an instant, counted like UTC milliseconds.
std::int64_t LocalCivilMs(std::int64_t msSinceEpoch);
CivilTime CivilFromMs(std::int64_t civilMs);
// Empty when the fields do not form a real date and time of day.
std::optional<std::int64_t> CivilToMs(const CivilTime& time);

} // namespace klx45r
