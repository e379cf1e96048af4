#include "TerminationSignals.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

// A signal handler may only write to a descriptor; the event loop reads the
// other end and closes the window on the GUI thread.
int signalSockets[2] = {-1, -1};
bool requested = false;
QPointer<QWidget> target;
QPointer<QSocketNotifier> notifier;
// One pending step of the closing at a time, stopped once the window closed.
QPointer<QTimer> nextStep;

// How soon the next modal window, or the window, is closed once the one in
// front has been answered and the code that showed it has gone on.
constexpr int kNextCloseMs = 20;

void OnSignal(int) {
    const char byte = 1;
    const ssize_t written = write(signalSockets[0], &byte, 1);
    static_cast<void>(written);
}

// A message box or modal window in front is answered as Esc does, so that the
// code that showed it goes on; then the next one, and at last the window.
void Terminate() {
    if (!requested)
        return;
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        nextStep->start(kNextCloseMs);
        return;
    }
    if (target) {
        nextStep->stop();
        requested = false; // what it asked for is done
        target->close();
    }
}

} // namespace

void CatchTerminationSignals() {
    if (notifier || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalSockets) != 0)
        return;
    // Read at once, in whatever loop runs: a message shown while the windows
    // are made runs one of its own.
    notifier = new QSocketNotifier(signalSockets[1], QSocketNotifier::Read, qApp);
    nextStep = new QTimer(notifier);
    nextStep->setSingleShot(true);
    QObject::connect(nextStep, &QTimer::timeout, nextStep, Terminate);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        // Only a signal's byte asks for the closing; a wake-up with nothing
        // to read does not.
        char bytes[16];
        if (read(signalSockets[1], bytes, sizeof bytes) <= 0)
            return;
        requested = true;
        Terminate();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        sigaction(signal, &action, nullptr);
}

void CloseOnTerminationSignals(QWidget* window) {
    target = window;
    if (requested && nextStep)
        nextStep->start(0);
}

bool TerminationRequested() {
    return requested;
}

} // namespace platform
