// Reads the reader's clock and sets it to the PC's time or a picked moment.
// Date and time travel as two 32-bit words:
//   time word: weekday (0 = Monday) << 24 | hour << 16 | minute << 8 | second
//   date word: year << 16 | month << 8 | day
#pragma once

#include "Controls.h"
#include "Forms.h"

#include <QDateTime>

#include <cstdint>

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

std::uint32_t DateWord(const QDate& date);
std::uint32_t TimeWord(const QDate& date, const QTime& time);

extern TfrmSincClock* frmSincClock;
