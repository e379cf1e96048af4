// The commissioning wizard: a guided acceptance test of the connected reader,
// one page a step, ending in a report and a record in the fleet inventory.
// Esc cancels and records no commissioning (writes made on the way are
// recorded as every write is).
#pragma once

#include "CommissionPage.h"
#include "ReaderConfig.h"

#include <QWizard>

#include <vector>

class TfrmCommission : public QWizard {
    Q_OBJECT

public:
    // The pages' ids, in the order the installer meets them.
    enum PageId { pgIdentity, pgConfiguration, pgSensors, pgRadio, pgVehicle, pgClock, pgSummary };

    // settingsFile: where the [COMMISSIONING] keys and the last use are kept.
    TfrmCommission(const reader::Connection& connection, const QString& settingsFile,
                   QWidget* parent = nullptr);

    TCommissionRun& Run() { return run_; }
    const QString& SettingsFile() const { return settingsFile_; }
    // Every page's steps, in the wizard's order.
    std::vector<fleet::CommissioningStep> AllSteps() const;
    // A reader-configuration file was applied on the way.
    bool ConfigurationApplied() const;

private:
    static constexpr int kMinimumWidth = 680;

    TCommissionRun run_;
    QString settingsFile_;
};
