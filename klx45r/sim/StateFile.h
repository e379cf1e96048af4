// The readers' state across restarts of the emulator. The file is written
// whole into a new temporary file beside its old self, synced and renamed
// over it, so a crash leaves either the old or the new file, never a part
// of one.
#pragma once

#include "Klx45Test.h"

#include <optional>
#include <string>
#include <vector>

namespace klx45r::sim {

std::string StateText(const std::vector<ReaderState>& readers);
// Empty, with the reason, when the text is not a state file.
std::optional<std::vector<ReaderState>> ParseState(const std::string& text, std::string& error);

// False, with the reason, when the file could not be put in place.
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error);

// Holds STATE.lock (the state file itself is replaced on every save) for
// as long as the process lives: the descriptor, or -1 with the reason when
// another emulator holds it.
int LockStateFile(const std::string& path, std::string& error);

enum class LoadResult { Loaded, Missing, Damaged };
LoadResult LoadStateFile(const std::string& path, std::vector<ReaderState>& readers,
                         std::string& error);

} // namespace klx45r::sim
