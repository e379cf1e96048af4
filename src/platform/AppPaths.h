// Where the program's own files lie; every other unit asks here.
//
// A program that is not installed and lies in a folder the user may write to
// keeps its files beside itself under its own base name (portable use). An
// installed program, or one in a read-only folder, keeps the user's files in
// the XDG folders and finds its language file in the install's data folder.
#pragma once

#include <QString>

namespace platform {

// The program lies in a folder it may write to, outside an install tree.
bool PortableUse();

// The settings file used when no other is named: the one given on the
// command line, else beside the program (portable use), else
// $XDG_CONFIG_HOME/klx45r-setup/klx45r-setup.set.
QString SettingsFile();
// Names the settings file for the whole run (empty: back to the default).
void SetSettingsFile(const QString& path);

// Beside the program (portable use), else
// $XDG_STATE_HOME/klx45r-setup/klx45r-setup.log.
QString AuditLogFile();

// The fleet inventory's SQLite file: fleet.sqlite beside the program
// (portable use), else $XDG_DATA_HOME/klx45r-setup/fleet.sqlite. One name
// for both front ends, so the desktop program and klx45r share it.
QString FleetDatabaseFile();

// Beside the program when it is there, else the install's
// share/klx45r-setup/ copy when that is there, else the path beside the
// program (which then names no file).
QString LanguageFile();

} // namespace platform
