#include "SincClock.h"

TfrmSincClock* frmSincClock = nullptr;

TfrmSincClock::TfrmSincClock(QWidget* parent) : TForm(parent) {
    setObjectName(QStringLiteral("frmSincClock"));
    SetCaption(QStringLiteral("Date Time sinchronization"));
}
