// The commissioning's sensor steps: for each active channel the car sensor
// and the gate sensor, polled as the sensor test polls them. An input passes
// when it is seen ON and then off again.
#pragma once

#include "CommissionPage.h"
#include "Controls.h"

#include <QTimer>

#include <cstdint>
#include <vector>

class TCommissionSensorsPage : public TCommissionPage {
    Q_OBJECT

public:
    explicit TCommissionSensorsPage(TCommissionRun& run, QWidget* parent = nullptr);

protected:
    void BeginPage() override;
    void StepEnded(std::size_t step) override;

private:
    struct Input {
        int bit;          // in the input state word
        TLabel* state;    // "ON" / "off", live
        TLabel* progress; // what the step waits for, or its result
        QString seenOn;   // time the input was first seen ON
    };

    void CreateInputs();
    void Poll();
    void ShowInput(std::size_t i, bool on);
    void ShowProgress(std::size_t i);

    QWidget* inputsBox_;
    std::vector<Input> inputs_; // one per step, in step order
    QTimer poll_;
    unsigned visit_ = 0; // counts the visits and their ends
};
