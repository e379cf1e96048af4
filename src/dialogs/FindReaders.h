// Asks every address of a range for its version and lists the readers that
// answer, and the addresses that answer with an error; a failing interface
// ends the search. While it searches, the window cannot be closed.
#pragma once

#include "Controls.h"
#include "Forms.h"
#include "Klx45Dll.h"

class TfrmFindReaders : public TForm {
    Q_OBJECT

public:
    static constexpr int kPauseMs = 50; // between two addresses

    explicit TfrmFindReaders(QWidget* parent = nullptr);

    // True while a search runs; it forbids closing the window.
    bool InProgress = false;

    TLabel* lblReadersFound;
    TMemo* memReaders;
    TLabel* lblStartAddr;
    TSpinEdit* sedStartAddr;
    TLabel* lblEndAddr;
    TSpinEdit* sedEndAddr;
    TButton* btnStartFind;
    TButton* btnClose;
    TLabel* lblSearchState;
    TProgressBar* pgbFindProgress;

protected:
private:
    TSpinEdit* CreateAddressEdit(const char* name, int value);

    void FormShow();
    void FormHide();
    void FormCloseQuery(bool& canClose);
    void btnStartFindClick();
    void SetControlsEnabled(bool enabled);
    void AddReaderLine(const QString& line);

    bool interfaceStarted_ = false;
};

extern TfrmFindReaders* frmFindReaders;
