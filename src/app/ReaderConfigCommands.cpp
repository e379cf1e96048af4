#include "ReaderConfigCommands.h"

#include "ApplyConfig.h"
#include "ConfigProgress.h"
#include "Controls.h"
#include "FleetRecorder.h"
#include "Forms.h"
#include "ReaderConfigFile.h"
#include "StrngUtils.h"
#include "TxtConst.h"

#include <QStringList>

#include <memory>

namespace {

QString GroupNames(const std::vector<reader::Group>& groups) {
    QStringList names;
    for (reader::Group g : groups)
        names << reader::GroupName(g);
    return names.join(QStringLiteral(", "));
}

std::unique_ptr<TOpenDialog> FileDialog(TOpenDialog::Mode mode, QWidget* owner) {
    auto dialog = std::make_unique<TOpenDialog>(mode, owner);
    dialog->setObjectName(mode == TOpenDialog::Save ? QStringLiteral("SaveConfigDialog")
                                                    : QStringLiteral("OpenConfigDialog"));
    dialog->SetFilter(ResText(SCfgFileFilter));
    dialog->SetDefaultExt(QStringLiteral("ini"));
    return dialog;
}

int Message(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons = mbOK) {
    return platform::Application()->MessageDlg(text, type, buttons);
}

} // namespace

void SaveReaderConfiguration(QWidget* owner, const reader::Connection& connection) {
    reader::ReadResult read;
    TfrmConfigProgress progress(owner);
    progress.Run([&](const reader::ProgressFn& step) {
        read = reader::ReadConfiguration(connection, step);
    });
    if (read.stopped)
        return;
    RecordRead(read, QStringLiteral("save"));
    bool anything = false;
    for (const auto& value : read.config.values)
        anything = anything || value.has_value();
    if (!anything) {
        Message(ResText(SCfgNothingRead) + QStringLiteral("\n\n") + read.FailuresText(), mtError);
        return;
    }
    if (!read.Complete() &&
        Message(ResText(SCfgReadIncomplete) + QStringLiteral("\n\n") + read.FailuresText(),
                mtConfirmation, mbYesNo) != mrYes)
        return;
    const auto dialog = FileDialog(TOpenDialog::Save, owner);
    if (!dialog->Execute())
        return;
    QString error;
    if (!reader::SaveConfigFile(dialog->FileName(), read.config, &error)) {
        Message(FormatText(ResText(SCfgSaveFailed), {dialog->FileName(), error}), mtError);
        return;
    }
    Message(FormatText(ResText(SCfgSaved), {dialog->FileName()}), mtInformation);
}

bool ApplyReaderConfiguration(QWidget* owner, const reader::Connection& connection,
                              std::uint16_t* failed) {
    const auto dialog = FileDialog(TOpenDialog::Open, owner);
    if (!dialog->Execute())
        return false;
    const reader::ParsedFile file = reader::LoadConfigFile(dialog->FileName());
    if (!file.Ok()) {
        Message(FormatText(ResText(SCfgFileUnusable), {dialog->FileName()}) + QLatin1Char('\n') +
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

    TfrmApplyConfig preview(owner);
    preview.SetPreview(dialog->FileName(), current, file.config);
    if (preview.ShowModal() != mrOk)
        return false;

    reader::ApplyResult result;
    progress.Run([&](const reader::ProgressFn& step) {
        result = reader::ApplyConfiguration(connection, file.config, preview.IncludeNetwork(), step,
                                            &current);
    });
    RecordApply(file.config, result);
    Message(ApplyResultText(result), result.Verified() ? mtInformation : mtError);
    *failed = result.WriteFailed() ? result.written.back().status : std::uint16_t{dsOK};
    return !result.written.empty();
}

QString ApplyResultText(const reader::ApplyResult& r) {
    if (!r.unreadable.empty())
        return ResText(SCfgUnreadable) + QLatin1Char(' ') + GroupNames(r.unreadable);
    if (r.Unchanged())
        return ResText(SCfgApplyUnchanged);
    QStringList lines;
    if (r.WriteFailed()) {
        const reader::WriteResult& failed = r.written.back();
        lines << FormatText(
            ResText(SCfgApplyWriteFailed),
            {reader::GroupName(failed.group), PickWord(ResText(SStatusWords), failed.status)});
    } else if (r.stopped) {
        lines << ResText(SCfgApplyStopped);
    }
    if (r.WriteFailed() || r.stopped) {
        std::vector<reader::Group> done;
        for (const reader::WriteResult& w : r.written)
            if (w.status == dsOK)
                done.push_back(w.group);
        std::vector<reader::Group> notDone = r.notWritten;
        if (r.WriteFailed())
            notDone.insert(notDone.begin(), r.written.back().group);
        if (!done.empty())
            lines << ResText(SCfgApplyWritten) + QLatin1Char(' ') + GroupNames(done);
        lines << ResText(SCfgApplyNotWritten) + QLatin1Char(' ') + GroupNames(notDone);
        return lines.join(QLatin1Char('\n'));
    }
    if (!r.mismatches.empty()) {
        lines << ResText(SCfgApplyMismatch);
        for (const reader::Difference& d : r.mismatches)
            lines << FormatText(ResText(SCfgMismatchLine),
                                {reader::FieldName(d.field), reader::DisplayText(d.field, d.before),
                                 reader::DisplayText(d.field, d.after)});
        return lines.join(QLatin1Char('\n'));
    }
    return FormatText(ResText(SCfgApplyVerified), {QString::number(r.written.size())});
}
