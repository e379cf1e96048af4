// Ctrl-C and SIGTERM ask the run to stop: the library call in flight
// finishes, the command reports what was done and exits with 130.
#pragma once

namespace cli {

// Installs the handlers; the program's main calls it once.
void CatchInterrupts();
bool Interrupted();
// What the handlers do; tests call it, and clear it with false.
void SetInterrupted(bool on);

} // namespace cli
