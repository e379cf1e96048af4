#include "CommissionSensorsPage.h"

#include "Klx45Dll.h"
#include "RUtils.h"
#include "Sleep.h"
#include "StrngUtils.h"
#include "ToolWindow.h"
#include "TxtConst.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QVBoxLayout>

namespace {

// As often as the sensor test reads the inputs.
constexpr int kPollMs = 200;

// Bits of the input state word: gate 1, car 1, gate 2, car 2.
int InputBit(fleet::StepKind kind, int channel) {
    return (channel - 1) * 2 + (kind == fleet::StepKind::CarSensor ? 1 : 0);
}

QString TimeText(const QDateTime& t) {
    return t.toString(QStringLiteral("HH:mm:ss"));
}

} // namespace

TCommissionSensorsPage::TCommissionSensorsPage(TCommissionRun& run, QWidget* parent)
    : TCommissionPage(run, parent) {
    setObjectName(QStringLiteral("pgSensors"));
    inputsBox_ = new QWidget(this);
    Body()->addWidget(inputsBox_);
    poll_.setInterval(kPollMs);
    connect(&poll_, &QTimer::timeout, this, &TCommissionSensorsPage::Poll);
}

void TCommissionSensorsPage::BeginPage() {
    ++visit_;
    setTitle(ResText(SCmsSensorsTitle));
    setSubTitle(ResText(SCmsSensorsHint));
    for (int channel = 1; channel <= 2; ++channel)
        if (Run().active[static_cast<std::size_t>(channel - 1)])
            for (fleet::StepKind kind : {fleet::StepKind::CarSensor, fleet::StepKind::GateSensor})
                AddStep(kind, channel);
    CreateInputs();
    for (std::size_t i = 0; i < inputs_.size(); ++i)
        StartStep(i);
    if (inputs_.empty())
        return;
    poll_.start();
    Poll();
}

// A row per input: its name, its live state and what its step waits for,
// grouped by channel.
void TCommissionSensorsPage::CreateInputs() {
    qDeleteAll(inputsBox_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
    delete inputsBox_->layout();
    inputs_.clear();
    auto* column = new QVBoxLayout(inputsBox_);
    column->setContentsMargins(0, 0, 0, 0);
    const QString names = ResText(SCmsInputNames);
    QGridLayout* grid = nullptr;
    int lastChannel = 0;
    for (const fleet::CommissioningStep& step : Steps()) {
        const QString channelName = NumberedName(SCmsChannel, step.channel);
        if (step.channel != lastChannel) {
            lastChannel = step.channel;
            auto* box = new QGroupBox(channelName, inputsBox_);
            box->setObjectName(QStringLiteral("grbChannel%1").arg(step.channel));
            grid = new QGridLayout(box);
            grid->setColumnStretch(0, 1);
            grid->setHorizontalSpacing(16);
            column->addWidget(box);
        }
        QWidget* box = grid->parentWidget();
        const int row = grid->rowCount();
        const bool car = step.kind == fleet::StepKind::CarSensor;
        const QString suffix =
            (car ? QStringLiteral("Car") : QStringLiteral("Gate")) + QString::number(step.channel);
        auto* name = new TLabel(PickWord(names, car ? 0 : 1), box);
        auto* state = new TLabel(ResText(SValueUnknown), box);
        state->setObjectName(QStringLiteral("lblState") + suffix);
        QFont bold = state->font();
        bold.setBold(true);
        state->setFont(bold);
        state->setMinimumWidth(40);
        state->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* progress = new TLabel(QString(), box);
        progress->setObjectName(QStringLiteral("lblProgress") + suffix);
        progress->setMinimumWidth(140);
        // A screen reader names each reading after its channel and input.
        const QString spoken = channelName + QStringLiteral(", ") + name->Caption();
        state->setAccessibleName(spoken);
        progress->setAccessibleName(spoken);
        grid->addWidget(name, row, 0);
        grid->addWidget(state, row, 1);
        grid->addWidget(progress, row, 2);
        inputs_.push_back({InputBit(step.kind, step.channel), state, progress, QString()});
    }
    for (std::size_t i = 0; i < inputs_.size(); ++i)
        ShowProgress(i);
}

// A failed read fails every input still waiting, each with the status.
// Showing a status lets events run, Back among them: a visit that ended
// meanwhile takes nothing more.
void TCommissionSensorsPage::Poll() {
    const unsigned visit = visit_;
    std::uint16_t state = 0;
    const std::uint16_t stat = GetInputsState(ReaderAddr(), &state);
    for (std::size_t i = 0; i < inputs_.size(); ++i) {
        if (!Ended(i) && ReaderCall(i, stat, SFailed, ResText(SCmsNameInputs)))
            break;
        if (visit != visit_)
            return;
    }
    if (stat != dsOK || visit != visit_)
        return;
    for (std::size_t i = 0; i < inputs_.size(); ++i)
        ShowInput(i, ((state >> inputs_[i].bit) & 1) != 0);
}

// ON, then off again, passes the input's step.
void TCommissionSensorsPage::ShowInput(std::size_t i, bool on) {
    Input& input = inputs_[i];
    input.state->SetCaption(PickWord01(platform::LoadResString(&SSensorStates), on));
    if (Ended(i))
        return;
    if (on && input.seenOn.isEmpty()) {
        input.seenOn = TimeText(platform::Now());
        Measure(i, fleet::kMeasureSeenOn, input.seenOn);
    } else if (!on && !input.seenOn.isEmpty()) {
        Measure(i, fleet::kMeasureSeenOff, TimeText(platform::Now()));
        return PassStep(i);
    }
    ShowProgress(i);
}

// Also when the time limit or a skip ended the step, and when the page is
// left (the step then waits for the next visit).
void TCommissionSensorsPage::StepEnded(std::size_t step) {
    if (!Ended(step)) {
        ++visit_;
        return poll_.stop();
    }
    ShowProgress(step);
    if (isComplete())
        poll_.stop();
}

void TCommissionSensorsPage::ShowProgress(std::size_t i) {
    const fleet::CommissioningStep& step = Steps()[i];
    inputs_[i].progress->SetCaption(
        Ended(i) ? PickWord(ResText(SRptResultWords), static_cast<int>(step.result))
                 : PickWord(ResText(SCmsSensorProgress), inputs_[i].seenOn.isEmpty() ? 0 : 1));
}
