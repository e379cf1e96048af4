/*
 * Lets tests set up, steer and inspect the one shared library. Functions that touch the library
 * hold its mutex until they return, so none of them may call another while holding it: std::mutex
 * is not recursive. Configuration text is parsed before the lock is taken. Switching the clock
 * restarts the traffic, whereas advancing it continues the same timeline.
 */
#include "IniConfig.h"
#include "Klx45Test.h"
#include "Library.h"

#include <cstdio>

namespace klx45r::test {
namespace {

using Lock = std::lock_guard<std::mutex>;

// Prints and returns the messages but resets the library whether or not there are any. Printing
// happens before the lock, so slow output does not hold up other threads.
std::vector<std::string> ResetWith(const BusConfig& config,
                                   const std::vector<std::string>& messages) {
    for (const std::string& message : messages) {
        std::fprintf(stderr, "KLX45R: %s\n", message.c_str());
    }
    Library& library = TheLibrary();
    Lock lock(library.mutex);
    library.Reset(config);
    return messages;
}

// A new timeline: the traffic starts again at the new now.
template <typename Change> void ChangeClock(Change change) {
    Library& library = TheLibrary();
    Lock lock(library.mutex);
    change(library.clock);
    // Must come after the change, because NowMs has to be read from the new clock.
    library.bus.RestartTraffic(library.clock.NowMs());
}

} // namespace

void ResetToDefaults() {
    ResetWith(DefaultBusConfig(), {});
}

std::vector<std::string> ResetFromIni(const std::string& text) {
    std::vector<std::string> messages;
    const BusConfig config = ParseBusConfig(text, "KLX45R.ini", messages);
    return ResetWith(config, messages);
}

std::vector<std::string> ResetFromIniFile(const std::string& path) {
    std::vector<std::string> messages;
    const BusConfig config = LoadBusConfigFile(path, messages);
    return ResetWith(config, messages);
}

std::string ConfigFileFor(const std::string& programFolder) {
    return FindConfigFile(programFolder);
}

void UseHostClock() {
    ChangeClock([](Clock& clock) { clock.UseHost(); });
}

void UseManualClock(std::int64_t msSinceEpoch) {
    ChangeClock([msSinceEpoch](Clock& clock) { clock.UseManual(msSinceEpoch); });
}

void UseClock(std::function<std::int64_t()> msSinceEpoch) {
    // Capturing by reference and moving from the parameter works because ChangeClock runs the
    // lambda once, before this function returns.
    ChangeClock([&msSinceEpoch](Clock& clock) { clock.UseFunction(std::move(msSinceEpoch)); });
}

void AdvanceClock(std::int64_t ms) {
    Library& library = TheLibrary();
    Lock lock(library.mutex);
    // No traffic restart here: the events skipped over are logged at each reader's next CatchUp.
    library.clock.Advance(ms);
}

std::int64_t Now() {
    Library& library = TheLibrary();
    Lock lock(library.mutex);
    return library.clock.NowMs();
}

void SetTimeout(unsigned ms) {
    Library& library = TheLibrary();
    Lock lock(library.mutex);
    library.bus.SetTimeoutMs(ms);
}

void SetTrafficInterval(unsigned seconds) {
    Library& library = TheLibrary();
    Lock lock(library.mutex);
    library.bus.SetTrafficInterval(seconds, library.clock.NowMs());
}

bool InjectFault(const std::string& operation, DeviceStatus status, unsigned count,
                 std::optional<std::uint16_t> address) {
    // The name is brought to its exported spelling first, so "getversion" is stored as
    // "GetVersion". An unknown name comes back empty and is refused before the library is touched.
    Fault fault{CanonicalOperationName(operation), status, count == 0, count, address};
    if (fault.operation.empty()) {
        return false;
    }
    Library& library = TheLibrary();
    Lock lock(library.mutex);
    library.faults.Add(fault);
    return true;
}

void ClearFaults() {
    Library& library = TheLibrary();
    Lock lock(library.mutex);
    library.faults.Clear();
}

void SetRecording(bool on) {
    Library& library = TheLibrary();
    Lock lock(library.mutex);
    library.recorder.SetRecording(on);
}

// Returns the records by value, so the caller can go through them after the lock is released.
std::vector<CallRecord> Calls() {
    Library& library = TheLibrary();
    Lock lock(library.mutex);
    return library.recorder.Calls();
}

std::vector<std::string> CallLog() {
    std::vector<std::string> lines;
    // Takes no lock of its own: Calls() locks the same mutex, and a second lock in this thread
    // would hang.
    for (const CallRecord& call : Calls()) {
        lines.push_back(call.text);
    }
    return lines;
}

void ClearCallLog() {
    Library& library = TheLibrary();
    Lock lock(library.mutex);
    library.recorder.Clear();
}

ReaderState DefaultReader() {
    return DefaultReaderState();
}

std::optional<ReaderState> FindReader(std::uint16_t address) {
    Library& library = TheLibrary();
    Lock lock(library.mutex);
    Reader* reader = library.bus.FindByAddress(address);
    if (reader == nullptr) {
        return std::nullopt;
    }
    // Needed before the snapshot, whose pending count is simply the length of the log.
    reader->CatchUp(library.clock.NowMs());
    return reader->Snapshot();
}

bool AddReader(const ReaderState& reader) {
    Library& library = TheLibrary();
    Lock lock(library.mutex);
    return library.bus.Add(reader, library.clock.NowMs());
}

// Runs the callback on a copy, so a refused address, or an exception from the callback, leaves the
// reader unchanged. The callback runs with the mutex held and must not call other functions here
// that lock it.
bool UpdateReader(std::uint16_t address, const std::function<void(ReaderState&)>& change) {
    Library& library = TheLibrary();
    Lock lock(library.mutex);
    Reader* reader = library.bus.FindByAddress(address);
    if (reader == nullptr) {
        return false;
    }
    ReaderState changed = reader->State();
    change(changed);
    if (!library.bus.CanTake(changed.address, reader)) {
        return false;
    }
    reader->Update(changed, library.clock.NowMs());
    // Makes a changed IP effective at once, unlike a SetNetworkConfig request, which only stores
    // it.
    reader->ApplyNetwork();
    return true;
}

bool RemoveReader(std::uint16_t address) {
    Library& library = TheLibrary();
    Lock lock(library.mutex);
    return library.bus.Remove(address);
}

bool PushTransaction(std::uint16_t address, const TTransactionRec& transaction) {
    Library& library = TheLibrary();
    Lock lock(library.mutex);
    Reader* reader = library.bus.FindByAddress(address);
    if (reader == nullptr) {
        return false;
    }
    // Logs earlier traffic first, so the pushed record is queued behind the events that came
    // before it.
    reader->CatchUp(library.clock.NowMs());
    reader->Push(transaction);
    return true;
}

} // namespace klx45r::test
