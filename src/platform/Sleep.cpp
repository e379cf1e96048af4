#include "Sleep.h"

#include <chrono>
#include <thread>

namespace platform {

static SleepFunction& SleepSeam() {
    static SleepFunction f;
    return f;
}

static NowFunction& NowSeam() {
    static NowFunction f;
    return f;
}

void Sleep(unsigned milliseconds) {
    if (SleepSeam())
        SleepSeam()(milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

QDateTime Now() {
    return NowSeam() ? NowSeam()() : QDateTime::currentDateTime();
}

void SetSleepFunction(SleepFunction f) {
    SleepSeam() = std::move(f);
}
void SetNowFunction(NowFunction f) {
    NowSeam() = std::move(f);
}

} // namespace platform
