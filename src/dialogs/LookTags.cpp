/*
 * Polls the reader for the tag counts of channels 1 and 2 while the window is shown and writes
 * them into two labels. FormShow saves the application's idle handler and puts TagsIdle in its
 * place; FormHide puts the saved one back. The flag polling_ is true between the two, and the
 * pauses in TagsIdle watch it so that a round ends soon after the window hides.
 */
#include "LookTags.h"

#include "Klx45Dll.h"
#include "LcUnitXE.h"
#include "Polling.h"
#include "RUtils.h"
#include "Settings.h"
#include "ToolWindow.h"
#include "TxtConst.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

TfrmLookTags* frmLookTags = nullptr;

TfrmLookTags::TfrmLookTags(QWidget* parent) : TForm(parent) {
    setObjectName(QStringLiteral("frmLookTags"));
    SetCaption(QStringLiteral("Tags monitoring"));
    SetFixedClientSize(320, 140);
    SetDesignFont(QStringLiteral("Tahoma"), 8);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    grid->setColumnStretch(0, 1);
    const auto addRow = [&](int row, const QString& name, const QString& caption) {
        auto* heading = new TLabel(caption, this);
        heading->setObjectName(name + QStringLiteral("Caption"));
        auto* count = new TLabel(QStringLiteral("0"), this);
        count->setObjectName(name);
        QFont bold = count->font();
        bold.setBold(true);
        count->setFont(bold);
        count->setMinimumWidth(48);
        count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(heading, row, 0);
        grid->addWidget(count, row, 1);
        return count;
    };
    lblTagsInChannel1 =
        addRow(0, QStringLiteral("lblTagsInChannel1"), QStringLiteral("Tags in Channel 1"));
    lblTagsInChannel2 =
        addRow(1, QStringLiteral("lblTagsInChannel2"), QStringLiteral("Tags in Channel 2"));

    btnCancel = CreateCloseButton("btnCancel", this);

    // The first panel is wider than the window: it takes the whole line.
    sbrStatus = CreateStatusBar(this, {500, 50});

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 16, 16, 8);
    body->setSpacing(10);
    body->addLayout(grid);
    body->addStretch(1);
    body->addLayout(buttons);
    LayOutAboveStatusBar(this, body, sbrStatus);

    OnShow = [this] { FormShow(); };
    OnHide = [this] { FormHide(); };
}

void TfrmLookTags::FormShow() {
    // A second show without a hide would save TagsIdle itself as StoredHandler, and it would then
    // call itself without end.
    if (polling_)
        return;
    CenterOn(parentWidget());
    LcTranslateComponent(this);
    sbrStatus->Panel(0)->SetText(ResText(STestInProgress));
    StoredHandler = platform::Application()->OnIdle();
    polling_ = true;
    platform::Application()->SetOnIdle(
        [this](QObject* sender, bool& done) { TagsIdle(sender, done); });
    btnCancel->setFocus();
}

void TfrmLookTags::TagsIdle(QObject*, bool& done) {
    ShowCount(1, lblTagsInChannel1);
    // ShowCount and the pause both process messages, so the window can close inside either;
    // polling_ is then false and the round stops here. Otherwise the wait is 10 pauses of 10 ms.
    if (!PauseWithMessages(10, 10, polling_))
        return WakeAfterClose(done);
    ShowCount(2, lblTagsInChannel2);
    if (!PauseWithMessages(10, 10, polling_))
        return WakeAfterClose(done);
    // The handler that was replaced still gets its turn once in each full round.
    if (StoredHandler)
        StoredHandler(this, done);
    // Overrides whatever the stored handler answered, so that idle calls go on and the counts stay
    // current.
    done = false;
}

// A count the reader did not give shows as unknown, never as a number; the
// next idle call tries again.
void TfrmLookTags::ShowCount(std::uint16_t channel, TLabel* label) {
    std::uint16_t count = 0;
    const bool read = ShowStatus(GetNumTags(AppSettings.Rs485Addr, channel, &count)) == dsOK;
    label->SetCaption(read ? QString::number(count) : ResText(SValueUnknown));
}

std::uint16_t TfrmLookTags::ShowStatus(std::uint16_t stat) {
    sbrStatus->Panel(0)->SetText(StatusText(stat));
    platform::Application()->ProcessMessages();
    return stat;
}

void TfrmLookTags::FormHide() {
    // Nothing was installed, so there is no handler to put back.
    if (!polling_)
        return;
    polling_ = false;
    platform::Application()->SetOnIdle(StoredHandler);
}
