/*
 * Assembles the commissioning wizard around a single run record, run_, which is handed to each
 * page. The constructor prepares the record and registers the pages; afterwards AllSteps and
 * ApplicationApplied-style queries read the results back from the pages themselves.
 */
#include "Commission.h"

#include "CommissionClockPage.h"
#include "CommissionConfigurationPage.h"
#include "CommissionIdentityPage.h"
#include "CommissionRadioPage.h"
#include "CommissionSensorsPage.h"
#include "CommissionSummaryPage.h"
#include "CommissionVehiclePage.h"
#include "TxtConst.h"

#include <QAbstractButton>

TfrmCommission::TfrmCommission(const reader::Connection& connection, const QString& settingsFile,
                               QWidget* parent)
    : QWizard(parent), run_(NewCommissionRun(settingsFile)), settingsFile_(settingsFile) {
    setObjectName(QStringLiteral("frmCommission"));
    setWindowTitle(ResText(SCmsCaption));
    setWizardStyle(QWizard::ClassicStyle);
    setOption(QWizard::NoBackButtonOnStartPage);
    setWindowModality(Qt::WindowModal);
    // The radio page's plot draws its legend on one line.
    setMinimumWidth(kMinimumWidth);
    // Set before the pages are built, so their constructors already find the connection in the
    // run.
    run_.connection = connection;

    setPage(pgIdentity, new TCommissionIdentityPage(run_, settingsFile_, this));
    setPage(pgConfiguration, new TCommissionConfigurationPage(run_, this));
    setPage(pgSensors, new TCommissionSensorsPage(run_, this));
    setPage(pgRadio, new TCommissionRadioPage(run_, this));
    setPage(pgVehicle, new TCommissionVehiclePage(run_, this));
    setPage(pgClock, new TCommissionClockPage(run_, this));
    setPage(pgSummary, new TCommissionSummaryPage(run_, settingsFile_, this));
}

std::vector<fleet::CommissioningStep> TfrmCommission::AllSteps() const {
    std::vector<fleet::CommissioningStep> steps;
    // Steps come out in page id order, and a page not derived from TCommissionPage is skipped.
    // Steps() is called twice, so both calls must refer to the same container.
    for (int id : pageIds())
        if (const auto* p = qobject_cast<const TCommissionPage*>(page(id)))
            steps.insert(steps.end(), p->Steps().begin(), p->Steps().end());
    return steps;
}

// The cast is unchecked: it relies on the constructor registering a TCommissionConfigurationPage
// under pgConfiguration, so change both together.
bool TfrmCommission::ConfigurationApplied() const {
    return static_cast<const TCommissionConfigurationPage*>(page(pgConfiguration))->Applied();
}
