// The report's font, loaded from its files into the application's font
// database, so the PDF embeds the same font whatever the system offers.
#pragma once

#include <QFont>
#include <QString>

#include <optional>

namespace report {

// The family of the loaded font, or nothing when its files could not be
// loaded; *missing then names the file. Needs a QGuiApplication.
std::optional<QString> ReportFontFamily(QString* missing);

// The family at `points`, without ligatures: "fi" drawn as one glyph would
// read back from the PDF as a character that a search for "fi" misses.
QFont ReportFont(const QString& family, qreal points);

} // namespace report
