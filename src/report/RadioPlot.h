// The radio test's cycles as a vector figure inside the report's text: the
// etalon's and the test tag's receptions per cycle and the count a pass
// needs, drawn with QPainter paths so the PDF keeps them as lines.
#pragma once

#include "Commissioning.h"

#include <QFont>
#include <QObject>
#include <QTextFormat>
#include <QTextObjectInterface>

#include <vector>

class QPainter;
class QRectF;
class QTextCursor;

namespace report {

// Draws the cycles and the pass line into `rect`: the report's figure and
// the commissioning wizard's live plot are the same drawing.
void DrawRadioCycles(QPainter* painter, const QRectF& rect, const QFont& font,
                     const std::vector<fleet::RadioCycle>& cycles, int passPercent);

class RadioPlot : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    static constexpr int kObjectType = QTextFormat::UserObject + 1;

    explicit RadioPlot(QFont font, QObject* parent = nullptr);

    // Puts one figure at the cursor, as wide as the text.
    static void Insert(QTextCursor& cursor, const std::vector<fleet::RadioCycle>& cycles,
                       int passPercent);

    QSizeF intrinsicSize(QTextDocument* doc, int posInDocument, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* doc, int posInDocument,
                    const QTextFormat& format) override;

private:
    QFont font_;
};

} // namespace report
