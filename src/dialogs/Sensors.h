#pragma once

#include "Forms.h"

class TfrmSensors : public TForm {
    Q_OBJECT

public:
    explicit TfrmSensors(QWidget* parent = nullptr);
};

extern TfrmSensors* frmSensors;
