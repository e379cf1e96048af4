// Waiting and the wall clock go through one seam, so tests run polling
// windows without real waiting.
#pragma once

#include <QDateTime>

#include <functional>

namespace platform {

void Sleep(unsigned milliseconds);
// Waits `milliseconds` in the event loop: the thread's events are handled
// meanwhile, so a pause between polls holds nothing up. Ends at once when an
// event turns `goOn` false; answers `goOn`. A replaced Sleep replaces this
// wait too.
bool Pause(unsigned milliseconds, const bool& goOn);
QDateTime Now();

using SleepFunction = std::function<void(unsigned)>;
using NowFunction = std::function<QDateTime()>;

// Install replacements (an empty function restores the real one).
void SetSleepFunction(SleepFunction f);
void SetNowFunction(NowFunction f);

} // namespace platform
