// A session that ends, kill or Ctrl+C close the program as its window's close
// box does, so the settings are saved and the library stopped.
#pragma once

class QWidget;

namespace platform {

// From now on SIGTERM, SIGINT and SIGHUP close window (once the event loop
// runs). Call once.
void CloseOnTerminationSignals(QWidget* window);

} // namespace platform
