// Shows how many tags the reader holds in each channel's stack, polled from
// the application's idle event while the window is shown.
#pragma once

#include "Controls.h"
#include "Forms.h"

#include <cstdint>

class TfrmLookTags : public TForm {
    Q_OBJECT

public:
    explicit TfrmLookTags(QWidget* parent = nullptr);

    // The idle handler in force when the window was shown.
    platform::TIdleEvent StoredHandler;

protected:
private:
    void FormShow();
    void TagsIdle(QObject* sender, bool& done);
    void ShowCount(std::uint16_t channel, TLabel* label);
    std::uint16_t ShowStatus(std::uint16_t stat);
    void FormHide();

    TLabel* lblTagsInChannel1;
    TLabel* lblTagsInChannel2;
    TButton* btnCancel;
    TStatusBar* sbrStatus;
    bool polling_ = false;
};

extern TfrmLookTags* frmLookTags;
