// The command line of klx45r: parses it, runs the command, answers the exit
// status (see ExitStatus.h).
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace cli {

// args without the program name. errIsTerminal: standard error is a
// terminal, so progress may be shown there.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        bool errIsTerminal = false);

} // namespace cli
