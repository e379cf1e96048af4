/*
 * Reads the reader's configuration into the shared run, lists it and decides which channels count
 * as active. BeginPage adds the single step and ReadConfiguration carries it from the read to its
 * result. The button applies a file and then restarts the page, so what is shown and kept is what
 * the reader answers afterwards. Run().active is the output other pages depend on.
 */
#include "CommissionConfigurationPage.h"

#include "ConfigProgress.h"
#include "Main.h"
#include "RUtils.h"
#include "ReaderConfigCommands.h"
#include "ReaderConfigDevice.h"
#include "StrngUtils.h"
#include "ToolWindow.h"
#include "TxtConst.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

TCommissionConfigurationPage::TCommissionConfigurationPage(TCommissionRun& run, QWidget* parent)
    : TCommissionPage(run, parent) {
    setObjectName(QStringLiteral("pgConfiguration"));
    setTitle(ResText(SCmsConfigTitle));
    setSubTitle(ResText(SCmsConfigText));

    memConfig = CreateLines("memConfig", ResText(SCmsConfigTitle));
    lblChannels = new TLabel(QString(), this);
    lblChannels->setObjectName(QStringLiteral("lblChannels"));
    btnApplyFile = CreateButton("btnApplyFile", ResText(SCmsApplyFile), this);
    btnApplyFile->setAutoDefault(false);
    btnApplyFile->OnClick = [this] { btnApplyFileClick(); };

    auto* row = new QHBoxLayout;
    row->addWidget(lblChannels, 1);
    row->addWidget(btnApplyFile);
    Body()->addWidget(memConfig, 1);
    Body()->addLayout(row);
}

void TCommissionConfigurationPage::BeginPage() {
    ReadConfiguration(AddStep(fleet::StepKind::Configuration));
}

// Passes on a complete read; a call that failed fails the step with its
// status. The channels read as off are left out of the later steps.
void TCommissionConfigurationPage::ReadConfiguration(std::size_t step) {
    StartStep(step);
    reader::ReadResult read;
    TfrmConfigProgress progress(this);
    // The lambda fills the local read by reference, and the lines below use it as soon as Run
    // returns.
    progress.Run([&](const reader::ProgressFn& report) {
        read = reader::ReadConfiguration(Run().connection, report);
    });
    // Kept even when the read was partial; the step's result tells whether it was complete.
    Run().commissioning.config = read.config;
    for (int ch = 0; ch < 2; ++ch) {
        const std::optional<reader::Value>& active =
            read.config.Get(ch == 0 ? reader::fActive1 : reader::fActive2);
        // Only a value read as 0 turns a channel off. With fActive1 read as 0 and fActive2 not
        // read, active becomes {false, true}, so an unread channel stays in the test.
        Run().active[ch] = !active || active->number != 0;
    }
    // Must follow the loop above, since the channel line is built from Run().active.
    ShowConfiguration(read.config);
    const std::vector<reader::CallResult> failures = read.Failures();
    if (failures.empty() && !read.stopped) {
        PassStep(step);
        return;
    }
    // A read that was stopped without a failed call has no status of its own: stat is dsOK, no
    // status is measured, and the step still fails below.
    const std::uint16_t stat = failures.empty() ? std::uint16_t{dsOK} : failures.front().status;
    if (frmMain != nullptr)
        frmMain->ShowStatus(stat);
    if (stat != dsOK)
        Measure(step, fleet::kMeasureStatus, PickWord(ResText(SStatusWords), stat));
    // The failures come one a line; joined with semicolons they fit the single result line of the
    // step.
    FailStep(step,
             FormatText(ResText(SNotRead),
                        {ResText(SCmsNameConfig),
                         read.FailuresText().replace(QLatin1Char('\n'), QStringLiteral("; "))}));
}

// "Field: value" a line, in the file's order.
void TCommissionConfigurationPage::ShowConfiguration(const reader::ReaderConfig& config) {
    QStringList lines;
    for (int f = 0; f < reader::kFieldCount; ++f) {
        const auto field = static_cast<reader::Field>(f);
        if (config.Has(field))
            lines << reader::FieldName(field) + QStringLiteral(": ") +
                         reader::DisplayText(field, config.Get(field));
    }
    memConfig->setPlainText(lines.join(QLatin1Char('\n')));
    QStringList channels;
    for (int ch = 0; ch < 2; ++ch)
        if (Run().active[ch])
            channels << QString::number(ch + 1);
    lblChannels->SetCaption(FormatText(
        ResText(SCmsActiveChannels),
        {channels.isEmpty() ? ResText(SCmsNoChannel) : channels.join(QStringLiteral(", "))}));
}

// The program's Apply command; the configuration is read again after it,
// as a new try of the step.
void TCommissionConfigurationPage::btnApplyFileClick() {
    std::uint16_t failed = dsOK;
    if (!ApplyReaderConfiguration(this, Run().connection, &failed))
        return;
    // Stays true for the life of the page, whatever later visits read.
    applied_ = true;
    initializePage();
}
