// A commissioning with every configuration value and every kind of step, and
// the poppler tools that read the PDF back.
#pragma once

#include "Commissioning.h"

#include <QString>
#include <QStringList>

namespace reporttest {

// Every field present; site, gate and installer with German and Cyrillic
// letters and markup characters. The car sensor of channel 1 passed, the
// gate sensor of channel 1 failed, channel 2's radio was skipped.
fleet::Commissioning FullCommissioning();

// Output of a poppler tool (pdffonts, pdfinfo) on `pdf`; empty with a test
// failure when it did not run.
QString Poppler(const QString& tool, const QString& pdf);
// The text of `pdf` as pdftotext -layout gives it: a table row on one line.
QString PdfText(const QString& pdf);

} // namespace reporttest
