// A session that ends, kill or Ctrl+C close the program as its window's close
// box does, so the settings are saved and the library stopped.
#pragma once

class QWidget;

namespace platform {

// From now on SIGTERM, SIGINT and SIGHUP are caught and kept until
// CloseOnTerminationSignals names the window they close: a session that ends
// while the windows are being made still closes the program as it should.
// Call once, before the windows are made.
void CatchTerminationSignals();

// The signals caught close window once the event loop runs, those caught
// before this call too. Call once, after CatchTerminationSignals.
void CloseOnTerminationSignals(QWidget* window);

} // namespace platform
