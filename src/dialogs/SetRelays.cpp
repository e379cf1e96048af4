/*
 * Shows relay 1 and 2 times and the two activity flags as the reader gives them, and writes them
 * back on request. Showing the window runs a read, which fills the controls and leaves its outcome
 * in readOk_; sending looks at that flag first and asks before writing values no read supplied.
 * Times come in through the up-downs and go out from the text of the edits. A send is up to three
 * calls in a fixed order, relay 1 time, relay 2 time, activity, and it stops at the first that
 * fails without undoing the earlier ones.
 */
#include "SetRelays.h"

#include "FleetRecorder.h"
#include "Klx45Dll.h"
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

#include <cstdint>

TfrmRelays* frmRelays = nullptr;

namespace {

// The reader counts relay times in tenths of a second; the window in seconds.
constexpr int kTenths = 10;

// The edit's whole seconds in tenths; a text that is no whole number raises
// the conversion error. A typed value is sent as typed, out of range too,
// wrapping as 32-bit arithmetic does.
std::uint32_t TimeInTenths(const TEdit* edit) {
    // The product is formed in 64 bits so that a large typed number cannot overflow a signed int,
    // which would be undefined; only the cast to 32 bits wraps. An edit holding 3 gives 30.
    return static_cast<std::uint32_t>(std::int64_t{StrToInt(edit->Text())} * kTenths);
}

} // namespace

// ---------------------------------------------------------------- creation

TfrmRelays::TfrmRelays(QWidget* parent) : TForm(parent) {
    setObjectName(QStringLiteral("frmRelays"));
    SetCaption(QStringLiteral("Relays setup"));
    SetFixedClientSize(420, 250);
    SetDesignFont(QStringLiteral("Tahoma"), 8);

    lblNote = new TLabel(QStringLiteral("Relay 1 and 2 used while tag code send to controller. "
                                        "Relay 2 and 4 are ON if as minimum 1 tag present in "
                                        "stack."),
                         this);
    lblNote->setObjectName(QStringLiteral("lblNote"));
    lblNote->setWordWrap(true);

    auto* times = new QGridLayout;
    times->setHorizontalSpacing(10);
    times->setVerticalSpacing(8);
    // Column 2 holds nothing and takes the spare width, which keeps labels and edits together at
    // the left.
    times->setColumnStretch(2, 1);
    // The three members are passed by reference and assigned inside the call, so they are unset
    // before it.
    CreateTimeField(times, 1, QStringLiteral("Relay 1 time, sec"), lblLock1Time, edtLock1Time,
                    udLockTime1);
    CreateTimeField(times, 2, QStringLiteral("Relay 2 time, sec"), lblLock2Time, edtLock2Time,
                    udLockTime2);

    cbxLockRelayActive = new TCheckBox(QStringLiteral("Relay 1 and 2 active"), this);
    cbxLockRelayActive->setObjectName(QStringLiteral("cbxLockRelayActive"));
    cbxAuxRelayActive = new TCheckBox(QStringLiteral("Relay 3 and 4 active"), this);
    cbxAuxRelayActive->setObjectName(QStringLiteral("cbxAuxRelayActive"));

    btnRead = CreateButton("btnRead", QStringLiteral("Read"), this);
    btnRead->OnClick = [this] { btnReadClick(); };
    btnSend = CreateButton("btnSend", QStringLiteral("Set..."), this);
    btnSend->SetHint(QStringLiteral("Set parameters for lock and aux relay"));
    btnSend->SetDefault(true);
    btnSend->OnClick = [this] { btnSendClick(); };
    btnCancel = CreateCloseButton("btnCancel", this);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addWidget(btnRead);
    buttons->addStretch(1);
    buttons->addWidget(btnSend);
    buttons->addWidget(btnCancel);

    // One panel across the bar, inside its margins.
    sbrStatus = CreateStatusBar(this, {416});

    auto* column = new QVBoxLayout;
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    column->addWidget(lblNote);
    column->addSpacing(4);
    column->addLayout(times);
    column->addWidget(cbxLockRelayActive);
    column->addWidget(cbxAuxRelayActive);
    column->addStretch(1);
    column->addLayout(buttons);
    // The layouts above were made without a parent; adding them to the column, and the column to
    // the window's layout here, gives them their owner.
    LayOutAboveStatusBar(this, column, sbrStatus);

    OnShow = [this] { FormShow(); };
}

// Relay n's label, edit and up-down on row n - 1 of `grid`; the label names
// the edit for screen readers.
void TfrmRelays::CreateTimeField(QGridLayout* grid, int n, const QString& caption, TLabel*& label,
                                 TEdit*& edit, TUpDown*& ud) {
    const QString number = QString::number(n);
    label = new TLabel(caption, this);
    label->setObjectName(QStringLiteral("lblLock%1Time").arg(number));
    edit = new TEdit(this);
    edit->setObjectName(QStringLiteral("edtLock%1Time").arg(number));
    edit->setFixedWidth(52);
    edit->setAlignment(Qt::AlignRight);
    // Both edits share this one handler, whatever number its name carries.
    edit->OnKeyPress = [this](QChar& key) { edtLock2TimeKeyPress(key); };
    label->setBuddy(edit);
    ud = new TUpDown(this);
    ud->setObjectName(QStringLiteral("udLockTime%1").arg(number));
    // Range and associated edit are in place before the position, so the starting 3 is set on a
    // control that already knows its limits of 1 and 511.
    ud->SetRange(kTimeMin, kTimeMax);
    ud->SetAssociate(edit);
    ud->SetPosition(kTimeDefault);
    auto* field = new QHBoxLayout;
    field->setSpacing(1);
    field->addWidget(edit);
    field->addWidget(ud);
    // Relay numbers start at 1 and grid rows at 0, so relay 2 lands on row 1.
    grid->addWidget(label, n - 1, 0);
    grid->addLayout(field, n - 1, 1);
}

// ---------------------------------------------------------------- showing

void TfrmRelays::FormShow() {
    CenterOn(parentWidget());
    LcTranslateComponent(this);
    edtLock1Time->setFocus();
    btnReadClick();
}

// ---------------------------------------------------------------- handlers

void TfrmRelays::btnReadClick() {
    std::uint16_t active34 = 0, active12 = 0, time1 = 0, time2 = 0;
    // The pair 3-4 comes before the pair 1-2 in this call, the reverse of SetRelayActivity in
    // btnSendClick; both are 16-bit words, so swapping them would compile without a complaint.
    readOk_ = Succeeded(frmMain->ShowStatus(GetRelayParams(AppSettings.Rs485Addr, &active34,
                                                           &active12, &time1, &time2)),
                        SNotRead, ResText(SNameRelayConfig));
    if (!readOk_)
        return;
    cbxAuxRelayActive->SetChecked(active34 != 0);
    cbxLockRelayActive->SetChecked(active12 != 0);
    // Only the up-down is set here, while btnSendClick reads the edit; the association made in
    // CreateTimeField is what links the two. A word of 30 gives position 3.
    udLockTime1->SetPosition(time1 / kTenths);
    udLockTime2->SetPosition(time2 / kTenths);
    ShowTimesOutOfRange(time1, time2);
}

// The up-downs show the nearest time they can; the next "Set..." writes it,
// so a time of the reader they cannot show is told, not changed silently.
void TfrmRelays::ShowTimesOutOfRange(std::uint16_t time1, std::uint16_t time2) {
    QStringList relays;
    const std::uint16_t times[] = {time1, time2};
    for (int i = 0; i < 2; ++i) {
        // The check is made in whole seconds, the unit of the limits. A word of 5200 gives 520,
        // above 511, and is listed; 30 gives 3 and is passed over.
        const int seconds = times[i] / kTenths;
        if (seconds >= kTimeMin && seconds <= kTimeMax)
            continue;
        relays << FormatText(ResText(SRelayTimeRead),
                             {QString::number(i + 1), TenthsText(times[i])});
    }
    // The panel is set on each successful read, with an empty text when both times fit, so that a
    // notice from an earlier read does not linger.
    sbrStatus->Panel(0)->SetText(
        relays.isEmpty() ? QString()
                         : FormatText(ResText(SRelayTimesOutOfRange),
                                      {QString::number(kTimeMin), QString::number(kTimeMax),
                                       relays.join(QStringLiteral(", "))}));
}

void TfrmRelays::btnSendClick() {
    // The question is put before the first call, so a refusal leaves the reader untouched.
    if (!readOk_ && !ConfirmWriteUnread())
        return;
    const std::uint16_t addr = AppSettings.Rs485Addr;
    // Hands the status to RecordWrite before anyone tests it, so failed writes reach it as well as
    // successful ones. What it returns is what ShowStatus and then Succeeded get to see.
    const auto recorded = [](std::uint16_t stat, const QString& what) {
        return RecordWrite(fleet::EventKind::RelaysSet, stat, what);
    };
    // The final true marks that more calls were to follow, which adds to a failure message that
    // they were not sent.
    if (!Succeeded(frmMain->ShowStatus(recorded(
                       SetRelayParams(addr, 1, TimeInTenths(edtLock1Time)),
                       QStringLiteral("relay 1 time = %1").arg(TimeInTenths(edtLock1Time)))),
                   SNotWritten, NumberedName(SNameRelayTime, 1), true))
        return;
    if (!Succeeded(frmMain->ShowStatus(recorded(
                       SetRelayParams(addr, 2, TimeInTenths(edtLock2Time)),
                       QStringLiteral("relay 2 time = %1").arg(TimeInTenths(edtLock2Time)))),
                   SNotWritten, NumberedName(SNameRelayTime, 2), true))
        return;
    const std::uint8_t lock = FlagByte(cbxLockRelayActive->Checked());
    const std::uint8_t aux = FlagByte(cbxAuxRelayActive->Checked());
    // The last call leaves out that argument, as nothing follows it, and the result is dropped
    // because Succeeded has already told any failure.
    Succeeded(
        frmMain->ShowStatus(recorded(
            SetRelayActivity(addr, lock, aux),
            QStringLiteral("lock relay active = %1, aux relay active = %2").arg(lock).arg(aux))),
        SNotWritten, ResText(SNameRelayActivity));
}

// Typed characters only: control characters and the blank pass, of the
// others only digits.
void TfrmRelays::edtLock2TimeKeyPress(QChar& key) {
    if (key.unicode() <= 32 || (key >= QLatin1Char('0') && key <= QLatin1Char('9')))
        return;
    // The key is passed by reference, and a null character put in its place discards what was
    // typed. Backspace, code 8, has already returned above.
    key = QChar();
}
