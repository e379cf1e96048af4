/*
 * Draws the receptions of a radio test as a line chart, either straight onto a painter or as an
 * inline object in a QTextDocument. Insert packs the cycles and the pass percentage into the
 * format of a single character; the document's layout then asks intrinsicSize for the box, and
 * drawObject unpacks the format and passes it to DrawRadioCycles. The data thus lives in the text
 * itself, and the object adds only the font. One RadioPlot registered for kObjectType serves any
 * number of figures.
 */
#include "RadioPlot.h"

#include "StrngUtils.h"
#include "TxtConst.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextCursor>
#include <QTextDocument>
#include <QVariant>

#include <algorithm>
#include <cmath>

namespace report {

namespace {

// Keys in the range Qt leaves to applications. Insert and drawObject must agree on the types
// behind them: a list of QPoint and an int.
enum Property { kCycles = QTextFormat::UserProperty + 1, kPassPercent };

const QColor kEtalonColor(0x1f, 0x5f, 0xa8);
const QColor kTestColor(0xd0, 0x6a, 0x10);
const QColor kPassColor(0x2e, 0x7d, 0x32);
const QColor kGridColor(0xd8, 0xd8, 0xd8);
// 60 cycles still get dots, 61 are drawn as lines alone.
constexpr int kMaxDottedCycles = 60;

// Undoes the packing of Insert: x is the etalon's count, y the test tag's. A format without the
// property gives no cycles.
std::vector<fleet::RadioCycle> CyclesOf(const QTextFormat& format) {
    std::vector<fleet::RadioCycle> cycles;
    for (const QVariant& v : format.property(kCycles).toList()) {
        const QPoint p = v.toPoint();
        cycles.push_back({p.x(), p.y()});
    }
    return cycles;
}

// A round step for about five grid lines up to `top`.
// Counted in qint64, so the largest counts a cycle can hold do not overflow.
qint64 GridStep(qint64 top) {
    // At least 1, so the logarithm is never negative and the step never falls below one reception.
    const double raw = std::max(1.0, static_cast<double>(top) / 5.0);
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    // A top of 230 gives raw 46 and magnitude 10, so 5 is the first factor that reaches it and the
    // step is 50.
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (raw <= m * magnitude)
            return std::max<qint64>(1, static_cast<qint64>(m * magnitude));
    // Reached only if rounding in log10 or pow leaves raw just above ten magnitudes.
    return static_cast<qint64>(10 * magnitude);
}

// The first point only moves the pen, so no line comes in from the origin. No points, or one
// alone, leave nothing to stroke.
QPainterPath Polyline(const std::vector<QPointF>& points) {
    QPainterPath path;
    for (std::size_t i = 0; i < points.size(); ++i)
        i == 0 ? path.moveTo(points[i]) : path.lineTo(points[i]);
    return path;
}

} // namespace

RadioPlot::RadioPlot(QFont font, QObject* parent) : QObject(parent), font_(std::move(font)) {}

void RadioPlot::Insert(QTextCursor& cursor, const std::vector<fleet::RadioCycle>& cycles,
                       int passPercent) {
    // QPoint carries the two counts of a cycle in one QVariant.
    QVariantList points;
    for (const fleet::RadioCycle& c : cycles)
        points.append(QPoint(c.etalon, c.test));
    QTextCharFormat format;
    format.setObjectType(kObjectType);
    format.setProperty(kCycles, points);
    format.setProperty(kPassPercent, passPercent);
    // The layout turns to the handler of the object type only for this character; other text with
    // the same format would be set as text.
    cursor.insertText(QString(QChar::ObjectReplacementCharacter), format);
}

QSizeF RadioPlot::intrinsicSize(QTextDocument* doc, int, const QTextFormat&) {
    // Taken from the document's page size, which must therefore be set before the figure is laid
    // out. A page 502 wide without margins gives a box of 500 by 180.
    const qreal width = doc->pageSize().width() - 2 * doc->documentMargin() - 2;
    return {width, width * 0.36};
}

void RadioPlot::drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int,
                           const QTextFormat& format) {
    DrawRadioCycles(painter, rect, font_, CyclesOf(format), format.property(kPassPercent).toInt());
}

void DrawRadioCycles(QPainter* painter, const QRectF& rect, const QFont& font,
                     const std::vector<fleet::RadioCycle>& cycles, int passPercent) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setFont(font);
    // Measured for the painter's device. The distances and pen widths below are multiples of the
    // line height, so the figure scales with the resolution.
    const QFontMetricsF fm(font, painter->device());
    const qreal line = fm.height();
    const qreal pen = line / 10;

    // Starts at 1, so no cycles or only zero counts still give an axis from 0 to 2. The pass
    // counts need no look here: up to 100 percent they stay at or below the etalon's.
    qint64 top = 1;
    for (const fleet::RadioCycle& c : cycles)
        top = std::max<qint64>({top, c.etalon, c.test});
    // A highest count of 37 gives step 10 and an axis up to 40; exactly 40 gives the same step and
    // an axis up to 50.
    const qint64 step = GridStep(top);
    // A grid line above the highest count, so no line runs along the frame.
    top = (top / step + 1) * step;

    QRectF area = rect;
    // Needs the final top, the number with the most digits: its width decides how much room the
    // labels left of the axis take.
    area.setLeft(rect.left() + fm.horizontalAdvance(QString::number(top)) + line);
    area.setTop(rect.top() + line * 0.5);
    area.setRight(rect.right() - line * 0.5);
    // Four line heights hold the cycle numbers, the axis title and the legend.
    area.setBottom(rect.bottom() - line * 4);

    const int count = static_cast<int>(cycles.size());
    // The first and last cycle lie on the area's edges. A single cycle goes to the middle, which
    // also avoids dividing by zero.
    auto x = [&](int i) {
        return count <= 1 ? area.center().x() : area.left() + area.width() * i / (count - 1);
    };
    // Painter coordinates grow downwards, so a count is taken off the bottom edge.
    auto y = [&](double v) { return area.bottom() - area.height() * v / static_cast<double>(top); };

    painter->setPen(QPen(kGridColor, pen));
    for (qint64 v = 0; v <= top; v += step) {
        painter->drawLine(QPointF(area.left(), y(v)), QPointF(area.right(), y(v)));
        painter->setPen(Qt::black);
        painter->drawText(
            QRectF(rect.left(), y(v) - line / 2, area.left() - rect.left() - line / 3, line),
            Qt::AlignRight | Qt::AlignVCenter, QString::number(v));
        painter->setPen(QPen(kGridColor, pen));
    }
    painter->setPen(QPen(Qt::black, pen));
    painter->drawLine(area.bottomLeft(), area.topLeft());
    painter->drawLine(area.bottomLeft(), area.bottomRight());
    // Every cycle's number while they fit, else about ten of them.
    const int labelEvery = std::max(1, count / 10);
    // Up to 19 cycles each one is numbered; 45 cycles give a step of 4 and the numbers 1, 5, 9 and
    // so on to 45.
    for (int i = 0; i < count; i += labelEvery)
        painter->drawText(QRectF(x(i) - line * 2, area.bottom() + line * 0.2, line * 4, line),
                          Qt::AlignHCenter | Qt::AlignTop, QString::number(i + 1));
    painter->drawText(QRectF(area.left(), area.bottom() + line * 1.1, area.width(), line),
                      Qt::AlignHCenter | Qt::AlignTop, ResText(SRptPlotCycle));

    std::vector<QPointF> etalon, test, pass;
    for (int i = 0; i < count; ++i) {
        const fleet::RadioCycle& c = cycles[static_cast<std::size_t>(i)];
        etalon.emplace_back(x(i), y(c.etalon));
        test.emplace_back(x(i), y(c.test));
        // Computed as double, so the pass count is not cut to a whole reception: 33 at 80 percent
        // is drawn at 26.4.
        pass.emplace_back(x(i), y(static_cast<double>(c.etalon) * passPercent / 100.0));
    }
    QPen passPen(kPassColor, pen * 1.5, Qt::DashLine);
    // Painted in this order, so the measured lines lie over the dashed one. The dots and the
    // legend pick entries 1 and 2 by index and must follow any reordering. The points are
    // references to the vectors above.
    const struct {
        const std::vector<QPointF>& points;
        QPen pen;
    } series[] = {{pass, passPen},
                  {etalon, QPen(kEtalonColor, pen * 2.5)},
                  {test, QPen(kTestColor, pen * 2.5)}};
    for (const auto& s : series) {
        painter->setPen(s.pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(Polyline(s.points));
    }
    // Dots only while they stand apart; hundreds of cycles make a line of them.
    for (const auto& s : {series[1], series[2]}) {
        if (count > kMaxDottedCycles)
            break;
        // For a single cycle the lines have no length, and the dots are what shows its counts.
        painter->setPen(Qt::NoPen);
        painter->setBrush(s.pen.color());
        for (const QPointF& p : s.points)
            painter->drawEllipse(p, pen * 4, pen * 4);
    }

    // The legend under the axis: a short line of each series and its name.
    const QString legend = ResText(SRptPlotLegend);
    qreal lx = area.left();
    const qreal ly = rect.bottom() - line * 0.6;
    // In the order of the words in SRptPlotLegend, which is not the order of painting.
    const QPen pens[] = {series[1].pen, series[2].pen, passPen};
    for (int i = 0; i < 3; ++i) {
        QString name = PickWord(legend, i);
        if (i == 2)
            name += QStringLiteral(" (%1 %)").arg(passPercent);
        painter->setPen(pens[i]);
        painter->drawLine(QPointF(lx, ly), QPointF(lx + line * 1.5, ly));
        painter->setPen(Qt::black);
        const qreal w = fm.horizontalAdvance(name);
        painter->drawText(QRectF(lx + line * 1.8, ly - line / 2, w + line, line),
                          Qt::AlignLeft | Qt::AlignVCenter, name);
        // The name starts 1.8 line heights in, so 1.7 remain between its end and the next sample.
        lx += line * 3.5 + w;
    }
    painter->restore();
}

} // namespace report
