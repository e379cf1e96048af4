#include "Audit.h"

#include "AppPaths.h"
#include "LcUnitXE.h"
#include "RUtils.h"
#include "Settings.h"
#include "Sleep.h"
#include "StrngUtils.h"
#include "TxtConst.h"

#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include <algorithm>

TfrmAudit* frmAudit = nullptr;

namespace {

constexpr unsigned kPollPause = 100;
constexpr int kPanelWidth = 200, kMinPanelWidth = 8;
constexpr int kColumnWidths[] = {65, 150, 110, 260};

} // namespace

TfrmAudit::TfrmAudit(QWidget* parent) : TForm(parent), rows_(new TAuditRows(this)) {
    setObjectName(QStringLiteral("frmAudit"));
    SetCaption(QStringLiteral("On-line Audit"));
    SetFixedClientSize(640, 420);
    SetDesignFont(QStringLiteral("Tahoma"), 8);

    lvAudit = new TListView(this);
    lvAudit->setObjectName(QStringLiteral("lvAudit"));
    lvAudit->SetRows(rows_);
    lvAudit->setShowGrid(true);
    lvAudit->horizontalHeader()->setSectionsClickable(false);
    lvAudit->AddColumn(QStringLiteral("Channel"), 65);
    lvAudit->AddColumn(QStringLiteral("Date, time"), 90)->SetAlignment(Qt::AlignHCenter);
    lvAudit->AddColumn(QStringLiteral("Tag"), 110)->SetAlignment(Qt::AlignHCenter);
    lvAudit->AddColumn(QStringLiteral("Event"), 260);

    cbxClearReaderTransactions = new TCheckBox(QStringLiteral("Clear in reader"), this);
    cbxClearReaderTransactions->setObjectName(QStringLiteral("cbxClearReaderTransactions"));
    btnClearAudit = new TButton(QStringLiteral("Clear"), this);
    btnClearAudit->setObjectName(QStringLiteral("btnClearAudit"));
    btnClearAudit->SetCancel(true);
    btnClearAudit->OnClick = [this] { btnClearAuditClick(); };
    btnAuditClose = new TButton(QStringLiteral("Close"), this);
    btnAuditClose->setObjectName(QStringLiteral("btnAuditClose"));
    btnAuditClose->SetDefault(true);
    btnAuditClose->SetModalResult(mrClose);

    sbrStatus = new TStatusBar(this);
    sbrStatus->setObjectName(QStringLiteral("sbrStatus"));
    for (int i = 0; i < 3; ++i)
        sbrStatus->AddPanel(kPanelWidth);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cbxClearReaderTransactions, 1);
    buttons->addWidget(btnClearAudit);
    buttons->addWidget(btnAuditClose);
    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(8, 8, 8, 0);
    inner->setSpacing(8);
    inner->addWidget(lvAudit, 1);
    inner->addLayout(buttons);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addLayout(inner, 1);
    column->addWidget(sbrStatus);
    setTabOrder(lvAudit, cbxClearReaderTransactions);
    setTabOrder(cbxClearReaderTransactions, btnClearAudit);
    setTabOrder(btnClearAudit, btnAuditClose);

    OnShow = [this] { FormShow(); };
    OnHide = [this] { FormHide(); };
    FormCreate();
}

// A window destroyed while polling leaves no handler of its own behind.
TfrmAudit::~TfrmAudit() {
    FormHide();
}

// The log is prepared once, as the settings loaded at start ask: created,
// emptied or kept for appending.
void TfrmAudit::FormCreate() {
    if (!AppSettings.AuditToFile)
        return;
    AuditFileName = platform::AuditLogFile();
    QFile file(AuditFileName);
    const QIODevice::OpenMode mode = AppSettings.AuditRewrite
                                         ? QIODevice::WriteOnly | QIODevice::Truncate
                                         : QIODevice::WriteOnly | QIODevice::Append;
    if (file.open(mode))
        file.close();
}

void TfrmAudit::FormShow() {
    // A window restored from the task bar is shown again without a hide in
    // between: it already polls.
    if (polling_)
        return;
    CenterOn(parentWidget());
    LcTranslateComponent(this);
    lvAudit->setAccessibleName(Caption());
    for (int i = 0; i < lvAudit->Columns()->Count(); ++i)
        static_cast<TListColumn*>(lvAudit->Columns()->Item(i))->SetWidth(kColumnWidths[i]);
    shownStatText_.clear(); // the language may have changed meanwhile
    StoredHandler = platform::Application()->OnIdle();
    polling_ = true;
    InstallIdle();
}

void TfrmAudit::InstallIdle() {
    platform::Application()->SetOnIdle([this](QObject*, bool& done) { AuditIdle(done); });
}

// One transaction per idle call; leaving done false asks for the next call.
void TfrmAudit::AuditIdle(bool& done) {
    const std::uint16_t stat = ShowStatus(AskTransaction(AppSettings.Rs485Addr, &transaction_));
    if (stat == dsOK && transaction_.EventCode != 0)
        AddTransaction(transaction_);
    platform::Pause(kPollPause, polling_);
    done = false;
}

void TfrmAudit::AddTransaction(const TTransactionRec& t) {
    const QString event = EventText(t.EventCode);
    rows_->AddTransaction(t, event);
    if (!AppSettings.AuditToFile)
        return;
    const QString line = AuditLogLine(t, event);
    // A line that could not be written is not lost without a word.
    const QString fileName = AuditFileName.isEmpty() ? platform::AuditLogFile() : AuditFileName;
    sbrStatus->Panel(0)->SetText(
        AppendLogLine(line) ? QString() : FormatText(ResText(SUnableToWrite), {fileName}));
}

// Only a log prepared at start is written to.
bool TfrmAudit::AppendLogLine(const QString& line) const {
    return !AuditFileName.isEmpty() && AppendAuditLogLine(AuditFileName, line);
}

void TfrmAudit::FormHide() {
    if (!polling_)
        return;
    polling_ = false;
    platform::Application()->SetOnIdle(StoredHandler);
}

// The reader's log is cleared with polling paused, so that no transaction is
// asked for meanwhile.
void TfrmAudit::btnClearAuditClick() {
    rows_->Clear();
    if (!cbxClearReaderTransactions->Checked())
        return;
    platform::Application()->SetOnIdle(StoredHandler);
    platform::Sleep(kPollPause);
    const std::uint16_t stat = ShowStatus(ClearTransactions(AppSettings.Rs485Addr));
    platform::Sleep(kPollPause);
    // The polls' OK must not hide that the reader still holds its log.
    const QString failure =
        stat == dsOK ? QString() : FailureText(SFailed, ResText(SNameClearTransactions), stat);
    ShowClearFailure(failure);
    if (!failure.isEmpty())
        platform::Application()->MessageDlg(failure, mtError, mbOK);
    if (polling_)
        InstallIdle();
}

// The first two panels are mostly empty: the failure takes the room of both,
// and of the status panel what its status word leaves.
void TfrmAudit::ShowClearFailure(const QString& failure) {
    const int needed = sbrStatus->fontMetrics().horizontalAdvance(failure) + 16;
    const int told = failure.isEmpty() ? kPanelWidth : std::max(kPanelWidth, needed);
    const int first = std::max(kMinPanelWidth, 2 * kPanelWidth - told);
    const int rest = width() - first - told - 16;
    sbrStatus->Panel(1)->SetText(failure);
    sbrStatus->Panel(1)->SetWidth(told);
    sbrStatus->Panel(0)->SetWidth(first);
    sbrStatus->Panel(2)->SetWidth(std::clamp(rest, kMinPanelWidth, kPanelWidth));
}

std::uint16_t TfrmAudit::ShowStatus(std::uint16_t stat) {
    if (shownStatText_.isEmpty() || stat != shownStat_) {
        shownStat_ = stat;
        shownStatText_ = StatusText(stat);
    }
    sbrStatus->Panel(2)->SetText(shownStatText_);
    platform::Application()->ProcessMessages();
    return stat;
}
