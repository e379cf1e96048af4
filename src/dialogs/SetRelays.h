// The reader's relays: the switching times of relays 1 and 2 and whether the
// pairs 1-2 and 3-4 are active. Statuses go to the main window's status bar.
#pragma once

#include "Controls.h"
#include "Forms.h"

#include <cstdint>

class TfrmRelays : public TForm {
    Q_OBJECT

public:
    // The up-downs' range and form value, in whole seconds.
    static constexpr int kTimeMin = 1, kTimeMax = 511, kTimeDefault = 3;

    explicit TfrmRelays(QWidget* parent = nullptr);

private:
    void CreateTimeField(QGridLayout* grid, int n, const QString& caption, TLabel*& label,
                         TEdit*& edit, TUpDown*& ud);

    void FormShow();
    void btnReadClick();
    void ShowTimesOutOfRange(std::uint16_t time1, std::uint16_t time2);
    void btnSendClick();
    void edtLock2TimeKeyPress(QChar& key);

    TLabel* lblNote;
    TLabel* lblLock1Time;
    TEdit* edtLock1Time;
    TUpDown* udLockTime1;
    TLabel* lblLock2Time;
    TEdit* edtLock2Time;
    TUpDown* udLockTime2;
    TCheckBox* cbxLockRelayActive;
    TCheckBox* cbxAuxRelayActive;
    TButton* btnRead;
    TButton* btnSend;
    TButton* btnCancel;
    TStatusBar* sbrStatus;

    bool readOk_ = false; // the controls show what the last read gave
};

extern TfrmRelays* frmRelays;
