// The record of calls: in memory while a test asks for it, and appended to
// the file that KLX45R_TRACE names, one line per call.
#pragma once

#include "Klx45Test.h"

#include <string>
#include <vector>

namespace klx45r {

class CallRecorder {
public:
    void SetRecording(bool on) { recording_ = on; }
    void Record(CallRecord record);
    const std::vector<CallRecord>& Calls() const { return calls_; }
    void Clear() { calls_.clear(); }

private:
    void AppendToTraceFile(const std::string& line);

    bool recording_ = false;
    std::vector<CallRecord> calls_;
    std::string failedTracePath_;
};

} // namespace klx45r
