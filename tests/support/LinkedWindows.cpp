// A test program links the windows it drives into itself, and exports nothing
// for the windows module to bind to: it opens the linked windows.
#include "OnDemandWindows.h"

namespace {

[[maybe_unused]] const bool linked = (UseLinkedWindows(&LinkedWindows()), true);

} // namespace
