/*
 * Sends two tag codes and a channel number to the reader, and fetches one count for each code when
 * the user stops the run. Nothing is polled in between: the enabled states of the buttons are the
 * record of a run, and both the focus on showing and the permission to close are read from them.
 * Start and stop each put their result through ShowStatus, keep it in res and set the controls to
 * match with SetRunning. The tag texts come from AppSettings on showing and go back there on
 * hiding.
 */
#include "RadioTest.h"

#include "Klx45Dll.h"
#include "LcUnitXE.h"
#include "RUtils.h"
#include "Settings.h"
#include "ToolWindow.h"
#include "TxtConst.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

TfrmRadioTest* frmRadioTest = nullptr;

namespace {

constexpr int kTagTextLength = 12; // four hexadecimal pairs with blanks between

TLabel* NewLabel(const QString& name, const QString& caption, QWidget* parent) {
    auto* label = new TLabel(caption, parent);
    label->setObjectName(name);
    return label;
}

// The caption changes between "000", "---" and a 16-bit count of up to five digits, so a minimum
// width and right alignment keep the column steady.
TLabel* NewCount(const QString& name, QWidget* parent) {
    TLabel* count = NewLabel(name, QStringLiteral("000"), parent);
    QFont bold = count->font();
    bold.setBold(true);
    count->setFont(bold);
    count->setMinimumWidth(48);
    count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return count;
}

// Knows upper case only, so a letter has to be turned to upper case before it is tested here.
bool IsHexDigit(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// Runs before the edit takes the key in, so the text it sees does not yet hold the new character.
// It can change the key, refuse it by clearing it, or extend the text ahead of it.
void TagKeyPress(TEdit* edit, QChar& key) {
    // Control characters such as Backspace (8) pass untouched; the digit test below would refuse
    // them and the text could not be corrected.
    if (key.unicode() <= 31)
        return;
    if (key >= QLatin1Char('a') && key <= QLatin1Char('z'))
        key = key.toUpper();
    if (!IsHexDigit(key)) {
        // A blank typed by the user is refused here as well, since the step below sets the blanks
        // itself.
        key = QChar();
        return;
    }
    const qsizetype length = edit->Text().size();
    // A blank is due when the text ends in a full pair, at lengths 2, 5 and 8. With "00" there,
    // length is 2 and 3 % 3 is 0, so the text becomes "00 " and a typed 1 gives "00 1". At length
    // 3 the remainder is 1 and nothing is added. The cursor is moved behind the blank so that the
    // digit lands after it.
    if (length > 1 && (length + 1) % 3 == 0) {
        edit->SetText(edit->Text() + QLatin1Char(' '));
        edit->setCursorPosition(static_cast<int>(edit->Text().size()));
    }
}

} // namespace

// The parent must not be null: its font is read when the edit is first shown, to make the tag text
// one point larger. The width is that of 14 letters W, two more than the text can hold, and is
// measured only after the font is set because it depends on it.
TEdit* CreateTagEdit(const QString& name, QWidget* parent) {
    auto* edit = new TEdit(parent);
    edit->setObjectName(name);
    edit->SetMaxLength(kTagTextLength);
    // Sized when its window first opens: a window made at start-up and never
    // opened loads no monospace font.
    platform::WhenFirstShown(edit, [edit, parent] {
        QFont mono(QStringLiteral("Courier New"));
        mono.setStyleHint(QFont::TypeWriter);
        mono.setPointSize(parent->font().pointSize() + 1);
        edit->setFont(mono);
        edit->setFixedWidth(
            edit->fontMetrics().horizontalAdvance(QString(kTagTextLength + 2, 'W')));
    });
    edit->OnKeyPress = [edit](QChar& key) { TagKeyPress(edit, key); };
    return edit;
}

TfrmRadioTest::TfrmRadioTest(QWidget* parent) : TForm(parent) {
    setObjectName(QStringLiteral("frmRadioTest"));
    SetCaption(QStringLiteral("Reader radiotest"));
    SetFixedClientSize(470, 200);
    // No system menu and no close box: a running test is ended by "Stop test".
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    SetDesignFont(QStringLiteral("Tahoma"), 8);

    lblEtalonTag = NewLabel(QStringLiteral("lblEtalonTag"), QStringLiteral("Etalon tag"), this);
    edtEtalonTag = CreateTagEdit(QStringLiteral("edtEtalonTag"), this);
    lblEtalonTag->setBuddy(edtEtalonTag);
    lblTestTag = NewLabel(QStringLiteral("lblTestTag"), QStringLiteral("Test tag"), this);
    edtTestTag = CreateTagEdit(QStringLiteral("edtTestTag"), this);
    lblTestTag->setBuddy(edtTestTag);

    rgrChannelNumber = new TRadioGroup(QStringLiteral("Channel No."), this);
    rgrChannelNumber->setObjectName(QStringLiteral("rgrChannelNumber"));
    rgrChannelNumber->SetColumns(2);
    rgrChannelNumber->Items()->Add(QStringLiteral("Channel 1"));
    rgrChannelNumber->Items()->Add(QStringLiteral("Channel 2"));
    // One channel is selected from the outset, because the index plus one is what goes to the
    // reader.
    rgrChannelNumber->SetItemIndex(0);

    lblTestResults =
        NewLabel(QStringLiteral("lblTestResults"), QStringLiteral("Test results:"), this);
    lblEtalonCountCaption =
        NewLabel(QStringLiteral("lblEtalonCountCaption"), QStringLiteral("Etlon tag:"), this);
    lblEtalonCount = NewCount(QStringLiteral("lblEtalonCount"), this);
    lblTestCountCaption =
        NewLabel(QStringLiteral("lblTestCountCaption"), QStringLiteral("Test tag:"), this);
    lblTestCount = NewCount(QStringLiteral("lblTestCount"), this);

    btnStartTest = CreateButton("btnStartTest", QStringLiteral("Start test"), this);
    btnStartTest->OnClick = [this] { btnStartTestClick(); };
    btnStopTest = CreateButton("btnStopTest", QStringLiteral("Stop test"), this);
    btnStopTest->OnClick = [this] { btnStopTestClick(); };
    btnClose = CreateCloseButton("btnClose", this);

    // Panel 0 tells whether a test is running, panel 1 holds the text of the last status from the
    // reader.
    sbrStatus = CreateStatusBar(this, {200, 262});

    auto* tags = new QGridLayout;
    tags->setHorizontalSpacing(8);
    tags->addWidget(lblEtalonTag, 0, 0);
    tags->addWidget(edtEtalonTag, 0, 1);
    tags->addWidget(lblTestTag, 1, 0);
    tags->addWidget(edtTestTag, 1, 1);
    auto* input = new QVBoxLayout;
    input->setSpacing(8);
    input->addLayout(tags);
    input->addWidget(rgrChannelNumber);

    auto* counts = new QGridLayout;
    counts->setHorizontalSpacing(12);
    counts->setContentsMargins(12, 0, 0, 0);
    counts->addWidget(lblEtalonCountCaption, 0, 0);
    counts->addWidget(lblEtalonCount, 0, 1);
    counts->addWidget(lblTestCountCaption, 1, 0);
    counts->addWidget(lblTestCount, 1, 1);
    auto* results = new QVBoxLayout;
    results->setSpacing(8);
    results->addWidget(lblTestResults);
    results->addLayout(counts);
    results->addStretch(1);

    auto* top = new QHBoxLayout;
    top->setSpacing(24);
    top->addLayout(input, 1);
    top->addLayout(results);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnStartTest);
    buttons->addWidget(btnStopTest);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(12, 12, 12, 8);
    body->setSpacing(10);
    body->addLayout(top);
    body->addStretch(1);
    body->addLayout(buttons);
    LayOutAboveStatusBar(this, body, sbrStatus);

    OnShow = [this] { FormShow(); };
    OnHide = [this] { FormHide(); };
    // The window only lets a running test be ended through "Stop test", or
    // left after a stop the reader did not answer.
    OnCloseQuery = [this](bool& canClose) { canClose = btnClose->isEnabled(); };
}

// The window may be shown again after it was left with an unanswered stop. "Start test" is then
// still disabled, so the focus goes to "Stop test" instead of the first edit, which is disabled
// too.
void TfrmRadioTest::FormShow() {
    CenterOn(parentWidget());
    LcTranslateComponent(this);
    edtEtalonTag->SetText(AppSettings.EtalonTag);
    edtTestTag->SetText(AppSettings.TestTag);
    res = 0;
    (btnStartTest->isEnabled() ? static_cast<QWidget*>(edtEtalonTag) : btnStopTest)->setFocus();
}

void TfrmRadioTest::btnStartTestClick() {
    // Comes before the call because ShowStatus handles waiting messages: with "Start test" already
    // disabled, a second click cannot start another test from there.
    SetRunning(true);
    // The counts of an earlier run no longer apply. The dashes stay until a stop succeeds, even if
    // this start fails.
    lblEtalonCount->SetCaption(QStringLiteral("---"));
    lblTestCount->SetCaption(QStringLiteral("---"));
    // Four hexadecimal pairs are 32 bits, which is just what etag and ttag can hold.
    etag = HexToInt(edtEtalonTag->Text());
    ttag = HexToInt(edtTestTag->Text());
    // The reader counts channels from 1 and the group from 0: "Channel 2" has index 1 and is sent
    // as 2.
    const auto channel = static_cast<std::uint16_t>(rgrChannelNumber->ItemIndex() + 1);
    res = ShowStatus(StartRadioTest(AppSettings.Rs485Addr, channel, etag, ttag));
    if (res == dsOK) {
        sbrStatus->Panel(0)->SetText(ResText(STestInProgress));
        return;
    }
    SetRunning(false);
    platform::Application()->MessageDlg(ResText(SErrorStartRadioTest), mtError, mbOK);
}

void TfrmRadioTest::btnStopTestClick() {
    sbrStatus->Panel(0)->SetText(ResText(STestNotStart));
    // The group is disabled during a run, so this is still the channel the test was started on.
    // The call gets the address of a local copy, so the selection itself cannot be changed through
    // it.
    auto channel = static_cast<std::uint16_t>(rgrChannelNumber->ItemIndex() + 1);
    res = ShowStatus(StopRadioTest(AppSettings.Rs485Addr, &channel, &etagcnt, &ttagcnt));
    if (res != dsOK) {
        // The reader may still be testing: "Stop test" stays, and "Close"
        // lets the user leave a reader that no longer answers.
        sbrStatus->Panel(0)->SetText(ResText(STestInProgress));
        // SetRunning(true) disables "Close", so "Close" has to be enabled after it. That also
        // makes OnCloseQuery let the window go.
        SetRunning(true);
        btnClose->setEnabled(true);
        platform::Application()->MessageDlg(ResText(SErrorStopRadioTest), mtError, mbOK);
        return;
    }
    // The counts are shown only once the stop returned dsOK; after a failed stop the labels are
    // left as they were.
    lblEtalonCount->SetCaption(QString::number(etagcnt));
    lblTestCount->SetCaption(QString::number(ttagcnt));
    SetRunning(false);
}

// Running: only "Stop test" is enabled. Idle: everything but "Stop test".
void TfrmRadioTest::SetRunning(bool running) {
    for (QWidget* w : std::initializer_list<QWidget*>{btnStartTest, btnClose, rgrChannelNumber,
                                                      edtEtalonTag, edtTestTag})
        w->setEnabled(!running);
    // Has to precede the focus change below, since a disabled button cannot take the focus.
    btnStopTest->setEnabled(running);
    (running ? btnStopTest : btnStartTest)->setFocus();
}

// Hands the status back unchanged, so a reader call can be wrapped in it and its result tested in
// one expression. Handling messages here lets the panel repaint at once, but also lets clicks
// through, so callers must have their controls set beforehand.
std::uint16_t TfrmRadioTest::ShowStatus(std::uint16_t stat) {
    sbrStatus->Panel(1)->SetText(StatusText(stat));
    platform::Application()->ProcessMessages();
    return stat;
}

// The texts are kept exactly as typed, blanks included.
void TfrmRadioTest::FormHide() {
    // Runs however the window was hidden, and without a look at the test's result, so the codes
    // are there again at the next showing.
    AppSettings.TestTag = edtTestTag->Text();
    AppSettings.EtalonTag = edtEtalonTag->Text();
}
