// Step 6, Clock: the reader's clock against the computer's, synchronised
// when the installer asks. The step passes when the two differ by at most
// kClockTolerance seconds: the reader counts whole seconds, and a read and
// the comparison after it take part of one more.
#pragma once

#include "CommissionPage.h"

class TCommissionClockPage : public TCommissionPage {
    Q_OBJECT

public:
    static constexpr int kClockTolerance = 2;

    explicit TCommissionClockPage(TCommissionRun& run, QWidget* parent = nullptr);

    TEdit* edtReaderClock;
    TEdit* edtComputerClock;
    TEdit* edtDifference;
    TButton* btnSynchronise;

protected:
    void BeginPage() override;

private:
    void CompareClocks(std::size_t step);
    void btnSynchroniseClick();

    bool synchronised_ = false;
};
