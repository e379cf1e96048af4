// Shows the reader's four sensor inputs live, polled from the application's
// idle event while the window is shown; the first failed read stops the test.
#pragma once

#include "Controls.h"
#include "Forms.h"

#include <cstdint>

class TfrmSensors : public TForm {
    Q_OBJECT

public:
    explicit TfrmSensors(QWidget* parent = nullptr);

    // True while the test runs: set on showing, cleared by the first failed read.
    bool TestOK = false;
    // The idle handler in force when the window was shown.
    platform::TIdleEvent StoredHandler;

protected:
private:
    TGroupBox* CreateChannel(const char* name, const QString& caption, TLabel*& car,
                             const char* carName, TLabel*& gate, const char* gateName);
    void FormShow();
    void SensorsIdle(QObject* sender, bool& done);
    std::uint16_t ShowStatus(std::uint16_t stat);
    void ShowInputs(std::uint16_t state);
    void FormHide();

    TGroupBox* grbCh1;
    TGroupBox* grbCh2;
    TLabel* lblCAR1;
    TLabel* lblDC1;
    TLabel* lblCAR2;
    TLabel* lblDC2;
    TButton* btnCancel;
    TStatusBar* sbrStatus;
    bool polling_ = false;
};

extern TfrmSensors* frmSensors;
