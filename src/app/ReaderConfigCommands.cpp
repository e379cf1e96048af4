/*
 * Moves a reader's configuration between the device and a file, with the user able to back out at
 * each stage before something is written. Saving reads the reader first and asks for a file name
 * only when there is something to store; applying parses the file first, then reads, previews,
 * writes and reports. Reader traffic runs inside TfrmConfigProgress, which hands the work a step
 * callback, and a stopped run shows up as a flag in its result. The file dialogs share one
 * remembered folder, and ApplyResultText turns an apply's result into the closing message.
 */
#include "ReaderConfigCommands.h"

#include "ApplyConfig.h"
#include "ConfigProgress.h"
#include "Controls.h"
#include "FleetRecorder.h"
#include "Forms.h"
#include "ReaderConfigFile.h"
#include "StrngUtils.h"
#include "TxtConst.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <memory>

namespace {

// Group names hold commas ("Channel 1: Tag memory time, s"): a list of them
// is joined with semicolons.
QString GroupNames(const std::vector<reader::Group>& groups) {
    QStringList names;
    for (reader::Group g : groups)
        names << reader::GroupName(g);
    return names.join(QStringLiteral("; "));
}

// The folder of the configuration file last saved or applied in this run.
QString lastFolder;

// Where the file dialogs open: the folder last used, else the user's
// documents, never the program's folder with its own files.
QString StartFolder() {
    // The remembered folder may have been removed or unmounted since it was used, so it is checked
    // again each time.
    if (!lastFolder.isEmpty() && QDir(lastFolder).exists())
        return lastFolder;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QDir(documents).exists() ? documents : QDir::homePath();
}

// The unique_ptr frees the dialog after one use instead of leaving it to live as long as owner.
std::unique_ptr<TOpenDialog> FileDialog(TOpenDialog::Mode mode, QWidget* owner,
                                        const QString& filter, const QString& defaultExt) {
    auto dialog = std::make_unique<TOpenDialog>(mode, owner);
    dialog->setObjectName(mode == TOpenDialog::Save ? QStringLiteral("SaveConfigDialog")
                                                    : QStringLiteral("OpenConfigDialog"));
    dialog->SetFilter(filter);
    dialog->SetDefaultExt(defaultExt);
    dialog->SetInitialDir(StartFolder());
    return dialog;
}

int Message(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons = mbOK,
            int defaultResult = mrNone) {
    return platform::Application()->MessageDlg(text, type, buttons, defaultResult);
}

// The file to open or save to, asked in the file dialog; an existing file
// is saved over only when the user agrees (No, the default, asks again).
bool ChooseFile(TOpenDialog::Mode mode, QWidget* owner, const QString& filter,
                const QString& defaultExt, QString& fileName) {
    // Each pass makes a new dialog, so answering No to the replace question leads back to choosing
    // a name. Cancelling is the way out without a file; fileName may then still hold a name
    // refused in an earlier pass, so callers use it only when the result is true.
    for (;;) {
        const auto dialog = FileDialog(mode, owner, filter, defaultExt);
        if (!dialog->Execute())
            return false;
        fileName = dialog->FileName();
        // Remembered before the replace question, so after a No the next dialog opens in the
        // folder just chosen.
        lastFolder = QFileInfo(fileName).absolutePath();
        if (mode == TOpenDialog::Open || !QFileInfo::exists(fileName) ||
            Message(FormatText(ResText(SReplaceFile), {fileName}), mtConfirmation, mbYesNo, mrNo) ==
                mrYes)
            return true;
    }
}

bool ChooseConfigFile(TOpenDialog::Mode mode, QWidget* owner, QString& fileName) {
    return ChooseFile(mode, owner, ResText(SCfgFileFilter), QStringLiteral("ini"), fileName);
}

} // namespace

// Goes through the same ChooseFile as the configuration commands, so a file saved here also moves
// the folder their next dialog opens in.
bool ChooseSaveFile(QWidget* owner, const QString& filter, const QString& defaultExt,
                    QString& fileName) {
    return ChooseFile(TOpenDialog::Save, owner, filter, defaultExt, fileName);
}

void SaveReaderConfiguration(QWidget* owner, const reader::Connection& connection) {
    reader::ReadResult read;
    TfrmConfigProgress progress(owner);
    progress.Run([&](const reader::ProgressFn& step) {
        read = reader::ReadConfiguration(connection, step);
    });
    // A read the user stopped ends the command silently and is not recorded; a read that ran
    // through is recorded even if values failed.
    if (read.stopped)
        return;
    RecordRead(read, QStringLiteral("save"));
    // Each value is optional and empty when it was not read. With none present there is nothing to
    // offer for saving, so the failures are shown as an error instead of the question below.
    bool anything = false;
    for (const auto& value : read.config.values)
        anything = anything || value.has_value();
    if (!anything) {
        Message(ResText(SCfgNothingRead) + QStringLiteral("\n\n") + read.FailuresText(), mtError);
        return;
    }
    // A partial read may still be saved, but only on an explicit Yes after the failures are
    // listed.
    if (!read.Complete() &&
        Message(ResText(SCfgReadIncomplete) + QStringLiteral("\n\n") + read.FailuresText(),
                mtConfirmation, mbYesNo) != mrYes)
        return;
    QString fileName;
    if (!ChooseConfigFile(TOpenDialog::Save, owner, fileName))
        return;
    QString error;
    if (!reader::SaveConfigFile(fileName, read.config, &error)) {
        Message(FormatText(ResText(SCfgSaveFailed), {fileName, error}), mtError);
        return;
    }
    Message(FormatText(ResText(SCfgSaved), {fileName}), mtInformation);
}

// failed is set only once the apply has run; the early returns leave it untouched, so the caller
// gives it a starting value.
bool ApplyReaderConfiguration(QWidget* owner, const reader::Connection& connection,
                              std::uint16_t* failed) {
    QString fileName;
    if (!ChooseConfigFile(TOpenDialog::Open, owner, fileName))
        return false;
    // Parsed before the reader is contacted, so an unusable file costs no read-out.
    const reader::ParsedFile file = reader::LoadConfigFile(fileName);
    if (!file.Ok()) {
        Message(FormatText(ResText(SCfgFileUnusable), {fileName}) + QLatin1Char('\n') +
                    file.ProblemsText(),
                mtError);
        return false;
    }

    TfrmConfigProgress progress(owner);
    reader::ReadResult current;
    progress.Run([&](const reader::ProgressFn& step) {
        current = reader::ReadConfiguration(connection, step);
    });
    if (current.stopped)
        return false;
    RecordRead(current, QStringLiteral("apply"));

    // The preview stays alive past its closing because IncludeNetwork is asked of it when the
    // apply starts.
    TfrmApplyConfig preview(owner);
    preview.SetPreview(fileName, current, file.config);
    if (preview.ShowModal() != mrOk)
        return false;

    reader::ApplyResult result;
    // The same progress window serves the second run. The read behind the preview is passed on as
    // current, so the apply starts from the values the user was shown.
    progress.Run([&](const reader::ProgressFn& step) {
        result = reader::ApplyConfiguration(connection, file.config, preview.IncludeNetwork(), step,
                                            &current);
    });
    RecordApply(file.config, result);
    Message(ApplyResultText(result), result.Verified() ? mtInformation : mtError);
    *failed = result.WriteFailed() ? result.written.back().status : std::uint16_t{dsOK};
    // A write that was tried and failed is also listed in written. If the first write fails, the
    // result is therefore true and failed holds that write's status.
    return !result.written.empty();
}

QString ApplyResultText(const reader::ApplyResult& r) {
    const reader::ApplyOutcome outcome = reader::OutcomeOf(r);
    const QString written = QString::number(r.written.size());
    // Outcomes that one message covers return from the switch; the three that need a list of
    // groups or values break out and build it line by line below.
    switch (outcome) {
    case reader::ApplyOutcome::ReadStopped:
        return ResText(SCfgApplyStopped);
    case reader::ApplyOutcome::Unreadable:
        return ResText(SCfgUnreadable) + QLatin1Char(' ') + GroupNames(r.unreadable);
    case reader::ApplyOutcome::Unchanged:
        return ResText(SCfgApplyUnchanged);
    case reader::ApplyOutcome::VerifyStopped:
        return FormatText(ResText(SCfgApplyVerifyStopped), {written});
    case reader::ApplyOutcome::VerifyFailed:
        // This outcome relies on after being present, as its failures are read without a check.
        return FormatText(ResText(SCfgApplyVerifyFailed), {written}) + QLatin1Char('\n') +
               r.after->FailuresText();
    case reader::ApplyOutcome::Verified:
        return FormatText(ResText(SCfgApplyVerified), {written});
    case reader::ApplyOutcome::WriteFailed:
    case reader::ApplyOutcome::WriteStopped:
    case reader::ApplyOutcome::Mismatch:
        break;
    }
    QStringList lines;
    if (outcome == reader::ApplyOutcome::WriteFailed) {
        // The failed write is the last entry in written, since nothing is written after it.
        const reader::WriteResult& failed = r.written.back();
        lines << FormatText(
            ResText(SCfgApplyWriteFailed),
            {reader::GroupName(failed.group), PickWord(ResText(SStatusWords), failed.status)});
    } else if (outcome == reader::ApplyOutcome::WriteStopped) {
        lines << ResText(SCfgApplyStopped);
    }
    // Splits the groups by what reached the reader. With A written, B failed and C not tried,
    // written holds A and B and notWritten holds C; the text lists A as written, and B and C as
    // not written.
    if (outcome != reader::ApplyOutcome::Mismatch) {
        std::vector<reader::Group> done;
        for (const reader::WriteResult& w : r.written)
            if (w.status == dsOK)
                done.push_back(w.group);
        std::vector<reader::Group> notDone = r.notWritten;
        // Put at the front so the list keeps the order in which the groups were to be written.
        if (r.WriteFailed())
            notDone.insert(notDone.begin(), r.written.back().group);
        // Left out when the very first write failed, which would give a heading with no names.
        if (!done.empty())
            lines << ResText(SCfgApplyWritten) + QLatin1Char(' ') + GroupNames(done);
        lines << ResText(SCfgApplyNotWritten) + QLatin1Char(' ') + GroupNames(notDone);
        return lines.join(QLatin1Char('\n'));
    }
    lines << ResText(SCfgApplyMismatch);
    // One line per field that differs, with both values in display form.
    for (const reader::Difference& d : r.mismatches)
        lines << FormatText(ResText(SCfgMismatchLine),
                            {reader::FieldName(d.field), reader::DisplayText(d.field, d.before),
                             reader::DisplayText(d.field, d.after)});
    return lines.join(QLatin1Char('\n'));
}
