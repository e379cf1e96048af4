#pragma once

#include "Forms.h"

class TfrmRadioTest : public TForm {
    Q_OBJECT

public:
    explicit TfrmRadioTest(QWidget* parent = nullptr);
};

extern TfrmRadioTest* frmRadioTest;
