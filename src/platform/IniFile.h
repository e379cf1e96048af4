// Private-profile (INI) access, one key per call: each call opens the file,
// does its one read or write and closes it again. Section and key names match
// without regard to case; the first matching section, and in it the first
// matching key, is the one read and written. Lines before the first section
// belong to no section and are never matched. Lines starting with ";" are
// comments.
//
// Values read end at a carriage return or a NUL, if the line holds one, are
// trimmed of blanks and tabs, and one pair of matching quotes (" or ') around
// the value is removed. A value that would not read back as
// itself that way is written inside double quotes, so every single-line value
// survives a write and a read.
//
// A write changes or adds only its own key's line: a missing key goes after
// the last non-blank line of its section, a missing section goes to the end
// of the file. Every other byte of the file stays as it was (comments, foreign
// keys, blank lines, line ends, bytes that are not UTF-8). The new content
// replaces the file atomically, so a write that is cut short leaves the old
// file, never a half-written one.
#pragma once

#include <QString>

namespace platform {

// The value of key in section, or defaultValue when the file, the section or
// the key is missing or the file cannot be read.
QString GetPrivateProfileString(const QString& section, const QString& key,
                                const QString& defaultValue, const QString& fileName);

// Sets key in section to value, creating the file when it does not exist.
// False when the file exists but cannot be read, cannot be replaced, or when a
// name is empty or a name or the value cannot be held on one line (line
// breaks, NUL, "=" in a key, "]" in a section).
bool WritePrivateProfileString(const QString& section, const QString& key, const QString& value,
                               const QString& fileName);

} // namespace platform
