// Reads the reader's clock and sets it to the PC's time or a picked moment
// (the two words of ClockWords.h).
#pragma once

#include "Controls.h"
#include "Forms.h"

class TfrmSincClock : public TForm {
    Q_OBJECT

public:
    explicit TfrmSincClock(QWidget* parent = nullptr);

    TLabel* lblDate;
    TDateTimePicker* dtpDate;
    TLabel* lblTime;
    TDateTimePicker* dtpTime;
    TCheckBox* cbxUseCurrent;
    TButton* btnRead;
    TButton* btnSend;
    TButton* btnCancel;

protected:
private:
    void FormCreate();
    void FormShow();
    void FormHide();
    void btnReadClick();
    void btnSendClick();
    void ShowNow();
};

extern TfrmSincClock* frmSincClock;
