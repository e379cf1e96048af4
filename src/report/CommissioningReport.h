// The commissioning report as PDF: what the wizard saves and what
// `klx45r fleet report` draws from the inventory, from the same data.
//
// Its texts are resource strings: the caller has the language engine serve
// the commissioning's language (the desktop program already does; the command
// line loads the language file for it). Drawing needs a QGuiApplication; the
// offscreen platform will do.
#pragma once

#include "Commissioning.h"
#include "Outcome.h"

#include <QLocale>
#include <QPageSize>
#include <QString>

class QIODevice;

namespace report {

// US Letter where measures are US ones, A4 elsewhere.
QPageSize PageSizeFor(QLocale::MeasurementSystem system);
// For the system's locale.
QPageSize DefaultPageSize();

// Draws the whole report into `out`, which must be open for writing.
fleet::Outcome DrawCommissioningReport(const fleet::Commissioning& c, QIODevice* out,
                                       const QPageSize& pageSize = DefaultPageSize());
// Writes the report to `path` whole or not at all: a file that was there
// stays as it was when drawing or writing fails.
fleet::Outcome SaveCommissioningReport(const fleet::Commissioning& c, const QString& path,
                                       const QPageSize& pageSize = DefaultPageSize());

} // namespace report
