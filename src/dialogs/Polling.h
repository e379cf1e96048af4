// The pauses of the windows that poll the reader from the application's idle
// event: each pause handles events while it waits (through the Sleep seam)
// and is followed by the processing of pending messages.
#pragma once

// Pauses `ms` milliseconds `times` times, processing pending messages after
// each pause. Answers false at once when `polling` has turned false, that is
// when an event closed the window: its idle handler must then stop at once.
bool PauseWithMessages(int times, unsigned ms, const bool& polling);

// Ends an idle call whose window closed during a pause. The idle work is
// still marked as not done: the window's modal loop was told to quit from a
// nested message loop, and only a wake-up lets it see that.
inline void WakeAfterClose(bool& done) {
    done = false;
}
