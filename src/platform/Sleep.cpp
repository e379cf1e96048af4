/*
 * Routes sleeps, pauses and clock reads through two replaceable functions, using the real ones
 * while those are empty.
 */
#include "Sleep.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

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

bool Pause(unsigned milliseconds, const bool& goOn) {
    if (SleepSeam()) {
        SleepSeam()(milliseconds);
        return goOn;
    }
    QTimer due;
    due.setTimerType(Qt::PreciseTimer); // keeps the cadence of the polls
    due.setSingleShot(true);
    due.start(static_cast<int>(milliseconds));
    // goOn is a reference read again on each pass, so a handler run by processEvents can end the
    // wait. The timer's expiry is itself an event, which wakes WaitForMoreEvents when nothing else
    // happens.
    while (goOn && due.isActive())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return goOn;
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
