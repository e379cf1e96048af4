/*
 * Waits in short steps, reading polling by reference so that a change made by an event counts.
 */
#include "Polling.h"

#include "Forms.h"
#include "Sleep.h"

bool PauseWithMessages(int times, unsigned ms, const bool& polling) {
    for (int i = 0; i < times; ++i) {
        if (!polling)
            return false;
        platform::Pause(ms, polling);
        platform::Application()->ProcessMessages();
    }
    return polling;
}
