#include "SetRelays.h"

#include "LcUnitXE.h"

TfrmRelays* frmRelays = nullptr;

TfrmRelays::TfrmRelays(QWidget* parent) : TForm(parent) {
    setObjectName(QStringLiteral("frmRelays"));
    SetCaption(QStringLiteral("Relays setup"));
    OnShow = [this] { LcTranslateComponent(this); };
}
