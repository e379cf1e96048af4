// The resolved path of the running executable; the settings, language and
// log files lie beside it under its base name.
#pragma once

#include <QString>

namespace platform {

QString ProgramFilePath();

// Tests place the program's files in a folder of their own (empty: the real path).
void SetProgramFilePath(const QString& path);

// path with its extension (the part after the last dot of the file name)
// replaced by ext, which includes its dot: ".set".
QString ChangeFileExt(const QString& path, const QString& ext);

} // namespace platform
