/*
 * Lets the user read the reader's clock into two pickers, or set that clock from the PC's time or
 * from the pickers. The constructor builds the controls and ends with FormCreate, and each showing
 * puts the current time back into the pickers and the stored choice into the check box, which
 * hiding saves to AppSettings again. Reading changes only the pickers; sending turns one moment
 * into a time word and a date word and passes the resulting status to RecordWrite before it is
 * shown.
 */
#include "SincClock.h"

#include "ClockWords.h"
#include "FleetRecorder.h"
#include "LcUnitXE.h"
#include "Main.h"
#include "Sleep.h"
#include "ToolWindow.h"
#include "TxtConst.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

TfrmSincClock* frmSincClock = nullptr;

TfrmSincClock::TfrmSincClock(QWidget* parent) : TForm(parent) {
    setObjectName(QStringLiteral("frmSincClock"));
    SetCaption(QStringLiteral("Date Time sinchronization"));

    dtpDate = new TDateTimePicker(TDateTimePicker::dtkDate, this);
    dtpDate->setObjectName(QStringLiteral("dtpDate"));
    dtpDate->setMinimumWidth(130);
    lblDate = CreateInputLabel("lblDate", QStringLiteral("Date"), dtpDate);
    dtpTime = new TDateTimePicker(TDateTimePicker::dtkTime, this);
    dtpTime->setObjectName(QStringLiteral("dtpTime"));
    dtpTime->setMinimumWidth(130);
    lblTime = CreateInputLabel("lblTime", QStringLiteral("Time"), dtpTime);
    cbxUseCurrent = new TCheckBox(QStringLiteral("Use current date-time"), this);
    cbxUseCurrent->setObjectName(QStringLiteral("cbxUseCurrent"));
    // Holds until the first showing, when FormShow replaces it with the stored setting.
    cbxUseCurrent->SetChecked(true);

    btnRead = CreateButton("btnRead", QStringLiteral("Read"), this);
    btnRead->SetHint(QStringLiteral("Read date and time from reader clock"));
    btnRead->OnClick = [this] { btnReadClick(); };
    btnSend = CreateButton("btnSend", QStringLiteral("Set..."), this);
    btnSend->SetHint(QStringLiteral("Set date and time in reader clock"));
    btnSend->OnClick = [this] { btnSendClick(); };
    btnCancel = CreateCloseButton("btnCancel", this);

    auto* fields = new QGridLayout;
    fields->setColumnStretch(2, 1);
    fields->addWidget(lblDate, 0, 0);
    fields->addWidget(dtpDate, 0, 1);
    fields->addWidget(lblTime, 1, 0);
    fields->addWidget(dtpTime, 1, 1);
    fields->addWidget(cbxUseCurrent, 2, 0, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnRead);
    buttons->addWidget(btnSend);
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);
    // Made with the window as parent, so it becomes the window's own layout, the one FormShow
    // reaches through layout().
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(12);
    column->addLayout(fields);
    column->addLayout(buttons);
    FixBorderToLayout(this, column);

    OnShow = [this] { FormShow(); };
    OnHide = [this] { FormHide(); };
    // Comes after all controls exist, since it fills the pickers and translates the window's
    // contents.
    FormCreate();
}

void TfrmSincClock::FormCreate() {
    ShowNow();
    // A faulty language file is reported; the window is made all the same.
    platform::Guard([this] { LcTranslateComponent(this); });
}

// ---------------------------------------------------------------- showing and hiding

void TfrmSincClock::FormShow() {
    ShowNow();
    LcTranslateComponent(this);
    cbxUseCurrent->SetChecked(AppSettings.DtCurrent);
    // Translated captions can change the size the window needs; activating the layout now applies
    // that size before CenterOn places the window.
    layout()->activate();
    CenterOn(parentWidget());
}

void TfrmSincClock::ShowNow() {
    // The clock is read once for both pickers. Two reads around midnight could pair the old date
    // with the new day's time.
    const QDateTime now = platform::Now();
    dtpDate->setDate(now.date());
    dtpTime->setTime(now.time());
}

// Only the check box outlives the window's hiding; a picked date and time is replaced by the
// current one at the next showing.
void TfrmSincClock::FormHide() {
    AppSettings.DtCurrent = cbxUseCurrent->Checked();
}

// ---------------------------------------------------------------- reading and setting

// A failure is shown in the main window's status bar, behind this window,
// and told in a message over it.
void TfrmSincClock::btnReadClick() {
    // Shared by the call's own status and by the two statuses chosen below for an unusable answer,
    // so all three failures are told alike.
    const auto read = [](std::uint16_t stat) {
        return Succeeded(frmMain->ShowStatus(stat), SNotRead, ResText(SNameDateTime));
    };
    std::uint32_t timeWord = 0, dateWord = 0;
    if (!read(GetDateTime(ReaderAddr(), &timeWord, &dateWord)))
        return;
    if (timeWord == 0 || dateWord == 0) {
        read(dsInvalidParam);
        return;
    }
    const QDateTime moment = MomentOfWords(timeWord, dateWord);
    // A moment the calendar or the pickers cannot hold is a bad answer, not a moment.
    if (!moment.isValid() || moment.date() < dtpDate->minimumDate() ||
        moment.date() > dtpDate->maximumDate()) {
        read(dsDataError);
        return;
    }
    // The check box stays as it is: while it is checked, a send takes the PC's time and not the
    // moment just read.
    dtpDate->setDate(moment.date());
    dtpTime->setTime(moment.time());
}

void TfrmSincClock::btnSendClick() {
    // The moment is fixed once, at the click, and supplies the time word, the date word and the
    // recorded text. Asking for the time separately could give 23:59:59 with the following day's
    // date.
    const QDateTime moment =
        cbxUseCurrent->Checked() ? platform::Now() : QDateTime(dtpDate->date(), dtpTime->time());
    Succeeded(frmMain->ShowStatus(
                  RecordWrite(fleet::EventKind::ClockSet,
                              SetDateTime(ReaderAddr(), TimeWord(moment.date(), moment.time()),
                                          DateWord(moment.date())),
                              moment.toString(Qt::ISODate))),
              SNotWritten, ResText(SNameDateTime));
}
