// Test interface of the simulated KLX45R library, for the program's tests.
//
//   Reset*          put the library back as loaded: stopped, no faults, empty
//                   call record; the default bus or the bus an INI text or
//                   file describes (messages come back and go to stderr).
//   Use*Clock       choose the simulated time; AdvanceClock moves a manual
//                   clock. With a manual clock a time-out advances the clock
//                   instead of sleeping; with a clock function it costs nothing.
//   SetTimeout      the time-out of calls that reach no reader (ms, 0 = none).
//   SetTrafficInterval  seconds between vehicles at the gates (0 = no traffic);
//                   a reader whose script gives its own pace keeps it.
//   InjectFault     make an operation answer a status once, N times or always,
//                   optionally only for one reader address.
//   SetRecording    keep every call in memory; CallLog gives the trace lines,
//                   Calls the lines with the bytes of each call's record.
//   FindReader, AddReader, UpdateReader, RemoveReader, PushTransaction
//                   inspect and change the readers on the bus by address;
//                   a changed script acts from the moment of the change.
#pragma once

#include "Klx45Dll.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace klx45r {

struct ChannelState {
    std::uint16_t active = 1;
    std::uint16_t memTime = 30; // tenths of a second
    std::uint16_t dumping = 0;  // dB
    TAccessConfig access{};
    TRadioConfig radio{};
};

struct RelayState {
    std::uint16_t active12 = 1;
    std::uint16_t active34 = 0;
    std::uint16_t time1 = 30; // tenths of a second
    std::uint16_t time2 = 30;
};

// The settings ResetReaderParams brings back to the reader's factory values.
struct ReaderParams {
    std::uint16_t mode = 0;
    std::array<ChannelState, 2> channels{};
    RelayState relays;
};

// What KLX45R.ini scripts at a reader's gates and radio.
struct ReaderScript {
    // Milliseconds between vehicles at this reader (0: none); empty: the bus's pace.
    std::optional<std::uint32_t> trafficIntervalMs;
    // The channels vehicles come to, in turn: bit 0 channel 1, bit 1 channel 2.
    std::uint8_t trafficChannels = 3;
    // Inputs (bits as in ReaderState::inputs) that keep the value of inputs;
    // the traffic makes no events of them.
    std::uint16_t frozenInputs = 0;
    // Per channel, the test tag's receptions in percent of the etalon's, one
    // entry per radio test in turn, the last repeating; empty: 90.
    std::array<std::vector<std::uint8_t>, 2> radioShares{};
};

struct ReaderState {
    std::uint16_t address = 1;
    TReaderVersion version{};
    std::array<std::uint8_t, 7> serial{};
    ReaderParams params;
    ReaderParams factory; // what ResetReaderParams restores
    NetworkConfigRecord network{};
    std::string name;
    std::string webPassword;        // empty: no password
    std::int64_t clockOffsetMs = 0; // reader clock minus local host clock
    // Words GetDateTime answers as they stand instead of the running clock
    // (time word, date word), for a reader whose clock answers nonsense.
    std::optional<std::array<std::uint32_t, 2>> fixedClockWords;
    // Inputs and tags held besides those of the traffic at the gates.
    std::uint16_t inputs = 0;
    std::array<std::uint16_t, 2> tags{};
    ReaderScript script;
    std::size_t pendingTransactions = 0; // read-only: transactions not yet asked for
};

struct CallRecord {
    std::string text;      // the trace line
    std::string operation; // the exported name
    // The record the call carried: the bytes sent by a Set operation, or the
    // bytes returned by a Get operation that answered 0; empty otherwise.
    std::vector<std::uint8_t> buffer;
    DeviceStatus status = dsOK;
};

} // namespace klx45r

namespace klx45r::test {

KLX45R_API void ResetToDefaults();
KLX45R_API std::vector<std::string> ResetFromIni(const std::string& text);
KLX45R_API std::vector<std::string> ResetFromIniFile(const std::string& path);
// The KLX45R.ini the library reads for a program in programFolder (ending in
// '/'); empty when there is none.
KLX45R_API std::string ConfigFileFor(const std::string& programFolder);

KLX45R_API void UseHostClock();
KLX45R_API void UseManualClock(std::int64_t msSinceEpoch);
KLX45R_API void AdvanceClock(std::int64_t ms);
KLX45R_API void UseClock(std::function<std::int64_t()> msSinceEpoch);
KLX45R_API std::int64_t Now();

KLX45R_API void SetTimeout(unsigned ms);
KLX45R_API void SetTrafficInterval(unsigned seconds);

// count 0 means always; address empty means every address.
KLX45R_API bool InjectFault(const std::string& operation, DeviceStatus status, unsigned count,
                            std::optional<std::uint16_t> address = std::nullopt);
KLX45R_API void ClearFaults();

KLX45R_API void SetRecording(bool on);
KLX45R_API std::vector<std::string> CallLog();
KLX45R_API std::vector<CallRecord> Calls();
KLX45R_API void ClearCallLog();

// A reader as the defaults describe it (address 1, 192.168.0.198).
KLX45R_API ReaderState DefaultReader();
KLX45R_API std::optional<ReaderState> FindReader(std::uint16_t address);
// False when the address is taken or 0; readers may share an IP.
KLX45R_API bool AddReader(const ReaderState& reader);
KLX45R_API bool UpdateReader(std::uint16_t address,
                             const std::function<void(ReaderState&)>& change);
KLX45R_API bool RemoveReader(std::uint16_t address);
KLX45R_API bool PushTransaction(std::uint16_t address, const TTransactionRec& transaction);

} // namespace klx45r::test
