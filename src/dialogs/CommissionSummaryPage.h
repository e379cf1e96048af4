// Step 7, Summary: every step's result, the report saved as PDF, and Finish,
// which records the commissioning in the fleet inventory. The moment of the
// commissioning is fixed when the page is reached, so the saved report and
// the record hold the same one.
#pragma once

#include "CommissionPage.h"

class TCommissionSummaryPage : public TCommissionPage {
    Q_OBJECT

public:
    TCommissionSummaryPage(TCommissionRun& run, const QString& settingsFile,
                           QWidget* parent = nullptr);

    // Finish needs the reader's identity: a commissioning is kept under it.
    bool isComplete() const override;
    bool validatePage() override;

    TMemo* memSteps;
    TButton* btnSaveReport;
    TLabel* lblReport;
    TLabel* lblNotIdentified;

    // The SHA-256 of the report last saved, in hex; empty when none was.
    const QString& ReportSha256() const { return reportSha256_; }

protected:
    void BeginPage() override;

private:
    void btnSaveReportClick();

    QString settingsFile_;
    QString reportSha256_;
    bool identified_ = false;
};
