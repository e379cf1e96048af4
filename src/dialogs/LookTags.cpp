#include "LookTags.h"

#include "LcUnitXE.h"

TfrmLookTags* frmLookTags = nullptr;

TfrmLookTags::TfrmLookTags(QWidget* parent) : TForm(parent) {
    setObjectName(QStringLiteral("frmLookTags"));
    SetCaption(QStringLiteral("Tags monitoring"));
    OnShow = [this] { LcTranslateComponent(this); };
}
