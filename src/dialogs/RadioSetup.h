#pragma once

#include "Forms.h"

class TfrmRadioSetup : public TForm {
    Q_OBJECT

public:
    explicit TfrmRadioSetup(QWidget* parent = nullptr);
};

extern TfrmRadioSetup* frmRadioSetup;
