// The progress of a reader configuration's read or apply: what is being
// read or written now, how far it is, and "Stop", which ends the work before
// its next library call.
#pragma once

#include "Controls.h"
#include "Forms.h"
#include "ReaderConfigDevice.h"

#include <functional>

class TfrmConfigProgress : public TForm {
    Q_OBJECT

public:
    explicit TfrmConfigProgress(QWidget* parent = nullptr);

    // Shows the window, blocking the others, while `work` runs with the
    // window's progress function; hides it when the work is done.
    void Run(const std::function<void(const reader::ProgressFn&)>& work);

    TLabel* lblStep;
    TProgressBar* pgbProgress;
    TButton* btnStop;

private:
    void FormShow();
    void PaintOnScreen();
    bool IsOnScreen() const;
    void FormCloseQuery(bool& canClose);
    void btnStopClick();
    bool Step(const reader::Progress& progress);

    bool running_ = false;
    bool stopRequested_ = false;
};
