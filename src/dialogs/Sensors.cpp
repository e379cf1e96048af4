#include "Sensors.h"

TfrmSensors* frmSensors = nullptr;

TfrmSensors::TfrmSensors(QWidget* parent) : TForm(parent) {
    setObjectName(QStringLiteral("frmSensors"));
    SetCaption(QStringLiteral("Test sensors state"));
}
