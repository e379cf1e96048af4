#include "RadioTest.h"

#include "LcUnitXE.h"

TfrmRadioTest* frmRadioTest = nullptr;

TfrmRadioTest::TfrmRadioTest(QWidget* parent) : TForm(parent) {
    setObjectName(QStringLiteral("frmRadioTest"));
    SetCaption(QStringLiteral("Reader radiotest"));
    OnShow = [this] { LcTranslateComponent(this); };
}
