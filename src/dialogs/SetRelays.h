#pragma once

#include "Forms.h"

class TfrmRelays : public TForm {
    Q_OBJECT

public:
    explicit TfrmRelays(QWidget* parent = nullptr);
};

extern TfrmRelays* frmRelays;
