// A session that ends, kill or Ctrl+C close the program as its window's close
// box does, so the settings are saved and the library stopped.
#pragma once

class QWidget;

namespace platform {

// From now on SIGTERM, SIGINT and SIGHUP are caught, also while the windows
// are being made: a message box or modal window then on screen is answered as
// Esc does, and the window named by CloseOnTerminationSignals is closed once
// the event loop runs. Call once the QApplication exists, before the windows
// are made.
void CatchTerminationSignals();

// The signals close window: those caught before this call once the event
// loop runs, later ones at once (after any modal window in front of it).
void CloseOnTerminationSignals(QWidget* window);

// A signal asked the program to end and its window is not closed yet: no
// message box is shown meanwhile.
bool TerminationRequested();

} // namespace platform
