/*
 * Lays a commissioning record out as one tall document and paints it slice by slice into a PDF,
 * with a footer below each slice. The order of steps matters: the footer's height fixes the body
 * size, the body size fixes the layout, and the signature block must be moved before the pages are
 * counted. SaveCommissioningReport() sends the result through a QSaveFile, so a report that fails
 * halfway does not replace an existing file.
 */
#include "CommissioningReport.h"

#include "RadioPlot.h"
#include "ReportDocument.h"
#include "ReportFonts.h"
#include "StrngUtils.h"
#include "TxtConst.h"

#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextFrame>

#include <cmath>

namespace report {

namespace {

constexpr int kResolution = 300; // dots per inch of the page's coordinates
const QMarginsF kMarginsMm(20, 15, 15, 15);
constexpr qreal kFooterPoints = 8;

// A point is 1/72 inch, so half a point is about 2.1 dots at 300 per inch.
qreal PointsToDots(qreal points) {
    return points * kResolution / 72.0;
}

// Pages count from 0: with a height of 3000, 2999 is on page 0 and 3000 on page 1.
int PageOf(qreal y, qreal pageHeight) {
    return static_cast<int>(std::floor(y / pageHeight));
}

// A signature block that a page break would cut moves whole to the next page.
void KeepSignaturesTogether(const ReportDocument& report) {
    QTextDocument& doc = *report.document;
    const qreal height = doc.pageSize().height();
    const QRectF box = doc.documentLayout()->frameBoundingRect(report.signatures);
    // Less one dot, so a block that ends exactly on the page edge does not count as cut.
    if (PageOf(box.top(), height) == PageOf(box.bottom() - 1, height))
        return;
    QTextFrameFormat format = report.signatures->frameFormat();
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    report.signatures->setFrameFormat(format);
}

QString FooterLeft(const fleet::Commissioning& c) {
    QStringList parts{fleet::SerialReadOutText(c.serial)};
    for (const QString& label : {c.site, c.gate})
        if (!label.isEmpty())
            parts << label;
    return parts.join(QStringLiteral(" \u00b7 "));
}

void DrawFooter(QPainter& painter, const QRectF& area, const QString& left, int page, int pages) {
    const QString right =
        FormatText(ResText(SRptPage), {QString::number(page), QString::number(pages)});
    // Measured for the painter's device, so widths are in the dots of the page and not of the
    // screen.
    const QFontMetricsF fm(painter.font(), painter.device());
    // One line height is added as a gap; the left text is shortened to what remains, so the page
    // number is never overwritten.
    const qreal rightWidth = fm.horizontalAdvance(right) + fm.height();
    painter.setPen(QPen(QColor(0x80, 0x80, 0x80), PointsToDots(0.5)));
    painter.drawLine(area.topLeft(), area.topRight());
    painter.setPen(Qt::black);
    painter.drawText(QRectF(area.left(), area.top(), area.width() - rightWidth, area.height()),
                     Qt::AlignLeft | Qt::AlignBottom,
                     fm.elidedText(left, Qt::ElideRight, area.width() - rightWidth));
    painter.drawText(area, Qt::AlignRight | Qt::AlignBottom, right);
}

} // namespace

QPageSize PageSizeFor(QLocale::MeasurementSystem system) {
    // Only US measures take Letter: British ones are imperial, their paper A4.
    return QPageSize(system == QLocale::ImperialUSSystem ? QPageSize::Letter : QPageSize::A4);
}

QPageSize DefaultPageSize() {
    return PageSizeFor(QLocale::system().measurementSystem());
}

fleet::Outcome DrawCommissioningReport(const fleet::Commissioning& c, QIODevice* out,
                                       const QPageSize& pageSize) {
    QString missing;
    const std::optional<QString> family = ReportFontFamily(&missing);
    // Given up before the writer exists, so nothing has gone to the device yet.
    if (!family)
        return fleet::Outcome::Failed(FormatText(ResText(SRptFontMissing), {missing}));

    QPdfWriter writer(out);
    writer.setResolution(kResolution);
    writer.setPageLayout(
        QPageLayout(pageSize, QPageLayout::Portrait, kMarginsMm, QPageLayout::Millimeter));
    writer.setTitle(ResText(SRptTitle) + QStringLiteral(" ") + fleet::SerialReadOutText(c.serial));
    writer.setCreator(QStringLiteral("klx45r-setup"));

    const QRect paint = writer.pageLayout().paintRectPixels(kResolution);
    const QFont footerFont = ReportFont(*family, 7);
    // One text line plus 8 points: half of them lie above the rule, the other half between rule
    // and text.
    const qreal footerHeight =
        QFontMetricsF(footerFont, &writer).height() + PointsToDots(kFooterPoints);
    const QSizeF body(paint.width(), paint.height() - footerHeight);

    const ReportDocument report = BuildReportDocument(c, &writer, body, *family);
    // May add a page, so it has to run before pageCount().
    KeepSignaturesTogether(report);
    QTextDocument& doc = *report.document;
    const int pages = doc.pageCount();
    const QString footerLeft = FooterLeft(c);

    // Declared after the writer and the document, so it is destroyed before them on an early
    // return.
    QPainter painter;
    if (!painter.begin(&writer))
        return fleet::Outcome::Failed(out->errorString());
    for (int page = 0; page < pages; ++page) {
        // The writer already stands on its first page; a new one is needed only from the second
        // on.
        if (page > 0 && !writer.newPage())
            return fleet::Outcome::Failed(out->errorString());
        painter.save();
        // Moves the slice for this page up to the top: page 1 starts one body height down in the
        // document. The restore below undoes this, so the footer is placed in page coordinates.
        painter.translate(0, -page * body.height());
        doc.drawContents(&painter, QRectF(QPointF(0, page * body.height()), body));
        painter.restore();
        painter.setFont(footerFont);
        DrawFooter(painter,
                   QRectF(0, body.height() + PointsToDots(kFooterPoints / 2), body.width(),
                          footerHeight - PointsToDots(kFooterPoints / 2)),
                   footerLeft, page + 1, pages);
    }
    if (!painter.end())
        return fleet::Outcome::Failed(out->errorString());
    return {};
}

fleet::Outcome SaveCommissioningReport(const fleet::Commissioning& c, const QString& path,
                                       const QPageSize& pageSize) {
    QSaveFile file(path);
    auto failed = [&](const QString& why) {
        return fleet::Outcome::Failed(
            FormatText(ResText(SRptNotWritten), {QDir::toNativeSeparators(path), why}));
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    const fleet::Outcome drawn = DrawCommissioningReport(c, &file, pageSize);
    if (!drawn.Ok()) {
        // Discards the partly written data, so the file at the path stays as it was.
        file.cancelWriting();
        return failed(drawn.error);
    }
    if (!file.commit())
        return failed(file.errorString());
    return {};
}

} // namespace report
