// Step 2, Configuration: the reader's whole configuration as read now, or
// after a reader-configuration file was applied through the program's own
// preview and verification. Its active channels set the later steps.
#pragma once

#include "CommissionPage.h"

class TCommissionConfigurationPage : public TCommissionPage {
    Q_OBJECT

public:
    explicit TCommissionConfigurationPage(TCommissionRun& run, QWidget* parent = nullptr);

    TMemo* memConfig;
    TLabel* lblChannels;
    TButton* btnApplyFile;

    // A file was applied (something written) during this commissioning.
    bool Applied() const { return applied_; }

protected:
    void BeginPage() override;

private:
    void ReadConfiguration(std::size_t step);
    void ShowConfiguration(const reader::ReaderConfig& config);
    void btnApplyFileClick();

    bool applied_ = false;
};
