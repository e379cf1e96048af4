/*
 * Compares the reader's clock with the computer's and passes or fails one step on the difference
 * in seconds. A visit enters through BeginPage, which adds the step and hands it to CompareClocks.
 * The button writes the computer's time to the reader and then restarts the page, so the new
 * result comes from a fresh read and not from the write. The synchronised_ flag outlives such
 * restarts and goes into the values of each new step.
 */
#include "CommissionClockPage.h"

#include "ClockWords.h"
#include "FleetRecorder.h"
#include "Klx45Dll.h"
#include "Main.h"
#include "RUtils.h"
#include "Sleep.h"
#include "StrngUtils.h"
#include "ToolWindow.h"
#include "TxtConst.h"

#include <QGridLayout>
#include <QVBoxLayout>

#include <cstdlib>

namespace {

QString ClockText(const QDateTime& t) {
    return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

TCommissionClockPage::TCommissionClockPage(TCommissionRun& run, QWidget* parent)
    : TCommissionPage(run, parent) {
    setObjectName(QStringLiteral("pgClock"));
    setTitle(ResText(SCmsClockTitle));
    setSubTitle(FormatText(ResText(SCmsClockText), {QString::number(kClockTolerance)}));

    edtReaderClock = CreateEdit("edtReaderClock", true, 180);
    edtComputerClock = CreateEdit("edtComputerClock", true, 180);
    edtDifference = CreateEdit("edtDifference", true, 180);
    btnSynchronise = CreateButton("btnSynchronise", ResText(SCmsSynchronise), this);
    btnSynchronise->setAutoDefault(false);
    btnSynchronise->OnClick = [this] { btnSynchroniseClick(); };

    auto* grid = new QGridLayout;
    grid->addWidget(CreateInputLabel("lblReaderClock", ResText(SCmsReaderClock), edtReaderClock), 0,
                    0);
    grid->addWidget(edtReaderClock, 0, 1);
    grid->addWidget(
        CreateInputLabel("lblComputerClock", ResText(SCmsComputerClock), edtComputerClock), 1, 0);
    grid->addWidget(edtComputerClock, 1, 1);
    grid->addWidget(CreateInputLabel("lblDifference", ResText(SCmsDifference), edtDifference), 2,
                    0);
    grid->addWidget(edtDifference, 2, 1);
    grid->addWidget(btnSynchronise, 2, 2);
    grid->setColumnStretch(3, 1);
    Body()->addLayout(grid);
}

void TCommissionClockPage::BeginPage() {
    CompareClocks(AddStep(fleet::StepKind::Clock));
}

void TCommissionClockPage::CompareClocks(std::size_t step) {
    StartStep(step);
    // Emptied first, so a read that fails leaves no earlier times beside the failed step.
    for (TEdit* edit : {edtReaderClock, edtComputerClock, edtDifference})
        edit->clear();
    // Recorded before the read, so a step that fails on the call below still tells whether the
    // clock was set.
    Measure(step, fleet::kMeasureSynchronised,
            synchronised_ ? QStringLiteral("yes") : QStringLiteral("no"));
    std::uint32_t timeWord = 0, dateWord = 0;
    if (!ReaderCall(step, GetDateTime(ReaderAddr(), &timeWord, &dateWord), SNotRead,
                    ResText(SNameDateTime)))
        return;
    const QDateTime computer = platform::Now();
    const QDateTime reader = MomentOfWords(timeWord, dateWord);
    // Words that hold no moment are a bad answer, not a clock.
    if (timeWord == 0 || dateWord == 0 || !reader.isValid()) {
        ReaderCall(step, dsDataError, SNotRead, ResText(SNameDateTime));
        return;
    }
    const QDateTime local(computer.date(), computer.time());
    // Positive when the reader is ahead. A reader at 12:00:05 against a computer at 12:00:02 gives
    // 3, over the tolerance of 2, and fails; a reader at 12:00:00 gives -2 and passes.
    const qint64 difference = local.secsTo(reader);
    edtReaderClock->SetText(ClockText(reader));
    edtComputerClock->SetText(ClockText(local));
    edtDifference->SetText(QString::number(difference));
    Measure(step, fleet::kMeasureReaderClock, ClockText(reader));
    Measure(step, fleet::kMeasureComputerClock, ClockText(local));
    Measure(step, fleet::kMeasureClockDifference, QString::number(difference));
    if (std::llabs(difference) <= kClockTolerance)
        PassStep(step);
    else
        FailStep(step, FormatText(ResText(SCmsClockOff), {QString::number(difference)}));
}

// Sets the computer's time, recorded as every clock write is, and compares
// again as a new try of the step.
void TCommissionClockPage::btnSynchroniseClick() {
    // One moment serves the time word, the date word and the recorded text, so they cannot
    // disagree when a second or midnight passes between them.
    const QDateTime now = platform::Now();
    const std::uint16_t stat = RecordWrite(
        fleet::EventKind::ClockSet,
        SetDateTime(ReaderAddr(), TimeWord(now.date(), now.time()), DateWord(now.date())),
        now.toString(Qt::ISODate));
    // Shown directly and not through ReaderCall, which would write this status into the values of
    // the comparison already made.
    if (frmMain != nullptr)
        frmMain->ShowStatus(stat);
    if (!Succeeded(stat, SNotWritten, ResText(SNameDateTime)))
        return;
    // Set before the restart, because CompareClocks reads it for the new step.
    synchronised_ = true;
    initializePage();
}
