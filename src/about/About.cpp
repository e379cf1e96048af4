#include "About.h"

TfrmAbout* frmAbout = nullptr;

TfrmAbout::TfrmAbout(QWidget* parent) : TForm(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    SetCaption(QStringLiteral("About"));
}
