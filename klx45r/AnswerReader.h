// What an answer from the emulator means for the request it answers.
#pragma once

#include "Protocol.h"
#include "Wire.h"

namespace klx45r {

// An answer for another operation or route, or with a status the library
// does not know, is a Data_Error; a status is passed on; an OK answer gives
// its payload, which the call checks against what it expects.
Reply ReplyToRequest(const wire::Frame& request, const wire::Frame& answer);

} // namespace klx45r
