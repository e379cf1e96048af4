/*
 * Runs the life of a page's steps: adding, timing, measuring, ending and showing them. A visit
 * begins in initializePage, which drops the old steps and calls the derived page's BeginPage; that
 * page then works with step indices, which hold until the next visit or until Back. Passing,
 * failing, skipping and the time limit all meet in End, which lets the first result stand, tells
 * the derived page and refreshes Next. The visit counter ties each timer to the visit that armed
 * it.
 */
#include "CommissionPage.h"

#include "IniFile.h"
#include "Main.h"
#include "RUtils.h"
#include "ReportDocument.h"
#include "Sleep.h"
#include "StrngUtils.h"
#include "ToolWindow.h"
#include "TxtConst.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString kSection = QStringLiteral("COMMISSIONING");

// Takes the value only if it is a whole number from low to high. For 1 to 100, "90" gives 90,
// while "0", "101", "abc" and a missing key give the fallback.
int SettingOr(const QString& key, int fallback, int low, int high, const QString& file) {
    bool ok = false;
    const int value = platform::GetPrivateProfileString(kSection, key, QString(), file).toInt(&ok);
    return ok && value >= low && value <= high ? value : fallback;
}

} // namespace

TCommissionRun NewCommissionRun(const QString& settingsFile) {
    TCommissionRun run;
    // A day is far beyond any step; the timer takes milliseconds in an int.
    run.stepTimeLimitS =
        SettingOr(QStringLiteral("STEP_TIME_LIMIT_S"), run.stepTimeLimitS, 1, 86400, settingsFile);
    // The fallback is the value the struct starts with, so the defaults are kept in one place, in
    // TCommissionRun.
    run.radioPassPercent =
        SettingOr(QStringLiteral("RADIO_PASS_PERCENT"), run.radioPassPercent, 1, 100, settingsFile);
    return run;
}

TCommissionPage::TCommissionPage(TCommissionRun& run, QWidget* parent)
    : QWizardPage(parent), run_(run) {
    body_ = new QVBoxLayout;
    results_ = new QVBoxLayout;
    edtSkipReason = new TEdit(this);
    edtSkipReason->setObjectName(QStringLiteral("edtSkipReason"));
    lblSkipReason_ = CreateInputLabel("lblSkipReason", ResText(SCmsSkipReason), edtSkipReason);
    btnSkip = CreateButton("btnSkip", ResText(SCmsSkip), this);
    btnSkip->setAutoDefault(false);
    btnSkip->OnClick = [this] { btnSkipClick(); };
    // Typing a reason is what opens the Skip button, so its state follows each change of the text.
    connect(edtSkipReason, &QLineEdit::textChanged, this, [this] { ShowSkipState(); });

    auto* skip = new QHBoxLayout;
    skip->addWidget(lblSkipReason_);
    skip->addWidget(edtSkipReason, 1);
    skip->addWidget(btnSkip);
    auto* column = new QVBoxLayout(this);
    column->addLayout(body_);
    column->addLayout(results_);
    column->addStretch(1);
    column->addLayout(skip);
}

void TCommissionPage::HideSkip() {
    for (QWidget* w : {static_cast<QWidget*>(lblSkipReason_), static_cast<QWidget*>(edtSkipReason),
                       static_cast<QWidget*>(btnSkip)})
        w->hide();
}

TEdit* TCommissionPage::CreateEdit(const char* name, bool readOnly, int minWidth) {
    auto* edit = new TEdit(this);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setReadOnly(readOnly);
    edit->setMinimumWidth(minWidth);
    return edit;
}

TMemo* TCommissionPage::CreateLines(const char* name, const QString& accessibleName) {
    auto* memo = new TMemo(this);
    memo->setObjectName(QString::fromLatin1(name));
    memo->setReadOnly(true);
    memo->setAccessibleName(accessibleName);
    memo->setMinimumSize(440, 180);
    return memo;
}

// A page without steps is complete at once.
bool TCommissionPage::isComplete() const {
    for (std::size_t i = 0; i < steps_.size(); ++i)
        if (!Ended(i))
            return false;
    return true;
}

// ---------------------------------------------------------------- a visit

void TCommissionPage::initializePage() {
    // Counted up before the steps are replaced: a timer from the last visit may carry the same
    // index as a new step and must not fail it.
    ++visit_;
    steps_.clear();
    edtSkipReason->clear();
    // Before too: a read-out in BeginPage can hand the keyboard back to the
    // wizard, which then gives it to the first control of its chain.
    PutSkipLast();
    BeginPage();
    ShowResults();
    PutSkipLast();
}

// The skip row is made before the page's own controls but read after them.
void TCommissionPage::PutSkipLast() {
    QWidget* last = nullptr;
    // Walks the focus chain from the page until it leaves the page's widgets, keeping the last
    // control that Tab can reach. The skip controls are passed over, as they are the ones to be
    // moved behind it.
    for (QWidget* w = nextInFocusChain(); w != this && isAncestorOf(w); w = w->nextInFocusChain())
        if (w != edtSkipReason && w != btnSkip && (w->focusPolicy() & Qt::TabFocus) != 0)
            last = w;
    if (last == nullptr)
        return;
    setTabOrder(last, edtSkipReason);
    setTabOrder(edtSkipReason, btnSkip);
}

// Back leaves the page: its watches end and its steps wait for the next visit.
void TCommissionPage::cleanupPage() {
    ++visit_;
    // Steps that already ended had their StepEnded call from End, so only the open ones get it
    // here. It runs before the clear, while the index still names a step.
    for (std::size_t i = 0; i < steps_.size(); ++i)
        if (!Ended(i))
            StepEnded(i);
    steps_.clear();
    ShowResults();
}

// ---------------------------------------------------------------- steps

std::size_t TCommissionPage::AddStep(fleet::StepKind kind, int channel) {
    fleet::CommissioningStep step;
    step.kind = kind;
    step.channel = channel;
    steps_.push_back(step);
    ShowResults();
    // The index stays good as more steps are added, but a reference into steps_ does not, since
    // push_back may move the elements.
    return steps_.size() - 1;
}

void TCommissionPage::StartStep(std::size_t step) {
    fleet::CommissioningStep& s = steps_.at(step);
    s.started = platform::Now();
    const unsigned visit = visit_;
    // The timer is not cancelled when the step ends; it fires anyway and End ignores it. With this
    // as its context, it does not fire once the page is destroyed. A limit of 120 seconds arms
    // 120000 ms.
    QTimer::singleShot(run_.stepTimeLimitS * 1000, this,
                       [this, step, visit] { TimeLimitReached(step, visit); });
}

void TCommissionPage::Measure(std::size_t step, const char* key, const QString& value) {
    std::vector<fleet::Measurement>& values = steps_.at(step).values;
    const QString name = QString::fromLatin1(key);
    // Keys are unique within a step, so a repeated reading overwrites its value in place and keeps
    // its position.
    const auto same = std::find_if(values.begin(), values.end(),
                                   [&](const fleet::Measurement& m) { return m.key == name; });
    if (same != values.end())
        same->value = value;
    else
        values.push_back({name, value});
}

void TCommissionPage::AddCycle(std::size_t step, const fleet::RadioCycle& cycle) {
    steps_.at(step).cycles.push_back(cycle);
}

void TCommissionPage::PassStep(std::size_t step) {
    End(step, fleet::StepResult::Passed, QString());
}

void TCommissionPage::FailStep(std::size_t step, const QString& reason) {
    End(step, fleet::StepResult::Failed, reason);
}

bool TCommissionPage::Ended(std::size_t step) const {
    // A valid finish time is the sole mark of an ended step; End is where it is set.
    return steps_.at(step).finished.isValid();
}

bool TCommissionPage::ReaderCall(std::size_t step, std::uint16_t stat,
                                 const platform::TResStringRec& form, const QString& what) {
    if (frmMain != nullptr)
        frmMain->ShowStatus(stat);
    if (stat == dsOK)
        return true;
    // Measured before the step is failed, so the status is already among the values when StepEnded
    // runs.
    Measure(step, fleet::kMeasureStatus, PickWord(ResText(SStatusWords), stat));
    FailStep(step, FailureText(form, what, stat));
    return false;
}

// A step ends once: a late answer, time limit or skip does not change it.
void TCommissionPage::End(std::size_t step, fleet::StepResult result, const QString& reason) {
    if (Ended(step))
        return;
    fleet::CommissioningStep& s = steps_.at(step);
    // Set before StepEnded is called, so an override that passes or fails the same step again is
    // turned away by the check above.
    s.finished = platform::Now();
    // A step skipped before it was started gets its finish time as its start, and so a duration of
    // zero.
    if (!s.started.isValid())
        s.started = s.finished;
    s.result = result;
    s.reason = reason;
    StepEnded(step);
    ShowResults();
    emit completeChanged();
}

void TCommissionPage::TimeLimitReached(std::size_t step, unsigned visit) {
    // A timer armed on visit 3 does nothing once visit_ is 4, even if a step with that index
    // exists again.
    if (visit != visit_ || step >= steps_.size())
        return;
    FailStep(step, FormatText(ResText(SCmsNoResult), {QString::number(run_.stepTimeLimitS)}));
}

void TCommissionPage::btnSkipClick() {
    const QString reason = edtSkipReason->text().trimmed();
    if (reason.isEmpty())
        return;
    // Goes over every step and leaves it to End to ignore those with a result, so a passed step
    // stays passed.
    for (std::size_t i = 0; i < steps_.size(); ++i)
        End(i, fleet::StepResult::Skipped, reason);
}

// ---------------------------------------------------------------- what the page shows

// One line a step: its name and its result, with why it failed or was skipped.
void TCommissionPage::ShowResults() {
    // Labels are reused between visits: surplus ones are deleted, which also takes them out of the
    // layout, and missing ones are added, so label i belongs to step i.
    while (resultLabels_.size() > steps_.size()) {
        delete resultLabels_.back();
        resultLabels_.pop_back();
    }
    while (resultLabels_.size() < steps_.size()) {
        auto* label = new TLabel(QString(), this);
        // Names count from 1, so the first step's label is lblStepResult1.
        label->setObjectName(QStringLiteral("lblStepResult%1").arg(resultLabels_.size() + 1));
        label->setWordWrap(true);
        results_->addWidget(label);
        resultLabels_.push_back(label);
    }
    for (std::size_t i = 0; i < steps_.size(); ++i) {
        const fleet::CommissioningStep& s = steps_[i];
        QString state = Ended(i) ? PickWord(ResText(SRptResultWords), static_cast<int>(s.result))
                                 : ResText(SCmsWaiting);
        if (Ended(i) && !s.reason.isEmpty())
            state += QStringLiteral(" (") + s.reason + QLatin1Char(')');
        resultLabels_[i]->SetCaption(
            FormatText(ResText(SCmsStepLine), {report::StepName(s), state}));
    }
    ShowSkipState();
}

void TCommissionPage::ShowSkipState() {
    // isComplete is virtual, so what a derived page adds to it counts here too.
    btnSkip->setEnabled(!edtSkipReason->text().trimmed().isEmpty() && !isComplete());
}
