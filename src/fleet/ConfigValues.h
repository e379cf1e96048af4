// Comparing stored configurations and matching them against "key=value"
// conditions, through the reader-configuration unit's own reading of values.
#pragma once

#include "Outcome.h"
#include "ReaderConfig.h"

#include <QString>

#include <vector>

namespace fleet {

// Every value that differs, or that one side holds and the other does not,
// in field order.
std::vector<reader::Difference> Differences(const reader::ReaderConfig& before,
                                            const reader::ReaderConfig& after);

// "channel1.tag_memory_s=5": a field of the file and a value as the file
// would hold it.
struct Condition {
    reader::Field field = reader::fMode;
    reader::Value value;
};
Result<Condition> ParseCondition(const QString& text);

} // namespace fleet
