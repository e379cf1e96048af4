// The reader's network parameters. Its six IP edits are where the program
// keeps the addresses the user has seen or typed once the main window is shown.
#pragma once

#include "Controls.h"
#include "Forms.h"

class TfrmNetConfig : public TForm {
    Q_OBJECT

public:
    explicit TfrmNetConfig(QWidget* parent = nullptr);

    TMaskEdit* edtIP;
    TMaskEdit* edtSrv;
    TMaskEdit* edtMask;
    TMaskEdit* edtIntGateIp;
    TMaskEdit* edtPrimaryDns;
    TMaskEdit* edtSecondaryDns;

private:
    TMaskEdit* CreateIpEdit(QGridLayout* grid, int row, const char* name, const char* caption,
                            const char* text);
};

extern TfrmNetConfig* frmNetConfig;
