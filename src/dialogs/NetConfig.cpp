#include "NetConfig.h"

#include "LcUnitXE.h"

#include <QGridLayout>
#include <QVBoxLayout>

TfrmNetConfig* frmNetConfig = nullptr;

TfrmNetConfig::TfrmNetConfig(QWidget* parent) : TForm(parent) {
    setObjectName(QStringLiteral("frmNetConfig"));
    SetCaption(QStringLiteral("Network reader configuration"));
    auto* group = new TGroupBox(QStringLiteral("IP parameters"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    auto* grid = new QGridLayout(group);
    edtIP = CreateIpEdit(grid, 0, "edtIP", "Reader IP address", "192.168.0  .198");
    edtSrv = CreateIpEdit(grid, 1, "edtSrv", "Host IP address", "192.168.0  . 72");
    edtMask = CreateIpEdit(grid, 2, "edtMask", "Subnet mask", "255.255.255.0  ");
    edtIntGateIp = CreateIpEdit(grid, 3, "edtIntGateIp", "Gate IP address", "192.168.0  .1  ");
    edtPrimaryDns = CreateIpEdit(grid, 4, "edtPrimaryDns", "Primary DNS server", "192.168.0  .1  ");
    edtSecondaryDns =
        CreateIpEdit(grid, 5, "edtSecondaryDns", "Secondary DNS server", "192.168.0  .1  ");
    auto* column = new QVBoxLayout(this);
    column->addWidget(group);
    OnShow = [this] { LcTranslateComponent(this); };
}

TMaskEdit* TfrmNetConfig::CreateIpEdit(QGridLayout* grid, int row, const char* name,
                                       const char* caption, const char* text) {
    QWidget* parent = grid->parentWidget();
    auto* label = new TLabel(QString::fromLatin1(caption), parent);
    label->setObjectName(QStringLiteral("lbl") + QString::fromLatin1(name).mid(3));
    auto* edit = new TMaskEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetEditMask(QStringLiteral("!999\\.999\\.999\\.999;1; "));
    edit->setMaxLength(15);
    edit->SetText(QString::fromLatin1(text));
    grid->addWidget(label, row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}
