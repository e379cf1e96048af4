// One run of the language engine on fuzzer bytes: the input is split into the
// contents of the header, a string resource and two property resources,
// wrapped into a valid image, loaded and used as the program would.
#pragma once

#include "LanguageFile.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace langfuzz {

// Separates the parts of an input: header "LCHEADE3", string resource
// kStringId, property resource of the window class, property resource of TForm.
// A part that is missing leaves its resource out; an empty one is present.
inline constexpr char kPartSeparator[] = "|LC|";
inline constexpr std::uint32_t kStringId = 65166;

std::vector<std::uint8_t> JoinParts(const std::vector<std::vector<std::uint8_t>>& parts);

// Writes the image for `data` into `dir` and drives the engine with it;
// answers how many translations of the window the engine reported done.
// Throws anything the engine throws except EConvertError and EListError,
// which a faulty path in a file raises by design.
int RunEngine(const std::uint8_t* data, std::size_t size, const QString& dir);

// A valid language file for the fuzz window, locales 1049 and 1031.
lc3::TLanguageFile SampleFile(std::int32_t options);
// Valid inputs to start from: the parts of SampleFile as the tools encode them.
std::vector<std::vector<std::uint8_t>> SeedInputs();

} // namespace langfuzz
