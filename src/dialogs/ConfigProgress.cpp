#include "ConfigProgress.h"

#include "LcUnitXE.h"
#include "StrngUtils.h"
#include "ToolWindow.h"
#include "TxtConst.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kMapWaitMs = 1000;
constexpr int kMapPollMs = 10;

} // namespace

TfrmConfigProgress::TfrmConfigProgress(QWidget* parent) : TForm(parent) {
    setObjectName(QStringLiteral("frmConfigProgress"));
    SetCaption(QStringLiteral("Reader configuration"));
    SetDesignFont(QStringLiteral("Tahoma"), 8);
    setWindowModality(Qt::ApplicationModal);

    lblStep = new TLabel(QString(), this);
    lblStep->setObjectName(QStringLiteral("lblStep"));
    lblStep->setMinimumWidth(380);
    pgbProgress = new TProgressBar(this);
    pgbProgress->setObjectName(QStringLiteral("pgbProgress"));
    btnStop = CreateButton("btnStop", QStringLiteral("Stop"), this);
    btnStop->SetCancel(true);
    btnStop->OnClick = [this] { btnStopClick(); };

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnStop);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(10);
    column->addWidget(lblStep);
    column->addWidget(pgbProgress);
    column->addLayout(buttons);
    FixBorderToLayout(this, column);

    OnShow = [this] { FormShow(); };
    OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
}

void TfrmConfigProgress::FormShow() {
    CenterOn(parentWidget());
    LcTranslateComponent(this);
    btnStop->setFocus();
}

void TfrmConfigProgress::Run(const std::function<void(const reader::ProgressFn&)>& work) {
    stopRequested_ = false;
    running_ = true;
    btnStop->setEnabled(true);
    lblStep->SetCaption(QString());
    pgbProgress->setRange(0, 1);
    pgbProgress->SetPosition(0);
    show();
    PaintOnScreen();
    work([this](const reader::Progress& p) { return Step(p); });
    running_ = false;
    hide();
}

// The window system maps a window a moment after it is shown; until then
// nothing drawn reaches the screen, and the first library call would run
// beside an empty frame. Wait for the mapping (briefly: a window system that
// never maps it must not hold the work up), then draw at once.
void TfrmConfigProgress::PaintOnScreen() {
    QElapsedTimer waited;
    waited.start();
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (IsOnScreen() || waited.elapsed() >= kMapWaitMs)
            loop.quit();
    });
    if (!IsOnScreen()) {
        poll.start(kMapPollMs);
        loop.exec();
    }
    repaint();
}

bool TfrmConfigProgress::IsOnScreen() const {
    return testAttribute(Qt::WA_Mapped);
}

// Closing the window while the work runs asks it to stop, as "Stop" does.
void TfrmConfigProgress::FormCloseQuery(bool& canClose) {
    if (running_)
        btnStopClick();
    canClose = !running_;
}

void TfrmConfigProgress::btnStopClick() {
    stopRequested_ = true;
    btnStop->setEnabled(false);
}

bool TfrmConfigProgress::Step(const reader::Progress& progress) {
    const platform::TResStringRec& pattern =
        progress.phase == reader::Phase::Write    ? SCfgWritingStep
        : progress.phase == reader::Phase::Verify ? SCfgVerifyingStep
                                                  : SCfgReadingStep;
    if (!progress.step.isEmpty()) {
        lblStep->SetCaption(FormatText(ResText(pattern), {progress.step}));
        pgbProgress->setAccessibleName(lblStep->Caption());
    }
    pgbProgress->setRange(0, progress.total);
    pgbProgress->SetPosition(progress.done);
    // Drawn now: the call that follows blocks until the reader answers.
    lblStep->repaint();
    pgbProgress->repaint();
    platform::Application()->ProcessMessages();
    return !stopRequested_;
}
