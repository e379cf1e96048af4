// Ctrl-C and SIGTERM ask the run to stop: the library call in flight
// finishes, the command reports what was done and exits with 130. A second
// one ends the program at once, also inside a call that hangs.
#pragma once

namespace cli {

// Installs the handlers, and lets a closed standard output be a failed write
// rather than a silent end (SIGPIPE ignored); the program's main calls it once.
void CatchInterrupts();
bool Interrupted();
// What the handlers do the first time; tests call it, and clear it with false.
void SetInterrupted(bool on);

} // namespace cli
