// The poppler tools that read the report back.
#pragma once

#include <QString>
#include <QStringList>

namespace reporttest {

// Output of a poppler tool (pdffonts, pdfinfo) on `pdf`; empty with a test
// failure when it did not run.
QString Poppler(const QString& tool, const QString& pdf);
// The text of `pdf` as pdftotext -layout gives it: a table row on one line.
QString PdfText(const QString& pdf);

} // namespace reporttest
