// The configuration of the reader's two radio transceivers, one 16-byte
// record per radio channel. A service window reached by Shift+F12 only; of
// what it shows only the RF channel and the channel-1 receive address can be
// changed. It always shows the texts of its form.
#pragma once

#include "Controls.h"
#include "Forms.h"
#include "Klx45Dll.h"

#include <cstdint>

class TfrmRadioSetup : public TForm {
    Q_OBJECT

public:
    // Put into byte 15 of every record the window writes.
    static constexpr std::uint8_t kMarker = 0x5A;

    explicit TfrmRadioSetup(QWidget* parent = nullptr);

    std::uint16_t ShowStatus(std::uint16_t stat);

    TRadioConfig rcfg1{};
    TRadioConfig rcfg2{};
    std::uint16_t res = 0; // status of the last read

private:
    // The controls of one channel's group; their names end in _1 or _2.
    struct TChannelControls {
        TGroupBox* grbNrfConfig;
        TRadioGroup* rgrRxTx;
        TSpinEdit* sedChNumber;
        TLabel* lblFrequency;
        TRadioGroup* rgrRFPower;
        TRadioGroup* rgrXOFrequency;
        TRadioGroup* rgrDataRate;
        TRadioGroup* rgrCommMode;
        TRadioGroup* rgrChannels;
        TCheckBox* cbxCRCEnable;
        TCheckBox* cbxCRC_16;
        TSpinEdit* sedAddrLength;
        TSpinEdit* sedAddrCh1;
        TSpinEdit* sedAddrCh2;
        TSpinEdit* sedDataWidth1;
        TSpinEdit* sedDataWidth2;
    };

    TChannelControls CreateChannelGroup(int ch);

    void FormShow();
    std::uint16_t ReadRadioConfig1();
    std::uint16_t ReadRadioConfig2();
    std::uint16_t ReadRadioConfig(std::uint16_t ch, TRadioConfig& rcfg, TChannelControls& c);
    void MarkRead(TChannelControls& c, int ch, bool read);
    void btnSendClick();
    std::uint16_t WriteRadioConfig1();
    std::uint16_t WriteRadioConfig2();
    std::uint16_t WriteRadioConfig(std::uint16_t ch, TRadioConfig& rcfg, const TChannelControls& c);
    void sedChNumber_1Change();
    void sedChNumber_2Change();

    TChannelControls ch1_;
    TChannelControls ch2_;
    TButton* btnSend;
    TButton* btnCancel;
    TStatusBar* sbrStatus;

    bool readOk_ = false; // both groups show what the last opening read
};

extern TfrmRadioSetup* frmRadioSetup;
