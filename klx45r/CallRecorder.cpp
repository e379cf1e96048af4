#include "CallRecorder.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace klx45r {

void CallRecorder::Record(CallRecord record) {
    AppendToTraceFile(record.text);
    if (recording_) {
        calls_.push_back(std::move(record));
    }
}

void CallRecorder::AppendToTraceFile(const std::string& line) {
    // Read at every call, so the trace can be switched on while running.
    const char* path = std::getenv("KLX45R_TRACE");
    if (path == nullptr || *path == '\0') {
        return;
    }
    std::ofstream file(path, std::ios::app);
    file << line << '\n';
    file.flush();
    if (!file && failedTracePath_ != path) {
        failedTracePath_ = path;
        std::fprintf(stderr, "KLX45R: cannot write the trace file %s\n", path);
    }
}

} // namespace klx45r
