// The commissioning's radio steps: for each active channel the radio test
// with the etalon and the test tag, run in cycles of a few seconds while the
// installer moves the antenna; each cycle is drawn as it ends. A channel
// passes when its last cycle's test count reaches the pass share of its
// etalon count.
#pragma once

#include "CommissionPage.h"
#include "Controls.h"
#include "ResString.h"

#include <QTimer>

#include <cstdint>

class TRadioPlotView;

class TCommissionRadioPage : public TCommissionPage {
    Q_OBJECT

public:
    explicit TCommissionRadioPage(TCommissionRun& run, QWidget* parent = nullptr);
    ~TCommissionRadioPage() override;

    // The length of a cycle; tests take shorter ones.
    void SetCycleMs(int ms) { cycle_.setInterval(ms); }

protected:
    void BeginPage() override;
    void StepEnded(std::size_t step) override;

private:
    void btnStartCyclesClick();
    void StartCycle();
    void EndCycle();
    void btnFinishChannelClick();
    void FinishChannel();
    void StopRunningTest();
    void ShowChannel();
    struct Watch {
        unsigned visit;
        std::size_t step;
    };
    Watch Watching() const;
    bool StillWatching(const Watch& watch) const;
    int Channel() const;

    TLabel* lblEtalonTag;
    TEdit* edtEtalonTag;
    TLabel* lblTestTag;
    TEdit* edtTestTag;
    TLabel* lblChannel;
    TButton* btnStartCycles;
    TButton* btnFinishChannel;
    TRadioPlotView* plot_;
    TLabel* lblCycle;

    std::size_t current_ = 0;  // the step whose cycles run or come next
    bool running_ = false;     // a test runs in the reader
    bool finishAsked_ = false; // the channel ends with the cycle that runs
    std::uint32_t etalonTag_ = 0;
    std::uint32_t testTag_ = 0;
    QTimer cycle_;
    unsigned visit_ = 0; // counts the visits and their ends
};
