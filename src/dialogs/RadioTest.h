// Radio test with two known tags: starts the test in the reader on one
// channel and, when stopped, shows how often each tag was received.
#pragma once

#include "Controls.h"
#include "Forms.h"

#include <cstdint>

// An edit for a tag code as hexadecimal pairs ("00 11 22 33"): hexadecimal
// digits only, in upper case, with a blank put between pairs as they are typed.
TEdit* CreateTagEdit(const QString& name, QWidget* parent);

class TfrmRadioTest : public TForm {
    Q_OBJECT

public:
    explicit TfrmRadioTest(QWidget* parent = nullptr);

    std::uint32_t etag = 0;    // etalon tag code sent with the last start
    std::uint32_t ttag = 0;    // test tag code sent with the last start
    std::uint16_t etagcnt = 0; // receptions of the etalon tag, from the last stop
    std::uint16_t ttagcnt = 0; // receptions of the test tag, from the last stop
    std::uint16_t res = 0;     // status of the last start or stop

protected:
private:
    void FormShow();
    void btnStartTestClick();
    void btnStopTestClick();
    void SetRunning(bool running);
    std::uint16_t ShowStatus(std::uint16_t stat);
    void FormHide();

    TLabel* lblEtalonTag;
    TEdit* edtEtalonTag;
    TLabel* lblTestTag;
    TEdit* edtTestTag;
    TRadioGroup* rgrChannelNumber;
    TLabel* lblTestResults;
    TLabel* lblEtalonCountCaption;
    TLabel* lblEtalonCount;
    TLabel* lblTestCountCaption;
    TLabel* lblTestCount;
    TButton* btnStartTest;
    TButton* btnStopTest;
    TButton* btnClose;
    TStatusBar* sbrStatus;
};

extern TfrmRadioTest* frmRadioTest;
