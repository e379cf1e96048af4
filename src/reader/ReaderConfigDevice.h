// Reading a reader's configuration through the device library, and applying
// one to a reader: the reader at `connection.address` on the library as it
// is started now. Results are plain values; nothing here shows anything.
//
// Reading makes each library call once, in a fixed order, in six parts
// (identity and mode, channels, access records, radio records, relays,
// network). A time-out ends its part: the reader is not answering, so the
// part's other calls are skipped rather than each waiting out the time-out.
// A time-out before the reader has answered anything ends the whole read
// (no reader is there), and so does a failing interface.
#pragma once

#include "Klx45Dll.h"
#include "ReaderConfig.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace reader {

// The library calls a read makes, in their order.
enum ReadCall : int {
    rcDeviceMode,
    rcVersion,
    rcSerial,
    rcReaderAddr,
    rcChannelsStat,
    rcMemTime1,
    rcMemTime2,
    rcDumping1,
    rcDumping2,
    rcAccess1,
    rcAccess2,
    rcRadio1,
    rcRadio2,
    rcRelays,
    rcNetwork,
    rcNetworkName,
    kReadCallCount
};

const char* OperationName(ReadCall call);
// What the call reads, for people: "Channel 1: Access record".
QString ReadCallName(ReadCall call);

enum class Phase { Read, Write, Verify };

struct Progress {
    Phase phase;
    int done;     // steps finished in this phase
    int total;    // steps of this phase
    QString step; // what is being read or written now
};
// Called before each library call; answering false stops at that point, as a
// failure would (nothing further is sent).
using ProgressFn = std::function<bool(const Progress&)>;

struct CallResult {
    ReadCall call;
    bool made = false; // false: skipped after a time-out, or stopped
    std::uint16_t status = 0;
};

// The reader's records as read, for the bytes no field covers (the access
// records' last four bytes, the MAC address), which a write sends back.
struct RawRecords {
    std::array<TAccessConfig, 2> access{};
    NetworkConfigRecord network{};
};

struct ReadResult {
    ReaderConfig config;
    RawRecords raw;
    std::vector<CallResult> calls; // every call of the read, in order
    bool stopped = false;          // the progress function asked to stop
    // Every call was made and answered OK.
    bool Complete() const;
    // The calls that failed or were skipped.
    std::vector<CallResult> Failures() const;
    // "Channel 1: Access record: Timeout" per failure, one per line; the
    // calls a read that ended did not make are counted on its last line, and
    // a reader that answered nothing is "No answer (Timeout)".
    QString FailuresText() const;
};

ReadResult ReadConfiguration(const Connection& connection, const ProgressFn& progress = {});

// The groups `wanted` holds (network groups only when asked for) whose
// values the read did not get: they cannot be compared, so an apply refuses.
std::vector<Group> Unreadable(const ReadResult& current, const ReaderConfig& wanted,
                              bool includeNetwork);

struct WriteResult {
    Group group;
    std::uint16_t status = 0;
};

struct ApplyResult {
    ReadResult before;                // the read the plan is drawn from
    std::vector<Group> unreadable;    // when not empty, nothing was written
    std::vector<Group> planned;       // groups that differed, in writing order
    std::vector<WriteResult> written; // writes made; the last one may have failed
    std::vector<Group> notWritten;    // planned groups not written
    bool stopped = false;             // the progress function asked to stop, at any phase
    // The read-back, made when every planned write succeeded and there was one.
    std::optional<ReadResult> after;
    // Values of the file that read back different; a value the read-back did
    // not get is not among them (the read-back is then incomplete).
    std::vector<Difference> mismatches;

    // Nothing needed writing.
    bool Unchanged() const { return unreadable.empty() && planned.empty(); }
    bool WriteFailed() const { return !written.empty() && written.back().status != 0; }
    // Nothing needed writing, or every planned group was written and read
    // back as the file has it.
    bool Verified() const;
};

// What an apply came to: the one classification both front ends report.
enum class ApplyOutcome {
    ReadStopped,   // stopped while reading the reader: nothing written
    Unreadable,    // values of the file could not be read from the reader: nothing written
    Unchanged,     // the reader held the file already: nothing written
    WriteFailed,   // a write failed; the writes before it stand
    WriteStopped,  // stopped between writes; the writes made stand
    VerifyStopped, // every group written, stopped while reading back: not verified
    VerifyFailed,  // every group written, the read-back failed: not verified
    Mismatch,      // every group written, values read back different
    Verified,      // every group written and read back as the file has it
};
ApplyOutcome OutcomeOf(const ApplyResult& result);

// Reads the reader (or takes `before`, a read the user has just seen),
// writes the groups of `wanted` that differ, network groups only when asked
// for, stops at the first failed write, then reads back and compares. A
// reader that holds `wanted` already is written nothing.
ApplyResult ApplyConfiguration(const Connection& connection, const ReaderConfig& wanted,
                               bool includeNetwork, const ProgressFn& progress = {},
                               const ReadResult* before = nullptr);

} // namespace reader
