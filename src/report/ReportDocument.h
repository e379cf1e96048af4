// The report's text: header, identity, configuration, steps with their
// measured values and radio plots, and the signature lines, as one rich-text
// document that the pages are cut from.
#pragma once

#include "Commissioning.h"

#include <QTextDocument>

#include <memory>

class QPaintDevice;

namespace report {

class RadioPlot;

struct ReportDocument {
    std::unique_ptr<QTextDocument> document;
    std::unique_ptr<RadioPlot> plot;  // draws the radio figures; lives as long as the document
    QTextFrame* signatures = nullptr; // kept on one page
};

// "Radio test, channel 1": a step as the report and the wizard name it.
QString StepName(const fleet::CommissioningStep& s);

// Laid out for `device` in pages of `page` device units, in the font `family`.
// Every text that comes from the commissioning is shown as plain text.
ReportDocument BuildReportDocument(const fleet::Commissioning& c, QPaintDevice* device,
                                   const QSizeF& page, const QString& family);

} // namespace report
