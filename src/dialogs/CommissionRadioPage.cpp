#include "CommissionRadioPage.h"

#include "Klx45Dll.h"
#include "RUtils.h"
#include "RadioPlotView.h"
#include "RadioTest.h"
#include "Settings.h"
#include "StrngUtils.h"
#include "ToolWindow.h"
#include "TxtConst.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Long enough for a few dozen receptions, short enough to follow the antenna.
constexpr int kCycleMs = 3000;

int SharePercent(const fleet::RadioCycle& c) {
    return c.etalon > 0 ? static_cast<int>(static_cast<qint64>(c.test) * 100 / c.etalon) : 0;
}

bool Passes(const fleet::RadioCycle& c, int passPercent) {
    return c.etalon > 0 &&
           static_cast<qint64>(c.test) * 100 >= static_cast<qint64>(c.etalon) * passPercent;
}

} // namespace

TCommissionRadioPage::TCommissionRadioPage(TCommissionRun& run, QWidget* parent)
    : TCommissionPage(run, parent) {
    setObjectName(QStringLiteral("pgRadio"));
    edtEtalonTag = CreateTagEdit(QStringLiteral("edtEtalonTag"), this);
    lblEtalonTag = CreateInputLabel("lblEtalonTag", QString(), edtEtalonTag);
    edtTestTag = CreateTagEdit(QStringLiteral("edtTestTag"), this);
    lblTestTag = CreateInputLabel("lblTestTag", QString(), edtTestTag);
    lblChannel = new TLabel(QString(), this);
    lblChannel->setObjectName(QStringLiteral("lblChannel"));
    btnStartCycles = CreateButton("btnStartCycles", QString(), this);
    btnStartCycles->setAutoDefault(false);
    btnStartCycles->OnClick = [this] { btnStartCyclesClick(); };
    btnFinishChannel = CreateButton("btnFinishChannel", QString(), this);
    btnFinishChannel->setAutoDefault(false);
    btnFinishChannel->OnClick = [this] { btnFinishChannelClick(); };
    plot_ = new TRadioPlotView(this);
    plot_->setObjectName(QStringLiteral("pbxRadioPlot"));
    lblCycle = new TLabel(QString(), this);
    lblCycle->setObjectName(QStringLiteral("lblCycle"));

    auto* tags = new QGridLayout;
    tags->addWidget(lblEtalonTag, 0, 0);
    tags->addWidget(edtEtalonTag, 0, 1);
    tags->addWidget(lblTestTag, 1, 0);
    tags->addWidget(edtTestTag, 1, 1);
    tags->setColumnStretch(2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblChannel, 1);
    buttons->addWidget(btnStartCycles);
    buttons->addWidget(btnFinishChannel);
    Body()->addLayout(tags);
    Body()->addLayout(buttons);
    Body()->addWidget(plot_, 1);
    Body()->addWidget(lblCycle);

    cycle_.setSingleShot(true);
    cycle_.setInterval(kCycleMs);
    connect(&cycle_, &QTimer::timeout, this, &TCommissionRadioPage::EndCycle);
}

// A test still running in the reader when the wizard goes is stopped.
TCommissionRadioPage::~TCommissionRadioPage() {
    StopRunningTest();
}

// The tags as the radio test window takes them; the active channels one
// after the other, each started by the installer at its antenna.
void TCommissionRadioPage::BeginPage() {
    ++visit_;
    // The skip control, made by the base first, comes last in reading order
    // (set here: the wizard's taking the page in rebuilds the chain).
    setTabOrder(btnFinishChannel, edtSkipReason);
    setTabOrder(edtSkipReason, btnSkip);
    setTitle(ResText(SCmsRadioTitle));
    setSubTitle(FormatText(ResText(SCmsRadioHint), {QString::number(Run().radioPassPercent)}));
    lblEtalonTag->SetCaption(ResText(SCmsEtalonTag));
    lblTestTag->SetCaption(ResText(SCmsTestTag));
    btnStartCycles->SetCaption(ResText(SCmsStart));
    edtEtalonTag->SetText(AppSettings.EtalonTag);
    edtTestTag->SetText(AppSettings.TestTag);
    for (int channel = 1; channel <= 2; ++channel)
        if (Run().active[static_cast<std::size_t>(channel - 1)])
            AddStep(fleet::StepKind::Radio, channel);
    current_ = 0;
    finishAsked_ = false;
    plot_->SetCycles({}, Run().radioPassPercent);
    lblCycle->SetCaption(QString());
    ShowChannel();
}

void TCommissionRadioPage::btnStartCyclesClick() {
    AppSettings.EtalonTag = edtEtalonTag->Text();
    AppSettings.TestTag = edtTestTag->Text();
    etalonTag_ = HexToInt(edtEtalonTag->Text());
    testTag_ = HexToInt(edtTestTag->Text());
    plot_->SetCycles({}, Run().radioPassPercent);
    lblCycle->SetCaption(QString());
    StartStep(current_);
    StartCycle();
}

void TCommissionRadioPage::StartCycle() {
    const Watch watch = Watching();
    const std::uint16_t stat =
        StartRadioTest(ReaderAddr(), static_cast<std::uint16_t>(Channel()), etalonTag_, testTag_);
    running_ = stat == dsOK;
    if (!ReaderCall(current_, stat, SFailed, ResText(SCmsNameStartRadio)) || !StillWatching(watch))
        return;
    ShowChannel();
    cycle_.start();
}

// The cycle's counts are drawn at once; the next cycle follows unless the
// channel is to end.
void TCommissionRadioPage::EndCycle() {
    if (!running_)
        return;
    running_ = false;
    const Watch watch = Watching();
    auto channel = static_cast<std::uint16_t>(Channel());
    std::uint16_t etalon = 0, test = 0;
    const std::uint16_t stat = StopRadioTest(ReaderAddr(), &channel, &etalon, &test);
    if (!ReaderCall(current_, stat, SFailed, ResText(SCmsNameStopRadio)) || !StillWatching(watch))
        return;
    AddCycle(current_, {etalon, test});
    const std::vector<fleet::RadioCycle>& cycles = Steps()[current_].cycles;
    plot_->SetCycles(cycles, Run().radioPassPercent);
    lblCycle->SetCaption(
        FormatText(ResText(SCmsCycleText),
                   {QString::number(cycles.size()), QString::number(etalon), QString::number(test),
                    QString::number(SharePercent(cycles.back()))}));
    plot_->setAccessibleDescription(lblCycle->Caption());
    if (finishAsked_)
        return FinishChannel();
    StartCycle();
}

// The channel ends with the cycle that runs, so its counts are whole.
void TCommissionRadioPage::btnFinishChannelClick() {
    finishAsked_ = true;
    ShowChannel();
    if (!running_)
        FinishChannel();
}

// The last cycle decides.
void TCommissionRadioPage::FinishChannel() {
    const std::vector<fleet::RadioCycle>& cycles = Steps()[current_].cycles;
    const fleet::RadioCycle last = cycles.empty() ? fleet::RadioCycle{} : cycles.back();
    const int pass = Run().radioPassPercent;
    Measure(current_, fleet::kMeasureEtalon, QString::number(last.etalon));
    Measure(current_, fleet::kMeasureTest, QString::number(last.test));
    Measure(current_, fleet::kMeasureSharePercent, QString::number(SharePercent(last)));
    Measure(current_, fleet::kMeasurePassPercent, QString::number(pass));
    if (Passes(last, pass))
        PassStep(current_);
    else
        FailStep(current_, QString());
}

// However a channel ended (its result, a failed call, the time limit, a
// skip, or the page being left), its test stops and the next channel not
// yet ended waits for its start.
void TCommissionRadioPage::StepEnded(std::size_t step) {
    if (!Ended(step))
        ++visit_;
    if (step != current_)
        return ShowChannel();
    StopRunningTest();
    finishAsked_ = false;
    while (current_ < Steps().size() && Ended(current_))
        ++current_;
    ShowChannel();
}

// Counts of a cycle cut short are no cycle of the step.
void TCommissionRadioPage::StopRunningTest() {
    cycle_.stop();
    if (!running_)
        return;
    running_ = false;
    auto channel = static_cast<std::uint16_t>(Channel());
    std::uint16_t etalon = 0, test = 0;
    StopRadioTest(ReaderAddr(), &channel, &etalon, &test);
}

void TCommissionRadioPage::ShowChannel() {
    const bool done = current_ >= Steps().size();
    const bool started = !done && Steps()[current_].started.isValid();
    for (QWidget* w : std::initializer_list<QWidget*>{edtEtalonTag, edtTestTag, btnStartCycles})
        w->setEnabled(!started && !done);
    btnFinishChannel->setEnabled(started && !finishAsked_);
    if (done) {
        lblChannel->SetCaption(QString());
        return;
    }
    lblChannel->SetCaption(NumberedName(SCmsChannel, Channel()) +
                           (running_ ? QStringLiteral(": ") + ResText(SCmsRunning) : QString()));
    btnFinishChannel->SetCaption(NumberedName(SCmsFinishChannel, Channel()));
    plot_->setAccessibleName(NumberedName(SCmsPlotName, Channel()));
}

// Showing a status lets events run (Back, a skip, the time limit): what a
// call answered belongs to the step only while that step is still watched.
TCommissionRadioPage::Watch TCommissionRadioPage::Watching() const {
    return {visit_, current_};
}

bool TCommissionRadioPage::StillWatching(const Watch& watch) const {
    return watch.visit == visit_ && watch.step == current_ && current_ < Steps().size() &&
           !Ended(current_);
}

int TCommissionRadioPage::Channel() const {
    return current_ < Steps().size() ? Steps()[current_].channel : 0;
}
