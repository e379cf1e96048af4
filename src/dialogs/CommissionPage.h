// One page of the commissioning wizard, and what its pages share.
//
// A page holds the acceptance steps it runs and shows each one's result
// under its own controls, with a "Skip step" control for the installer. How
// a page uses it:
//
//   - Derive from TCommissionPage; put the page's controls in Body().
//   - Override BeginPage(): it runs each time the wizard comes to the page
//     (the steps of the last visit are gone by then). Add the steps with
//     AddStep() (the channels come from Run().active), start each with
//     StartStep() when its watch begins: from then, the time limit runs.
//   - End each step with PassStep() or FailStep(); Measure() records a value
//     on the way. A reader call goes through ReaderCall(): it shows the
//     status as the program does and, when the call failed, fails the step
//     with the call named and its status, so a failure is never a pass.
//   - Override StepEnded() to stop what watched a step: it also runs when
//     the time limit or the installer's skip ended it.
//   - Next is open once every step of the page has a result (isComplete).
#pragma once

#include "Commissioning.h"
#include "Controls.h"
#include "ReaderConfig.h"
#include "ResString.h"

#include <QWizardPage>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class QVBoxLayout;

// What the pages of one commissioning share.
struct TCommissionRun {
    reader::Connection connection;          // how every step reaches the reader
    fleet::Commissioning commissioning;     // identity, configuration, language and `at`
    std::array<bool, 2> active{true, true}; // the channels the configuration has on
    int stepTimeLimitS = 120;               // an unended step fails after this
    int radioPassPercent = 80;              // the test tag's share a radio step needs
};

// [COMMISSIONING] STEP_TIME_LIMIT_S and RADIO_PASS_PERCENT of the settings
// file; a missing or unusable value gives the default.
TCommissionRun NewCommissionRun(const QString& settingsFile);

class TCommissionPage : public QWizardPage {
    Q_OBJECT

public:
    explicit TCommissionPage(TCommissionRun& run, QWidget* parent = nullptr);

    const std::vector<fleet::CommissioningStep>& Steps() const { return steps_; }
    bool isComplete() const override;
    void initializePage() override;
    void cleanupPage() override;

    // The installer's reason, and the button that skips every unended step.
    TEdit* edtSkipReason;
    TButton* btnSkip;

protected:
    TCommissionRun& Run() const { return run_; }
    QVBoxLayout* Body() const { return body_; }
    // For a page without steps of its own.
    void HideSkip();
    // An input of the page; a read-only one shows what a step read.
    TEdit* CreateEdit(const char* name, bool readOnly, int minWidth);
    // A read-only list of lines, named for a screen reader.
    TMemo* CreateLines(const char* name, const QString& accessibleName);

    virtual void BeginPage() = 0;
    virtual void StepEnded(std::size_t step) { static_cast<void>(step); }

    // Answers the new step's index.
    std::size_t AddStep(fleet::StepKind kind, int channel = 0);
    void StartStep(std::size_t step);
    // Sets `key` to `value`, replacing the step's earlier value of it.
    void Measure(std::size_t step, const char* key, const QString& value);
    // Keeps one more cycle of a radio step, oldest first.
    void AddCycle(std::size_t step, const fleet::RadioCycle& cycle);
    void PassStep(std::size_t step);
    void FailStep(std::size_t step, const QString& reason);
    bool Ended(std::size_t step) const;
    // Shows stat in the main window's status bar; true when 0. Otherwise the
    // step fails as "`what` could not be read: <status>" (`form` names the
    // kind of failure, SNotRead or SNotWritten).
    bool ReaderCall(std::size_t step, std::uint16_t stat, const platform::TResStringRec& form,
                    const QString& what);

private:
    void End(std::size_t step, fleet::StepResult result, const QString& reason);
    void TimeLimitReached(std::size_t step, unsigned visit);
    void btnSkipClick();
    void ShowResults();
    void ShowSkipState();
    void PutSkipLast();

    TCommissionRun& run_;
    std::vector<fleet::CommissioningStep> steps_;
    std::vector<TLabel*> resultLabels_;
    TLabel* lblSkipReason_;
    QVBoxLayout* body_;
    QVBoxLayout* results_;
    // Counts the visits, so a time limit armed on an earlier one does nothing.
    unsigned visit_ = 0;
};
