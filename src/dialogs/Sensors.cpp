#include "Sensors.h"

#include "LcUnitXE.h"

TfrmSensors* frmSensors = nullptr;

TfrmSensors::TfrmSensors(QWidget* parent) : TForm(parent) {
    setObjectName(QStringLiteral("frmSensors"));
    SetCaption(QStringLiteral("Test sensors state"));
    OnShow = [this] { LcTranslateComponent(this); };
}
