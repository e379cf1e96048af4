#include "CommissionVehiclePage.h"

#include "AppPaths.h"
#include "AuditLog.h"
#include "RUtils.h"
#include "StrngUtils.h"
#include "ToolWindow.h"
#include "TxtConst.h"

#include <QHeaderView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// As often as the on-line audit asks.
constexpr int kPollMs = 100;
constexpr int kColumnWidths[] = {65, 130, 100, 200};

} // namespace

TCommissionVehiclePage::TCommissionVehiclePage(TCommissionRun& run, QWidget* parent)
    : TCommissionPage(run, parent), rows_(new TAuditRows(this)) {
    setObjectName(QStringLiteral("pgVehicle"));
    lvTransactions = new TListView(this);
    lvTransactions->setObjectName(QStringLiteral("lvTransactions"));
    lvTransactions->SetRows(rows_);
    lvTransactions->setShowGrid(true);
    lvTransactions->horizontalHeader()->setSectionsClickable(false);
    lvTransactions->horizontalHeader()->setStretchLastSection(true);
    for (int width : kColumnWidths)
        lvTransactions->AddColumn(QString(), width);
    lblSeen = new TLabel(QString(), this);
    lblSeen->setObjectName(QStringLiteral("lblSeen"));
    lblLogFailure = new TLabel(QString(), this);
    lblLogFailure->setObjectName(QStringLiteral("lblLogFailure"));
    lblLogFailure->setWordWrap(true);
    Body()->addWidget(lvTransactions, 1);
    Body()->addWidget(lblSeen);
    Body()->addWidget(lblLogFailure);
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &TCommissionVehiclePage::Poll);
}

void TCommissionVehiclePage::BeginPage() {
    ++visit_;
    // The skip control, made by the base first, comes last in reading order
    // (set here: the wizard's taking the page in rebuilds the chain).
    setTabOrder(lvTransactions, edtSkipReason);
    setTabOrder(edtSkipReason, btnSkip);
    setTitle(ResText(SCmsVehicleTitle));
    setSubTitle(ResText(SCmsVehicleHint));
    const QString columns = ResText(SCmsTransactionColumns);
    for (int i = 0; i < lvTransactions->Columns()->Count(); ++i)
        static_cast<TListColumn*>(lvTransactions->Columns()->Item(i))
            ->SetCaption(PickWord(columns, i));
    lvTransactions->setAccessibleName(ResText(SCmsVehicleTitle));
    rows_->Clear();
    seen_.clear();
    seenTexts_.clear();
    for (int channel = 1; channel <= 2; ++channel)
        if (Run().active[static_cast<std::size_t>(channel - 1)])
            seen_[channel] = 0;
    lblLogFailure->SetCaption(QString());
    ShowSeen();
    StartStep(AddStep(fleet::StepKind::Vehicle));
    poll_.start();
}

// One transaction per tick, as the on-line audit asks for them.
void TCommissionVehiclePage::Poll() {
    const unsigned visit = visit_;
    TTransactionRec t{};
    const std::uint16_t stat = AskTransaction(ReaderAddr(), &t);
    const bool ok = ReaderCall(0, stat, SFailed, ResText(SCmsNameTransaction));
    if (!ok || t.EventCode == 0)
        return;
    // A visit that ended while the status was shown still logs what it took.
    if (visit != visit_)
        return LogTransaction(t, EventText(t.EventCode));
    TakeTransaction(t);
    if (AllChannelsSeen())
        PassStep(0);
}

// Listed, logged and, with a tag, counted for its channel.
void TCommissionVehiclePage::TakeTransaction(const TTransactionRec& t) {
    const QString event = EventText(t.EventCode);
    rows_->AddTransaction(t, event);
    LogTransaction(t, event);
    if (t.TagCode == 0)
        return;
    const auto channel = seen_.find(t.Channel);
    if (channel == seen_.end())
        return;
    // The first tagged transaction of each channel is the step's evidence.
    if (channel->second++ == 0) {
        seenTexts_ << QStringLiteral("tag %1: %2")
                          .arg(QString::number(t.TagCode, 16).toUpper().rightJustified(8, u'0'),
                               event);
        Measure(0, fleet::kMeasureTransaction, seenTexts_.join(QStringLiteral("; ")));
    }
    ShowSeen();
}

void TCommissionVehiclePage::LogTransaction(const TTransactionRec& t, const QString& event) {
    const QString log = platform::AuditLogFile();
    if (!AppendAuditLogLine(log, AuditLogLine(t, event)))
        lblLogFailure->SetCaption(FormatText(ResText(SUnableToWrite), {log}));
}

bool TCommissionVehiclePage::AllChannelsSeen() const {
    return std::all_of(seen_.begin(), seen_.end(), [](const auto& c) { return c.second > 0; });
}

void TCommissionVehiclePage::ShowSeen() {
    QStringList parts;
    for (const auto& [channel, count] : seen_)
        parts << FormatText(ResText(SCmsChannelSeen),
                            {QString::number(channel), QString::number(count)});
    lblSeen->SetCaption(parts.join(QStringLiteral("; ")));
}

// Passed, failed, out of time, skipped or left: no more transactions are
// taken off the reader.
void TCommissionVehiclePage::StepEnded(std::size_t step) {
    if (!Ended(step))
        ++visit_;
    poll_.stop();
}
