#include "RadioPlotView.h"

#include "RadioPlot.h"

#include <QPainter>

TRadioPlotView::TRadioPlotView(QWidget* parent) : QWidget(parent) {
    setMinimumSize(320, 140);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void TRadioPlotView::SetCycles(const std::vector<fleet::RadioCycle>& cycles, int passPercent) {
    cycles_ = cycles;
    passPercent_ = passPercent;
    update();
}

QSize TRadioPlotView::sizeHint() const {
    return {480, 200};
}

void TRadioPlotView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    report::DrawRadioCycles(&painter, QRectF(rect()).adjusted(4, 4, -4, -4), font(), cycles_,
                            passPercent_);
}
