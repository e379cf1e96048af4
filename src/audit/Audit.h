#pragma once

#include "Forms.h"

class TfrmAudit : public TForm {
    Q_OBJECT

public:
    explicit TfrmAudit(QWidget* parent = nullptr);
};

extern TfrmAudit* frmAudit;
