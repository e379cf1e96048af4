#include "FindReaders.h"

#include "LcUnitXE.h"

TfrmFindReaders* frmFindReaders = nullptr;

TfrmFindReaders::TfrmFindReaders(QWidget* parent) : TForm(parent) {
    setObjectName(QStringLiteral("frmFindReaders"));
    SetCaption(QStringLiteral("Find readers on current interface"));
    OnShow = [this] { LcTranslateComponent(this); };
}
