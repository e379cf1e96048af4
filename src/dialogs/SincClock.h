#pragma once

#include "Forms.h"

class TfrmSincClock : public TForm {
    Q_OBJECT

public:
    explicit TfrmSincClock(QWidget* parent = nullptr);
};

extern TfrmSincClock* frmSincClock;
