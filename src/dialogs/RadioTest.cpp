#include "RadioTest.h"

TfrmRadioTest* frmRadioTest = nullptr;

TfrmRadioTest::TfrmRadioTest(QWidget* parent) : TForm(parent) {
    setObjectName(QStringLiteral("frmRadioTest"));
    SetCaption(QStringLiteral("Reader radiotest"));
}
