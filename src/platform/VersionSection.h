// The section of the program file that holds its version resource.
#pragma once

namespace platform {

inline constexpr char kVersionSection[] = ".klx_version";

} // namespace platform
