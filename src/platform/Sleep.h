// Waiting and the wall clock go through one seam, so tests run polling
// windows without real waiting.
#pragma once

#include <QDateTime>

#include <functional>

namespace platform {

void Sleep(unsigned milliseconds);
QDateTime Now();

using SleepFunction = std::function<void(unsigned)>;
using NowFunction = std::function<QDateTime()>;

// Install replacements (an empty function restores the real one).
void SetSleepFunction(SleepFunction f);
void SetNowFunction(NowFunction f);

} // namespace platform
