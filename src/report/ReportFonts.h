// The report's font, loaded from its files into the application's font
// database, so the PDF embeds the same font whatever the system offers.
#pragma once

#include <QString>

#include <optional>

namespace report {

// The family of the loaded font, or nothing when its files could not be
// loaded; *missing then names the file. Needs a QGuiApplication.
std::optional<QString> ReportFontFamily(QString* missing);

} // namespace report
