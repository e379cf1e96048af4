// The radio test's cycles drawn live, as the report draws them: the etalon's
// and the test tag's receptions per cycle and the count a pass needs.
#pragma once

#include "Commissioning.h"

#include <QWidget>

#include <vector>

class TRadioPlotView : public QWidget {
    Q_OBJECT

public:
    explicit TRadioPlotView(QWidget* parent = nullptr);

    void SetCycles(const std::vector<fleet::RadioCycle>& cycles, int passPercent);
    const std::vector<fleet::RadioCycle>& Cycles() const { return cycles_; }

    QSize sizeHint() const override;
    // As wide as the legend under the plot, in the language it is shown in.
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<fleet::RadioCycle> cycles_;
    int passPercent_ = 0;
};
