// One run of the settings reader and writer on fuzzer bytes: the bytes are the
// settings file; it is loaded, saved back and loaded again.
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>

namespace settingsfuzz {

// Writes `data` as a settings file into `dir`, loads it, saves the record into
// the same file and loads it again. False when the save fails or the second
// load does not give the record of the first: whatever a file holds, the
// settings read from it can be stored again.
bool RunSettings(const std::uint8_t* data, std::size_t size, const QString& dir);

} // namespace settingsfuzz
