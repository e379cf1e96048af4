// Step 1, Identity: serial number, model and firmware from a fresh read-out;
// site, gate and installer typed, prefilled from the inventory's labels of
// the reader and from the last commissioning.
#pragma once

#include "CommissionPage.h"

class TCommissionIdentityPage : public TCommissionPage {
    Q_OBJECT

public:
    TCommissionIdentityPage(TCommissionRun& run, const QString& settingsFile,
                            QWidget* parent = nullptr);

    bool isComplete() const override;
    bool validatePage() override;

    TEdit* edtSerial;
    TEdit* edtModel;
    TEdit* edtFirmware;
    TEdit* edtSite;
    TEdit* edtGate;
    TEdit* edtInstaller;
    TButton* btnReadAgain;

protected:
    void BeginPage() override;

private:
    void ReadIdentity(std::size_t step);
    void AskLabels(const fleet::Serial& serial);
    void btnReadAgainClick();

    QString settingsFile_;
};

// The last commissioning's site, gate and installer, kept in the settings
// file for the next one.
void KeepLastUse(const fleet::Commissioning& c, const QString& settingsFile);
