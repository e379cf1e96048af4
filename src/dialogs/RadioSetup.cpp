#include "RadioSetup.h"

TfrmRadioSetup* frmRadioSetup = nullptr;

TfrmRadioSetup::TfrmRadioSetup(QWidget* parent) : TForm(parent) {
    setObjectName(QStringLiteral("frmRadioSetup"));
    SetCaption(QStringLiteral("Radio channels setup"));
}
