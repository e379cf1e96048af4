// The text source of a language file (.lcs), UTF-8:
//
//   # comment
//   [Header]
//   Options = 0
//   Locales = 1049 1031
//   [Strings]
//   65166.1049 = Найдена новая метка
//   [TfrmMain]
//   frmMain-Caption.1049 = Настройка считывателя KLX45R
//
// A key ends with "." and the locale id; a missing line means "not
// translated", "key =" with nothing after it an empty translation. Values are
// trimmed; escapes: \n \r \t \\ \s (a blank, for leading or trailing ones)
// and \uXXXX. docs/language-files.md tells the whole format.
#pragma once

#include "LanguageFile.h"

#include <QString>
#include <QStringList>

namespace lc3 {

// Parses `text`; every problem is reported as "source:line: message" and
// parsing carries on. True when there was none.
bool ParseLcs(const QString& text, const QString& source, TLanguageFile& file,
              QStringList& problems);

// The source text that parses back into `file`.
QString WriteLcs(const TLanguageFile& file);

QString EscapeValue(const QString& value);
// False on an unknown or incomplete escape.
bool UnescapeValue(const QString& text, QString& value);

} // namespace lc3
