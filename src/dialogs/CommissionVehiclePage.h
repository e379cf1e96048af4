// The commissioning's vehicle step: a tagged vehicle passes the gate. The
// reader's transactions are taken as the on-line audit takes them and listed
// with their tag and event; the step passes once every active channel has
// given a tagged transaction. Every transaction taken off the reader goes to
// the audit log, whatever the audit-log setting, so none is lost.
#pragma once

#include "AuditRows.h"
#include "CommissionPage.h"
#include "Controls.h"
#include "Klx45Dll.h"

#include <QTimer>

#include <map>

class TCommissionVehiclePage : public TCommissionPage {
    Q_OBJECT

public:
    explicit TCommissionVehiclePage(TCommissionRun& run, QWidget* parent = nullptr);

protected:
    void BeginPage() override;
    void StepEnded(std::size_t step) override;

private:
    void Poll();
    void TakeTransaction(const TTransactionRec& t);
    void LogTransaction(const TTransactionRec& t, const QString& event);
    bool AllChannelsSeen() const;
    void ShowSeen();

    TListView* lvTransactions;
    TLabel* lblSeen;
    TLabel* lblLogFailure;
    TAuditRows* rows_;
    std::map<int, int> seen_; // tagged transactions per active channel
    QStringList seenTexts_;   // the first tagged transaction of each channel
    QTimer poll_;
    unsigned visit_ = 0; // counts the visits and their ends
};
