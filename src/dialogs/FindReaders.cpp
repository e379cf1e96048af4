/*
 * The search is one loop on the window's own thread. btnStartFindClick walks the range, asks one
 * address per pass and has waiting messages processed around each call, so the window keeps
 * repainting. FormShow must have run first: it empties the list and notes once whether the
 * interface is started, and the click relies on that note. InProgress and the disabled controls
 * guard the loop, because a click or a close request can be delivered while messages are
 * processed.
 */
#include "FindReaders.h"

#include "LcUnitXE.h"
#include "RUtils.h"
#include "ReaderSearch.h"
#include "Sleep.h"
#include "StrngUtils.h"
#include "ToolWindow.h"
#include "TxtConst.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

TfrmFindReaders* frmFindReaders = nullptr;

namespace {

// Limits of both address boxes. The loop hands each address on as a 16-bit number, which these
// limits fit without loss.
constexpr int kAddrMin = 1, kAddrMax = 254;
constexpr int kStartDefault = 1, kEndDefault = 10;

} // namespace

TfrmFindReaders::TfrmFindReaders(QWidget* parent) : TForm(parent) {
    setObjectName(QStringLiteral("frmFindReaders"));
    SetCaption(QStringLiteral("Find readers on current interface"));

    memReaders = new TMemo(this);
    memReaders->setObjectName(QStringLiteral("memReaders"));
    memReaders->setReadOnly(true);
    // Readable line by line from the keyboard; Tab moves on.
    memReaders->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    memReaders->setTabChangesFocus(true);
    memReaders->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memReaders->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Set when the window first opens: one made at start-up and never opened
    // loads no monospace font.
    platform::WhenFirstShown(memReaders, [this] {
        QFont courier(QStringLiteral("Courier New"));
        courier.setStyleHint(QFont::TypeWriter);
        courier.setBold(true);
        memReaders->setFont(courier);
    });
    QPalette colours = memReaders->palette();
    colours.setColor(QPalette::Base, Qt::gray);
    colours.setColor(QPalette::Text, Qt::yellow);
    memReaders->setPalette(colours);
    memReaders->setMinimumSize(300, 180);
    lblReadersFound =
        CreateInputLabel("lblReadersFound", QStringLiteral("Readers found:"), memReaders);

    sedStartAddr = CreateAddressEdit("sedStartAddr", kStartDefault);
    lblStartAddr = CreateInputLabel("lblStartAddr", QStringLiteral("Start address"), sedStartAddr);
    sedEndAddr = CreateAddressEdit("sedEndAddr", kEndDefault);
    lblEndAddr = CreateInputLabel("lblEndAddr", QStringLiteral("End address"), sedEndAddr);

    btnStartFind = CreateButton("btnStartFind", QStringLiteral("Start find..."), this);
    btnStartFind->SetDefault(true);
    btnStartFind->OnClick = [this] { btnStartFindClick(); };
    btnClose = CreateCloseButton("btnClose", this);

    lblSearchState = new TLabel(QString(), this);
    lblSearchState->setObjectName(QStringLiteral("lblSearchState"));
    pgbFindProgress = new TProgressBar(this);
    pgbFindProgress->setObjectName(QStringLiteral("pgbFindProgress"));
    pgbFindProgress->setTextVisible(false);
    // Only a resting range for the bar before the first search; each start replaces it with the
    // addresses actually asked.
    pgbFindProgress->setRange(kAddrMin, kAddrMax);
    pgbFindProgress->SetPosition(kAddrMin);
    lblSearchState->setBuddy(pgbFindProgress);

    auto* range = new QGridLayout;
    range->addWidget(lblStartAddr, 0, 0);
    range->addWidget(sedStartAddr, 0, 1);
    range->addWidget(lblEndAddr, 1, 0);
    range->addWidget(sedEndAddr, 1, 1);
    auto* controls = new QVBoxLayout;
    controls->addLayout(range);
    controls->addSpacing(8);
    controls->addWidget(btnStartFind);
    controls->addStretch(1);
    controls->addWidget(btnClose);

    auto* list = new QVBoxLayout;
    list->addWidget(lblReadersFound);
    list->addWidget(memReaders, 1);
    auto* body = new QHBoxLayout;
    body->setSpacing(12);
    body->addLayout(list, 1);
    body->addLayout(controls);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 8);
    column->setSpacing(6);
    column->addLayout(body, 1);
    column->addWidget(lblSearchState);
    column->addWidget(pgbFindProgress);
    FixBorderToLayout(this, column);

    OnShow = [this] { FormShow(); };
    OnHide = [this] { FormHide(); };
    OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
}

// The range is set before the value, so the value is checked against the address limits and not
// against whatever the box allows by default.
TSpinEdit* TfrmFindReaders::CreateAddressEdit(const char* name, int value) {
    auto* edit = new TSpinEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetRange(kAddrMin, kAddrMax);
    edit->SetValue(value);
    edit->setMinimumWidth(70);
    return edit;
}

// ---------------------------------------------------------------- showing and hiding

// Each opening starts with an empty list and the range 1..10.
void TfrmFindReaders::FormShow() {
    memReaders->Lines()->Clear();
    lblSearchState->SetCaption(QString());
    sedStartAddr->SetValue(kStartDefault);
    sedEndAddr->SetValue(kEndDefault);
    InProgress = false;
    // The window is modal: the interface stays as it is while it is open.
    interfaceStarted_ = DllStarted() != 0;
    LcTranslateComponent(this);
    layout()->activate();
    CenterOn(nullptr);
}

// The minimum is the first address of the latest search, not necessarily 1, so it is read from the
// bar instead of taken from kAddrMin.
void TfrmFindReaders::FormHide() {
    pgbFindProgress->SetPosition(pgbFindProgress->minimum());
}

// A close request can arrive through ProcessMessages in the middle of the loop. Refusing it keeps
// the window and its controls in use until the loop has written its result.
void TfrmFindReaders::FormCloseQuery(bool& canClose) {
    canClose = !InProgress;
}

// ---------------------------------------------------------------- searching

void TfrmFindReaders::btnStartFindClick() {
    memReaders->Lines()->Clear();
    // Digits still being typed are turned into the value first, so that Value() below gives what
    // the box shows.
    sedStartAddr->interpretText();
    sedEndAddr->interpretText();
    const int first = sedStartAddr->Value();
    const int last = sedEndAddr->Value();
    // The upper bound never falls below the lower one. With start 20 and end 5 the bar gets
    // 20..20, the loop makes no pass, and the search ends at once as finished with 0 found.
    pgbFindProgress->setRange(first, std::max(first, last));
    pgbFindProgress->SetPosition(first);
    // Not started, every address would answer a time-out: no reader would
    // seem to be there.
    if (!interfaceStarted_) {
        lblSearchState->SetCaption(ResText(SSearchNotStarted));
        return;
    }
    // Both guards are up before the first ProcessMessages: the disabled button keeps a second
    // search from starting inside this one, and InProgress refuses closing.
    SetControlsEnabled(false);
    InProgress = true;
    int found = 0;
    int answeredError = 0;
    // Doubles as the stop signal: while it is empty the loop goes on, and a text put here ends the
    // loop and becomes the final state line.
    QString end;
    for (int addr = first; addr <= last && end.isEmpty(); ++addr) {
        pgbFindProgress->SetPosition(addr);
        // Shown before the call: on a slow bus the address in question is on screen.
        lblSearchState->SetCaption(FormatText(ResText(SAskingAddress), {QString::number(addr)}));
        platform::Application()->ProcessMessages();
        const reader::AddressAnswer answer = reader::AskAddress(static_cast<std::uint16_t>(addr));
        const QString status = PickWord(ResText(SStatusWords), answer.status);
        switch (answer.presence) {
        case reader::Presence::Found:
            AddReaderLine(FormatText(ResText(SReaderFound),
                                     {ZeroPad(addr, 2), QString::number(answer.firmware[0]),
                                      QString::number(answer.firmware[1])}));
            ++found;
            break;
        // Both kinds mean that something answered at this address, so it gets a line with its
        // status, but it is counted apart from the readers found.
        case reader::Presence::Damaged:
        case reader::Presence::Refused:
            AddReaderLine(FormatText(ResText(SReaderAnsweredError), {ZeroPad(addr, 2), status}));
            ++answeredError;
            break;
        // A failed interface concerns all further addresses too. If it fails at address 7 of
        // 1..10, the text names 7, the status and the number found so far, and 8 to 10 are not
        // asked.
        case reader::Presence::InterfaceFailed:
            end = FormatText(ResText(SSearchStopped),
                             {QString::number(addr), status, QString::number(found)});
            break;
        case reader::Presence::Absent:
            break;
        }
        // The pause follows every address, answered or not, so the default range of ten spends at
        // least 500 ms in pauses alone. Messages are processed afterwards to show a line just
        // added.
        platform::Sleep(kPauseMs);
        platform::Application()->ProcessMessages();
    }
    SetControlsEnabled(true);
    // Disabling the button took the keyboard focus from it; it gets the focus back only once it is
    // enabled again.
    btnStartFind->setFocus();
    pgbFindProgress->SetPosition(pgbFindProgress->minimum());
    // Empty here means that the range was walked to its end. An interface failure has already left
    // its own text, which must not be replaced by a "finished" one.
    if (end.isEmpty())
        end = answeredError == 0
                  ? FormatText(ResText(SSearchFinished), {QString::number(found)})
                  : FormatText(ResText(SSearchFinishedErrors),
                               {QString::number(found), QString::number(answeredError)});
    lblSearchState->SetCaption(end);
    InProgress = false;
}

void TfrmFindReaders::SetControlsEnabled(bool enabled) {
    const std::initializer_list<QWidget*> controls = {btnStartFind, btnClose, sedStartAddr,
                                                      sedEndAddr};
    for (QWidget* control : controls)
        control->setEnabled(enabled);
}

void TfrmFindReaders::AddReaderLine(const QString& line) {
    memReaders->Lines()->Add(line);
    // Scrolled after the line is added, since the maximum grows with it; the newest answer stays
    // in view during a long search.
    memReaders->verticalScrollBar()->setValue(memReaders->verticalScrollBar()->maximum());
}
