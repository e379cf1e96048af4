#pragma once

#include "Forms.h"

class TfrmFindReaders : public TForm {
    Q_OBJECT

public:
    explicit TfrmFindReaders(QWidget* parent = nullptr);
};

extern TfrmFindReaders* frmFindReaders;
