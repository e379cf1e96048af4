#pragma once

#include "Forms.h"

class TfrmAbout : public TForm {
    Q_OBJECT

public:
    explicit TfrmAbout(QWidget* parent = nullptr);
};

extern TfrmAbout* frmAbout;
