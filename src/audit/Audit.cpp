#include "Audit.h"

#include "LcUnitXE.h"

TfrmAudit* frmAudit = nullptr;

TfrmAudit::TfrmAudit(QWidget* parent) : TForm(parent) {
    setObjectName(QStringLiteral("frmAudit"));
    SetCaption(QStringLiteral("On-line Audit"));
    OnShow = [this] { LcTranslateComponent(this); };
}
