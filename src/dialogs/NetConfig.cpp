/*
 * Shows, reads and writes the reader's network parameters and its RS-485 address. A read copies
 * the reader's record into NetworkConfig, fills the edits from it and then asks for the network
 * name. A write checks the edits, puts the six addresses into that same record, sends it and sends
 * the name last. recordRead_ says that the record came from the reader in the current showing,
 * ErrorReadParams that the last read did not finish. When the read on opening does not finish, the
 * edits take the addresses in the settings, and heldTexts_ keeps those an edit cannot show as
 * stored.
 */
#include "NetConfig.h"

#include "FleetRecorder.h"
#include "LcUnitXE.h"
#include "Main.h"
#include "RUtils.h"
#include "Settings.h"
#include "StrngUtils.h"
#include "ToolWindow.h"
#include "TxtConst.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cstring>

NetworkConfigRecord NetworkConfig{};
TfrmNetConfig* frmNetConfig = nullptr;

namespace {

// Both address edits use these bounds, and btnWriteRsAddressClick relies on the upper one when it
// narrows the new address to one byte.
constexpr int kRsAddressMin = 1, kRsAddressMax = 240;

// Four octets in text order, as the record holds an address.
void PutIp(std::uint8_t* field, const QString& text) {
    const std::uint32_t ip = TextToIpLsbFirst(text);
    for (int i = 0; i < 4; ++i)
        field[i] = static_cast<std::uint8_t>(ip >> (8 * i));
}

QString IpAt(const std::uint8_t* field) {
    // Here the first octet is the highest byte, the reverse of the number in PutIp: the bytes 192,
    // 168, 0, 198 are read as 0xC0A800C6.
    return IpToText(ReadBigEndian32(field));
}

} // namespace

TfrmNetConfig::TfrmNetConfig(QWidget* parent) : TForm(parent) {
    setObjectName(QStringLiteral("frmNetConfig"));
    SetCaption(QStringLiteral("Network reader configuration"));

    GroupBox1 = new TGroupBox(QStringLiteral("IP parameters"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* ipGrid = new QGridLayout(GroupBox1);
    ipGrid->setColumnStretch(1, 1);
    // The sample texts are padded with blanks to three places a group, as the mask holds them.
    // FormShow replaces them with the reader's addresses or those in the settings.
    edtIP = CreateIpEdit(ipGrid, 0, "edtIP", "Reader IP address", "192.168.0  .198");
    edtSrv = CreateIpEdit(ipGrid, 1, "edtSrv", "Host IP address", "192.168.0  . 72");
    edtMask = CreateIpEdit(ipGrid, 2, "edtMask", "Subnet mask", "255.255.255.0  ");
    edtIntGateIp = CreateIpEdit(ipGrid, 3, "edtIntGateIp", "Gate IP address", "192.168.0  .1  ");
    edtPrimaryDns =
        CreateIpEdit(ipGrid, 4, "edtPrimaryDns", "Primary DNS server", "192.168.0  .1  ");
    edtSecondaryDns =
        CreateIpEdit(ipGrid, 5, "edtSecondaryDns", "Secondary DNS server", "192.168.0  .1  ");

    edtMAC = new TMaskEdit(GroupBox1);
    edtMAC->setObjectName(QStringLiteral("edtMAC"));
    edtMAC->SetEditMask(QStringLiteral("aa\\-aa\\-aa\\-aa\\-aa\\-aa;1;0"));
    // Six pairs and five hyphens make 6 * 2 + 5 = 17 characters.
    edtMAC->SetMaxLength(17);
    // The address is for display: a write sends the Mac field of NetworkConfig as it was read and
    // takes nothing from this edit.
    edtMAC->setEnabled(false);
    edtMAC->OnKeyPress = [this](QChar& key) { edtMACKeyPress(key); };
    ipGrid->addWidget(CreateInputLabel("lblMAC", QStringLiteral("Reader MAC address"), edtMAC), 6,
                      0);
    ipGrid->addWidget(edtMAC, 6, 1);

    edtReaderNetName = new TEdit(GroupBox1);
    edtReaderNetName->setObjectName(QStringLiteral("edtReaderNetName"));
    edtReaderNetName->SetMaxLength(kNameMaxLength);
    edtReaderNetName->SetText(QStringLiteral("KL-X45-R"));
    ipGrid->addWidget(CreateInputLabel("lblReaderNetName", QStringLiteral("Reader network name"),
                                       edtReaderNetName),
                      7, 0);
    ipGrid->addWidget(edtReaderNetName, 7, 1);

    btnRead = CreateButton("btnRead", QStringLiteral("Read"), GroupBox1);
    btnRead->OnClick = [this] { btnReadClick(); };
    btnWrite = CreateButton("btnWrite", QStringLiteral("Write"), GroupBox1);
    btnWrite->OnClick = [this] { btnWriteClick(); };
    auto* ipButtons = new QHBoxLayout;
    ipButtons->addStretch(1);
    ipButtons->addWidget(btnRead);
    ipButtons->addWidget(btnWrite);
    ipGrid->addLayout(ipButtons, 8, 0, 1, 2);

    GroupBox2 = new TGroupBox(QStringLiteral("RS-485 parameters"), this);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    auto* rsGrid = new QGridLayout(GroupBox2);
    rsGrid->setColumnStretch(2, 1);
    sedOldRsAddress = CreateAddressEdit(rsGrid, 0, "sedOldRsAddress", "Current address");
    sedNewRsAddress = CreateAddressEdit(rsGrid, 1, "sedNewRsAddress", "New address");
    btnWriteRsAddress = CreateButton("btnWriteRsAddress", QStringLiteral("Write"), GroupBox2);
    btnWriteRsAddress->OnClick = [this] { btnWriteRsAddressClick(); };
    rsGrid->addWidget(btnWriteRsAddress, 1, 3);

    btnClose = CreateCloseButton("btnClose", this);
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    closeRow->addWidget(btnClose);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    column->addWidget(GroupBox1);
    column->addWidget(GroupBox2);
    column->addLayout(closeRow);
    FixBorderToLayout(this, column);

    OnShow = [this] { FormShow(); };
}

TMaskEdit* TfrmNetConfig::CreateIpEdit(QGridLayout* grid, int row, const char* name,
                                       const char* caption, const char* text) {
    auto* edit = new TMaskEdit(grid->parentWidget());
    edit->setObjectName(QString::fromLatin1(name));
    // Four groups of three places and three dots make the 15 characters. The dots are part of the
    // text and unused places hold blanks, so code that shows or compares the text strips the
    // spaces first.
    edit->SetEditMask(QStringLiteral("!999\\.999\\.999\\.999;1; "));
    edit->SetMaxLength(15);
    edit->SetText(QString::fromLatin1(text));
    edit->setMinimumWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("000.000.000.000")) +
                          16);
    // textEdited reports the user's typing and not a text set by the program, so ShowAddress can
    // fill the edit without losing the text it holds for it.
    connect(edit, &QLineEdit::textEdited, this, [this, edit] { heldTexts_.remove(edit); });
    // Replaces the "edt" prefix: edtMask gets lblMask. IpEditsValid finds the label by the same
    // rule, so the two must change together.
    const QByteArray labelName = "lbl" + QByteArray(name).mid(3);
    grid->addWidget(CreateInputLabel(labelName.constData(), QString::fromLatin1(caption), edit),
                    row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

TSpinEdit* TfrmNetConfig::CreateAddressEdit(QGridLayout* grid, int row, const char* name,
                                            const char* caption) {
    auto* edit = new TSpinEdit(grid->parentWidget());
    edit->setObjectName(QString::fromLatin1(name));
    // The range is set before the value, because a spin box clamps a value to the range in force.
    edit->SetRange(kRsAddressMin, kRsAddressMax);
    edit->SetValue(1);
    edit->setMinimumWidth(70);
    const QByteArray labelName = "lbl" + QByteArray(name).mid(3);
    grid->addWidget(CreateInputLabel(labelName.constData(), QString::fromLatin1(caption), edit),
                    row, 0);
    grid->addWidget(edit, row, 1);
    return edit;
}

// ---------------------------------------------------------------- showing

void TfrmNetConfig::FormShow() {
    LcTranslateComponent(this);
    // Translated captions can have other widths, so the pending layout is applied before the
    // window is centred.
    layout()->activate();
    CenterOn(nullptr);
    ErrorReadParams = false;
    // A record left from an earlier showing must not be written back, so this showing has to read
    // its own first.
    recordRead_ = false;
    btnReadClick();
    // Also taken when the record was read but the name was not: the settings then replace the
    // addresses just shown.
    if (ErrorReadParams)
        ShowAddressSettings();
    sedNewRsAddress->SetValue(AppSettings.Rs485Addr);
    sedOldRsAddress->SetValue(AppSettings.Rs485Addr);
}

void TfrmNetConfig::ShowAddressSettings() {
    ShowAddress(edtIP, AppSettings.ReaderIp);
    ShowAddress(edtSrv, AppSettings.HostIp);
    ShowAddress(edtMask, AppSettings.NetMask);
    ShowAddress(edtIntGateIp, AppSettings.NetGate);
    ShowAddress(edtPrimaryDns, AppSettings.PriDnsIp);
    ShowAddress(edtSecondaryDns, AppSettings.SecDnsIp);
}

// The mask drops what is no digit and digits beyond three a group: the
// stored text is kept, never replaced by what the edit made of it.
void TfrmNetConfig::ShowAddress(TMaskEdit* edit, const QString& stored) {
    // Both sides are compared without spaces, because the mask pads short groups with blanks; only
    // a real loss of characters makes the edit hold the stored text.
    edit->SetText(StripSpaces(stored));
    if (StripSpaces(edit->Text()) == StripSpaces(stored))
        heldTexts_.remove(edit);
    else
        heldTexts_.insert(edit, stored);
}

QString TfrmNetConfig::AddressText(const TMaskEdit* edit) const {
    // The edit's own text is the default, used when no stored text is held for it.
    return heldTexts_.value(edit, edit->Text());
}

// ---------------------------------------------------------------- IP parameters

void TfrmNetConfig::btnReadClick() {
    // Set first, so that each early return leaves the read marked as unfinished; only the last
    // statement clears it.
    ErrorReadParams = true;
    std::uint8_t buffer[KLX_NAME_BUFFER] = {};
    if (frmMain->ShowStatus(GetNetworkConfig(ReaderAddr(), buffer)) != dsOK) {
        platform::Application()->MessageDlg(ResText(SErrorReadNetParams), mtError, mbOK);
        return;
    }
    // The reader's answer goes through a local buffer, so a failed call leaves the previous record
    // as it was.
    std::memcpy(&NetworkConfig, buffer, sizeof NetworkConfig);
    recordRead_ = true;
    // The edits are about to show the reader's own addresses, so no stored text may stand for them
    // any longer.
    heldTexts_.clear();
    edtIP->SetText(IpAt(NetworkConfig.ReaderIp));
    edtSrv->SetText(IpAt(NetworkConfig.HostIp));
    edtMask->SetText(IpAt(NetworkConfig.NetMask));
    edtIntGateIp->SetText(IpAt(NetworkConfig.GateIp));
    edtPrimaryDns->SetText(IpAt(NetworkConfig.PriDns));
    edtSecondaryDns->SetText(IpAt(NetworkConfig.SecDns));
    edtMAC->SetText(MacToText(NetworkConfig.Mac));

    // On failure the record and its edits stay updated, but ErrorReadParams stays true, so a later
    // write asks the user first.
    if (!Succeeded(frmMain->ShowStatus(GetWebName(ReaderAddr(), buffer)), SNotRead,
                   ResText(SNameNetName)))
        return;
    // The search is bounded by the buffer: without a terminating zero the whole buffer is taken,
    // and nothing past its end is read.
    const void* end = std::memchr(buffer, 0, sizeof buffer);
    const auto length = end != nullptr ? static_cast<const std::uint8_t*>(end) - buffer
                                       : static_cast<std::ptrdiff_t>(sizeof buffer);
    edtReaderNetName->SetText(
        QString::fromLatin1(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(length)));
    ErrorReadParams = false;
}

// The record carries the MAC address, which only a read gives; values the
// reader did not give are written only when the user agrees.
void TfrmNetConfig::btnWriteClick() {
    // Without a record from this showing there is no MAC address to send back, so the user is told
    // which button to press first.
    if (!recordRead_) {
        platform::Application()->MessageDlg(
            FormatText(ResText(SNetRecordUnread), {btnRead->Caption()}), mtError, mbOK);
        return;
    }
    if (ErrorReadParams && !ConfirmWriteUnread())
        return;
    // Both checks come before the record is touched or anything is sent. The name is checked only
    // once the addresses pass, so the user gets one message at a time.
    if (!IpEditsValid() || !NetNameValid())
        return;
    // Only the six addresses are replaced; the other fields go back to the reader as they were
    // read.
    PutIp(NetworkConfig.ReaderIp, edtIP->Text());
    PutIp(NetworkConfig.GateIp, edtIntGateIp->Text());
    PutIp(NetworkConfig.NetMask, edtMask->Text());
    PutIp(NetworkConfig.HostIp, edtSrv->Text());
    PutIp(NetworkConfig.PriDns, edtPrimaryDns->Text());
    PutIp(NetworkConfig.SecDns, edtSecondaryDns->Text());
    // The reader is written while the arguments are evaluated, so RecordWrite receives the outcome
    // of a call already made. If it failed, the name is not sent.
    if (!Succeeded(frmMain->ShowStatus(RecordWrite(
                       fleet::EventKind::NetworkChange,
                       SetNetworkConfig(ReaderAddr(), &NetworkConfig, sizeof NetworkConfig),
                       QStringLiteral("reader IP %1").arg(StripSpaces(edtIP->Text())))),
                   SNotWritten, ResText(SNameNetConfig), true))
        return;

    std::uint8_t name[KLX_NAME_BUFFER] = {};
    // At most 63 characters are copied into the zeroed buffer, so a zero always follows the last
    // one. The length sent counts it: "KL-X45-R" has 8 characters and goes out as 9 bytes.
    const QString text = edtReaderNetName->Text().left(kNameMaxLength);
    // NetNameValid has made sure that each character fits in one byte, so the mask loses nothing.
    // btnReadClick decodes the bytes as Latin-1, which gives the same characters back.
    for (qsizetype i = 0; i < text.size(); ++i)
        name[i] = static_cast<std::uint8_t>(text.at(i).unicode() & 0xFF);
    Succeeded(frmMain->ShowStatus(RecordWrite(
                  fleet::EventKind::NetworkChange,
                  SetWebName(ReaderAddr(), name, static_cast<std::uint16_t>(text.size() + 1)),
                  QStringLiteral("network name"))),
              SNotWritten, ResText(SNameNetName));
}

// An octet above 255 would spill into its neighbour: refuse it before
// anything is sent, naming the field.
bool TfrmNetConfig::IpEditsValid() {
    // Stops at the first field that fails and puts the focus there; the others are checked on the
    // next attempt.
    for (TMaskEdit* edit : {edtIP, edtSrv, edtMask, edtIntGateIp, edtPrimaryDns, edtSecondaryDns}) {
        if (IsValidIpText(edit->Text()))
            continue;
        // Each edit's label is named after it: edtIP, lblIP.
        const auto* label = findChild<TLabel*>(QStringLiteral("lbl") + edit->objectName().mid(3));
        platform::Application()->MessageDlg(
            InvalidIpMessage(StripSpaces(edit->Text())) + QLatin1Char('\n') +
                FormatText(ResText(SInvalidIpField), {label->Caption()}),
            mtError, mbOK);
        edit->setFocus();
        return false;
    }
    return true;
}

// The reader stores one byte per character.
bool TfrmNetConfig::NetNameValid() {
    if (FitsInBytes(edtReaderNetName->Text()))
        return true;
    platform::Application()->MessageDlg(ResText(SNetNameCharacters), mtError, mbOK);
    edtReaderNetName->setFocus();
    return false;
}

// ---------------------------------------------------------------- RS-485 address

void TfrmNetConfig::btnWriteRsAddressClick() {
    // Takes over a number that was typed but not yet committed, so that Value() gives what the
    // user sees.
    sedNewRsAddress->interpretText();
    const int newAddr = sedNewRsAddress->Value();
    // The command still goes to the present address, and the event text is built before the
    // settings change, so it shows both, as in "RS-485 address 1 -> 5".
    if (!Succeeded(frmMain->ShowStatus(RecordWrite(
                       fleet::EventKind::AddressChange,
                       SetReaderAddr(ReaderAddr(), static_cast<std::uint16_t>(newAddr)),
                       QStringLiteral("RS-485 address %1 -> %2").arg(ReaderAddr()).arg(newAddr))),
                   SNotWritten, ResText(SNameRsAddress)))
        return;
    // Reached only when the reader took the new address; after a failure the settings keep the old
    // one. The cast loses nothing, as the edit allows 240 at most.
    AppSettings.Rs485Addr = static_cast<std::uint8_t>(newAddr);
    sedOldRsAddress->SetValue(newAddr);
    frmMain->lblReaderRs485->SetCaption(QString::number(newAddr));
}

// ---------------------------------------------------------------- MAC edit

void TfrmNetConfig::edtMACKeyPress(QChar& key) {
    // Upper case comes before the filter, which knows only A to F: "b" becomes "B" and passes, "g"
    // becomes "G" and is dropped.
    if (key >= QLatin1Char('a') && key <= QLatin1Char('z'))
        key = key.toUpper();
    const bool passes = key == QLatin1Char('\b') ||
                        (key >= QLatin1Char('0') && key <= QLatin1Char('9')) ||
                        (key >= QLatin1Char('A') && key <= QLatin1Char('F'));
    // A null character stands for no key, so the edit gets nothing to insert.
    if (!passes)
        key = QChar();
}
