// The configuration file KLX45R.ini: the readers on the simulated bus and
// their scripts, the time-out, the pace of the gate traffic and faults. Bad
// lines and values are reported with file and line; the defaults stand in
// for them.
#pragma once

#include "Bus.h"

#include <optional>
#include <string>
#include <vector>

namespace klx45r {

BusConfig ParseBusConfig(const std::string& text, const std::string& fileName,
                         std::vector<std::string>& messages);
// Empty, with the message, when the file cannot be read (missing, not a
// regular file).
std::optional<BusConfig> ReadBusConfigFile(const std::string& path,
                                           std::vector<std::string>& messages);
// A file that cannot be read gives the defaults and a message.
BusConfig LoadBusConfigFile(const std::string& path, std::vector<std::string>& messages);
// KLX45R.ini in programFolder (ending in '/') when it is there, else in the
// user's configuration folder ($XDG_CONFIG_HOME/klx45r-setup/, by default
// ~/.config/klx45r-setup/); empty when neither is there.
std::string FindConfigFile(const std::string& programFolder);
// The file FindConfigFile gives for the running program's folder, or the
// defaults; the messages go to standard error.
BusConfig LoadProgramConfig();

} // namespace klx45r
