/*
 * Gathers the wizard's step results into the run's commissioning, lists them, offers them as a PDF
 * report and hands them to the inventory on Finish. BeginPage fills the moment, language and steps
 * of that shared object, and both the save and Finish read it afterwards, so it has to run before
 * either. Saving is optional: the report's hash waits in reportSha256_ until validatePage passes
 * it on, and is empty if no report was saved in this visit.
 */
#include "CommissionSummaryPage.h"

#include "Commission.h"
#include "CommissionIdentityPage.h"
#include "CommissioningReport.h"
#include "FleetRecorder.h"
#include "LcUnitXE.h"
#include "ReaderConfigCommands.h"
#include "ReportDocument.h"
#include "Sleep.h"
#include "StrngUtils.h"
#include "ToolWindow.h"
#include "TxtConst.h"

#include <QCryptographicHash>
#include <QFile>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The interface language; English where no language file is loaded.
std::uint32_t InterfaceLanguage() {
    return oActiveLcf != nullptr ? oActiveLcf->LCID() : 1033;
}

// Hashes the file's bytes as they lie on disk and gives lower-case hex, 64 characters long. A file
// that cannot be opened gives an empty string.
QString FileSha256(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return QString::fromLatin1(hash.result().toHex());
}

} // namespace

TCommissionSummaryPage::TCommissionSummaryPage(TCommissionRun& run, const QString& settingsFile,
                                               QWidget* parent)
    : TCommissionPage(run, parent), settingsFile_(settingsFile) {
    setObjectName(QStringLiteral("pgSummary"));
    setTitle(ResText(SCmsSummaryTitle));

    memSteps = CreateLines("memSteps", ResText(SCmsSummaryTitle));
    btnSaveReport = CreateButton("btnSaveReport", ResText(SCmsSaveReport), this);
    btnSaveReport->setAutoDefault(false);
    btnSaveReport->OnClick = [this] { btnSaveReportClick(); };
    lblReport = new TLabel(QString(), this);
    lblReport->setObjectName(QStringLiteral("lblReport"));
    lblReport->setWordWrap(true);

    lblNotIdentified = new TLabel(ResText(SCmsNotIdentified), this);
    lblNotIdentified->setObjectName(QStringLiteral("lblNotIdentified"));
    lblNotIdentified->setWordWrap(true);

    auto* row = new QHBoxLayout;
    row->addWidget(btnSaveReport);
    row->addWidget(lblReport, 1);
    Body()->addWidget(memSteps, 1);
    Body()->addLayout(row);
    Body()->addWidget(lblNotIdentified);
    // This page adds no step of its own, so there is nothing to skip.
    HideSkip();
}

// A report saved on an earlier visit shows other steps or another moment:
// it is not this commissioning's.
void TCommissionSummaryPage::BeginPage() {
    // The button's text carries an ampersand as its shortcut mark, which would show up in running
    // text: "&Finish" is quoted as "Finish".
    setSubTitle(FormatText(ResText(SCmsSummaryText),
                           {wizard()->buttonText(QWizard::FinishButton).remove(QLatin1Char('&'))}));
    fleet::Commissioning& c = Run().commissioning;
    const QDateTime now = platform::Now();
    // Cuts the moment to whole seconds: 10:15:30.250 becomes 10:15:30.000.
    c.at = now.addMSecs(-now.time().msec());
    c.language = InterfaceLanguage();
    // The cast is unchecked, so this page may only be begun inside a TfrmCommission.
    c.steps = static_cast<TfrmCommission*>(wizard())->AllSteps();
    reportSha256_.clear();
    lblReport->SetCaption(ResText(SCmsReportNone));
    QStringList lines;
    for (const fleet::CommissioningStep& s : c.steps) {
        QString state = PickWord(ResText(SRptResultWords), static_cast<int>(s.result));
        if (!s.reason.isEmpty())
            state += QStringLiteral(" (") + s.reason + QLatin1Char(')');
        lines << FormatText(ResText(SCmsStepLine), {report::StepName(s), state});
    }
    memSteps->setPlainText(lines.join(QLatin1Char('\n')));
    // Only a passed identity step counts; one that failed, was skipped or is absent leaves Finish
    // disabled.
    identified_ =
        std::any_of(c.steps.begin(), c.steps.end(), [](const fleet::CommissioningStep& s) {
            return s.kind == fleet::StepKind::Identity && s.result == fleet::StepResult::Passed;
        });
    lblNotIdentified->setVisible(!identified_);
    // QWizard asks isComplete again only on this signal, so it has to follow the change of
    // identified_.
    emit completeChanged();
}

bool TCommissionSummaryPage::isComplete() const {
    return identified_;
}

void TCommissionSummaryPage::btnSaveReportClick() {
    QString fileName;
    if (!ChooseSaveFile(this, ResText(SCmsReportFilter), QStringLiteral("pdf"), fileName))
        return;
    // A cancelled or failed save returns before the hash and label are touched, so both keep their
    // earlier values.
    const fleet::Outcome saved = report::SaveCommissioningReport(Run().commissioning, fileName);
    if (!saved.Ok()) {
        platform::Application()->MessageDlg(
            FormatText(ResText(SCmsReportNotSaved), {fileName, saved.error}), mtError, mbOK);
        return;
    }
    reportSha256_ = FileSha256(fileName);
    lblReport->SetCaption(FormatText(ResText(SCmsReportSaved), {fileName}));
}

// Finish: the commissioning goes to the inventory as the report drew it.
bool TCommissionSummaryPage::validatePage() {
    // Without a recorder the inventory entry is left out, yet the last use is still kept and the
    // wizard still closes.
    if (FleetRecorder* recorder = FleetRecorder::Instance())
        recorder->Commissioned(Run().commissioning, reportSha256_);
    KeepLastUse(Run().commissioning, settingsFile_);
    return true;
}
