#include "FindReaders.h"

TfrmFindReaders* frmFindReaders = nullptr;

TfrmFindReaders::TfrmFindReaders(QWidget* parent) : TForm(parent) {
    setObjectName(QStringLiteral("frmFindReaders"));
    SetCaption(QStringLiteral("Find readers on current interface"));
}
