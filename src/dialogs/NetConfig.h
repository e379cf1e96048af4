// The reader's network parameters and RS-485 address. Its six IP edits are
// where the program keeps the addresses the user has seen or typed once the
// main window is shown.
#pragma once

#include "Controls.h"
#include "Forms.h"
#include "Klx45Dll.h"

#include <QHash>

// The record last read from the reader, sent back by "Write" once read in
// the window's current showing.
extern NetworkConfigRecord NetworkConfig;

class TfrmNetConfig : public TForm {
    Q_OBJECT

public:
    // The name travels as single bytes with a terminating zero in 64 bytes.
    static constexpr int kNameMaxLength = KLX_NAME_BUFFER - 1;

    explicit TfrmNetConfig(QWidget* parent = nullptr);

    // True from the start of a read until both of its calls have answered 0.
    bool ErrorReadParams = false;

    // Fills the six IP edits from the settings. An edit that cannot show its
    // setting as stored (no address, or more digits than it holds) stands for
    // the stored text until the user edits it or a read replaces it.
    void ShowAddressSettings();
    // The address an IP edit stands for: the stored text it could not show,
    // else its own text.
    QString AddressText(const TMaskEdit* edit) const;

    TGroupBox* GroupBox1;
    TMaskEdit* edtIP;
    TMaskEdit* edtSrv;
    TMaskEdit* edtMask;
    TMaskEdit* edtIntGateIp;
    TMaskEdit* edtPrimaryDns;
    TMaskEdit* edtSecondaryDns;
    TMaskEdit* edtMAC;
    TEdit* edtReaderNetName;
    TButton* btnRead;
    TButton* btnWrite;
    TGroupBox* GroupBox2;
    TSpinEdit* sedOldRsAddress;
    TSpinEdit* sedNewRsAddress;
    TButton* btnWriteRsAddress;
    TButton* btnClose;

private:
    TMaskEdit* CreateIpEdit(QGridLayout* grid, int row, const char* name, const char* caption,
                            const char* text);
    TSpinEdit* CreateAddressEdit(QGridLayout* grid, int row, const char* name, const char* caption);
    void ShowAddress(TMaskEdit* edit, const QString& stored);

    void FormShow();
    void btnReadClick();
    void btnWriteClick();
    bool IpEditsValid();
    bool NetNameValid();
    void btnWriteRsAddressClick();
    void edtMACKeyPress(QChar& key);

    QHash<const TMaskEdit*, QString> heldTexts_;
    // The record, with the reader's MAC address, was read in this showing.
    bool recordRead_ = false;
};

extern TfrmNetConfig* frmNetConfig;
