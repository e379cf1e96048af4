// The exit statuses of klx45r, one per kind of outcome, so that scripts can
// act on them. Documented in the manual page and the README.
#pragma once

namespace cli {

enum ExitStatus : int {
    kExitOk = 0,
    kExitDifferent = 1,   // diff: the reader and the file differ
    kExitUsage = 2,       // bad command line
    kExitFile = 3,        // a file could not be read, parsed or written
    kExitNoAnswer = 4,    // a reader did not answer (time-out, interface error)
    kExitRefused = 5,     // a reader answered with an error status
    kExitMismatch = 6,    // written values read back different
    kExitNotRecorded = 7, // done, but the fleet inventory could not record it
    kExitInterrupted = 130,
};

// The exit status for a library status that is not OK.
ExitStatus ExitForStatus(unsigned status);

} // namespace cli
