#pragma once

#include "Forms.h"

class TfrmLookTags : public TForm {
    Q_OBJECT

public:
    explicit TfrmLookTags(QWidget* parent = nullptr);
};

extern TfrmLookTags* frmLookTags;
