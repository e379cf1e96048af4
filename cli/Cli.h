// The command line of klx45r: parses it, runs the command, answers the exit
// status (see ExitStatus.h).
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace cli {

struct Streams {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    bool inIsTerminal = false;  // questions may be asked
    bool errIsTerminal = false; // progress may be shown
};

// args without the program name.
int Run(const std::vector<std::string>& args, const Streams& streams);

} // namespace cli
