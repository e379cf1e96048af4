#include "SetRelays.h"

TfrmRelays* frmRelays = nullptr;

TfrmRelays::TfrmRelays(QWidget* parent) : TForm(parent) {
    setObjectName(QStringLiteral("frmRelays"));
    SetCaption(QStringLiteral("Relays setup"));
}
