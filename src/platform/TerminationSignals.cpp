#include "TerminationSignals.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

// A signal handler may only write to a descriptor; the event loop reads the
// other end and closes the window on the GUI thread.
int signalSockets[2] = {-1, -1};

void OnSignal(int) {
    const char byte = 1;
    const ssize_t written = write(signalSockets[0], &byte, 1);
    static_cast<void>(written);
}

} // namespace

void CatchTerminationSignals() {
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSockets) != 0)
        return;
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

void CloseOnTerminationSignals(QWidget* window) {
    if (signalSockets[1] < 0)
        return;
    auto* notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, window);
    QPointer<QWidget> target(window);
    QObject::connect(notifier, &QSocketNotifier::activated, window, [target] {
        // Only a signal's byte closes the window; a wake-up with nothing to
        // read does not.
        char bytes[16];
        if (read(signalSockets[1], bytes, sizeof bytes) > 0 && target)
            target->close();
    });
}

} // namespace platform
