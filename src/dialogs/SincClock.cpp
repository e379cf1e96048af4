#include "SincClock.h"

#include "LcUnitXE.h"

TfrmSincClock* frmSincClock = nullptr;

TfrmSincClock::TfrmSincClock(QWidget* parent) : TForm(parent) {
    setObjectName(QStringLiteral("frmSincClock"));
    SetCaption(QStringLiteral("Date Time sinchronization"));
    // A faulty language file is reported; the window is made all the same.
    platform::Guard([this] { LcTranslateComponent(this); });
    OnShow = [this] { LcTranslateComponent(this); };
}
