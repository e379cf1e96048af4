/*
 * Turns the first SIGINT or SIGTERM into a lock-free flag that commands look at between steps, and
 * a second one into an immediate exit from within the handler.
 */
#include "Interrupt.h"

#include "ExitStatus.h"

#include <unistd.h>

#include <atomic>
#include <csignal>

namespace cli {
namespace {

std::atomic<bool> gInterrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void OnSignal(int) {
    if (gInterrupted.exchange(true)) {
        constexpr char kText[] = "\nklx45r: interrupted again; ending now\n";
        // write and _exit may be called from a signal handler; stream output and exit may not.
        [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, kText, sizeof kText - 1);
        _exit(kExitInterrupted);
    }
}

} // namespace

void CatchInterrupts() {
    // The flags stay zero: without SA_RESTART a blocked read() returns with EINTR instead of being
    // resumed.
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    signal(SIGPIPE, SIG_IGN);
}

bool Interrupted() {
    return gInterrupted.load();
}

void SetInterrupted(bool on) {
    gInterrupted.store(on);
}

} // namespace cli
