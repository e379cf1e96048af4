// The on-line audit: while shown, polls the reader's transactions from the
// application's idle event, lists them newest first and, when the settings
// ask for it, appends each to the log file beside the program.
#pragma once

#include "AuditRows.h"
#include "Controls.h"
#include "Forms.h"
#include "Klx45Dll.h"

#include <cstdint>

class TfrmAudit : public TForm {
    Q_OBJECT

public:
    explicit TfrmAudit(QWidget* parent = nullptr);
    ~TfrmAudit() override;

    TListView* lvAudit;
    TStatusBar* sbrStatus;
    TCheckBox* cbxClearReaderTransactions;
    TButton* btnClearAudit;
    TButton* btnAuditClose;

    // The log file prepared at creation; empty when the log is off.
    QString AuditFileName;
    platform::TIdleEvent StoredHandler;

protected:
private:
    void FormCreate();
    void FormShow();
    void AuditIdle(bool& done);
    void AddTransaction(const TTransactionRec& t);
    bool AppendLogLine(const QString& line) const;
    void FormHide();
    void btnClearAuditClick();
    void ShowClearFailure(const QString& failure);
    std::uint16_t ShowStatus(std::uint16_t stat);
    void InstallIdle();

    TAuditRows* rows_;
    TTransactionRec transaction_{};
    bool polling_ = false;
    // The status last shown, so that a steady status is not composed again.
    std::uint16_t shownStat_ = 0;
    QString shownStatText_;
};

extern TfrmAudit* frmAudit;
