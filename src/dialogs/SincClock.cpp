#include "SincClock.h"

#include "LcUnitXE.h"

TfrmSincClock* frmSincClock = nullptr;

TfrmSincClock::TfrmSincClock(QWidget* parent) : TForm(parent) {
    setObjectName(QStringLiteral("frmSincClock"));
    SetCaption(QStringLiteral("Date Time sinchronization"));
    LcTranslateComponent(this);
    OnShow = [this] { LcTranslateComponent(this); };
}
