/*
 * Keeps its own copy of the radio test's cycles and paints them with the report's drawing routine,
 * asking the layout for room for the legend.
 */
#include "RadioPlotView.h"

#include "RadioPlot.h"
#include "StrngUtils.h"
#include "TxtConst.h"

#include <QPainter>

#include <algorithm>

TRadioPlotView::TRadioPlotView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TRadioPlotView::SetCycles(const std::vector<fleet::RadioCycle>& cycles, int passPercent) {
    cycles_ = cycles;
    passPercent_ = passPercent;
    // The layout has to ask for the size hints again; update() then schedules a repaint from the
    // new copy.
    updateGeometry(); // the legend's language may have changed
    update();
}

QSize TRadioPlotView::sizeHint() const {
    return minimumSizeHint().expandedTo({480, 200});
}

// The legend's three names, each after a short line, as the drawing lays them out.
QSize TRadioPlotView::minimumSizeHint() const {
    const QFontMetrics fm(font());
    const QString legend = ResText(SRptPlotLegend);
    // The widths follow the current font: a four-digit number and two line heights first, then
    // four line heights beside each name.
    int width = fm.horizontalAdvance(QStringLiteral("0000")) + fm.height() * 2;
    for (int i = 0; i < 3; ++i)
        width += fm.horizontalAdvance(PickWord(legend, i)) + fm.height() * 4;
    width += fm.horizontalAdvance(QStringLiteral(" (100 %)"));
    return {std::max(320, width), 140};
}

void TRadioPlotView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    report::DrawRadioCycles(&painter, QRectF(rect()).adjusted(4, 4, -4, -4), font(), cycles_,
                            passPercent_);
}
