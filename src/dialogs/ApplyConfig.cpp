/*
 * Shows a modal preview of the differences between the configuration a reader holds and a wanted
 * one, and lets the user accept or cancel. SetPreview stores both sides, and ShowDifferences
 * derives the rows, the summary and the state of the Apply button from them and from the network
 * box. It runs again on each preview, showing and click on the box, so these three stay in step.
 * The buttons only set the modal result; the caller acts on it and on IncludeNetwork.
 */
#include "ApplyConfig.h"

#include "LcUnitXE.h"
#include "StrngUtils.h"
#include "ToolWindow.h"
#include "TxtConst.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

TfrmApplyConfig::TfrmApplyConfig(QWidget* parent) : TForm(parent) {
    setObjectName(QStringLiteral("frmApplyConfig"));
    SetCaption(QStringLiteral("Apply reader configuration"));
    SetDesignFont(QStringLiteral("Tahoma"), 8);
    resize(640, 460);

    lblFile = new TLabel(QString(), this);
    lblFile->setObjectName(QStringLiteral("lblFile"));
    lblFile->setWordWrap(true);
    lblSummary = new TLabel(QString(), this);
    lblSummary->setObjectName(QStringLiteral("lblSummary"));
    lblSummary->setWordWrap(true);

    lvDifferences = new TListView(this);
    lvDifferences->setObjectName(QStringLiteral("lvDifferences"));
    lvDifferences->setShowGrid(true);
    // With clickable headers off, a click cannot sort the rows, which stay in the order Compare
    // gives them.
    lvDifferences->horizontalHeader()->setSectionsClickable(false);
    lvDifferences->AddColumn(QStringLiteral("Value"), 300);
    lvDifferences->AddColumn(QStringLiteral("Reader now"), 140);
    lvDifferences->AddColumn(QStringLiteral("File"), 140);
    lblDifferences =
        CreateInputLabel("lblDifferences", QStringLiteral("Differences:"), lvDifferences);
    // A table takes no name from its buddy on its own.
    lblDifferences->SetFocusControl(lvDifferences);

    cbxIncludeNetwork = new TCheckBox(
        QStringLiteral("Also write the network settings (reader IP address and name)"), this);
    cbxIncludeNetwork->setObjectName(QStringLiteral("cbxIncludeNetwork"));
    cbxIncludeNetwork->OnClick = [this] { ShowDifferences(); };

    btnApply = CreateButton("btnApply", QStringLiteral("Apply"), this);
    btnApply->SetDefault(true);
    btnApply->SetModalResult(mrOk);
    btnCancel = CreateButton("btnCancel", QStringLiteral("Cancel"), this);
    btnCancel->SetCancel(true);
    btnCancel->SetModalResult(mrCancel);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    buttons->addWidget(btnApply);
    buttons->addWidget(btnCancel);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(8);
    column->addWidget(lblFile);
    column->addWidget(lblSummary);
    column->addWidget(lblDifferences);
    column->addWidget(lvDifferences, 1);
    column->addWidget(cbxIncludeNetwork);
    column->addLayout(buttons);

    OnShow = [this] { FormShow(); };
}

// Call this before showing the window. Both configurations are copied into members, so the
// caller's objects need not outlive the call.
void TfrmApplyConfig::SetPreview(const QString& fileName, const reader::ReadResult& current,
                                 const reader::ReaderConfig& wanted) {
    current_ = current;
    wanted_ = wanted;
    lblFile->SetCaption(fileName);
    // Network settings need a fresh choice for each preview; a tick left from an earlier one must
    // not carry over.
    cbxIncludeNetwork->SetChecked(false);
    ShowDifferences();
}

void TfrmApplyConfig::FormShow() {
    CenterOn(parentWidget());
    LcTranslateComponent(this);
    // Comes after the translation pass, so the rows and summary built at run time are the last
    // texts set.
    ShowDifferences();
    lvDifferences->setFocus();
}

// The rows and the summary follow the network choice; "Apply" is offered only
// when there is something to write and every value to compare was read.
void TfrmApplyConfig::ShowDifferences() {
    const bool network = IncludeNetwork();
    const std::vector<reader::Group> unreadable = reader::Unreadable(current_, wanted_, network);
    const std::vector<reader::Group> groups =
        reader::GroupsToWrite(current_.config, wanted_, network);

    lvDifferences->ClearRows();
    bool networkLeftOut = false;
    // Compare is not told of the network choice, so its network rows are filtered here. With three
    // differences, one of them in a network group, and the box clear, two rows appear and the
    // summary counts 2.
    for (const reader::Difference& d : reader::Compare(current_.config, wanted_)) {
        if (!network && reader::IsNetworkGroup(reader::Info(d.field).group)) {
            networkLeftOut = true;
            continue;
        }
        lvDifferences->AddRow({reader::FieldName(d.field), reader::DisplayText(d.field, d.before),
                               reader::DisplayText(d.field, d.after)});
    }

    QString summary;
    // Unreadable groups take precedence over the other summaries, since a comparison with values
    // that were not read is incomplete. The rows found so far stay visible.
    if (!unreadable.empty()) {
        QStringList names;
        for (reader::Group g : unreadable)
            names << reader::GroupName(g);
        summary = ResText(SCfgUnreadable) + QLatin1Char(' ') + names.join(QStringLiteral("; "));
    } else if (groups.empty()) {
        summary = ResText(SCfgNoDifferences);
    } else {
        summary =
            FormatText(ResText(SCfgDifferences), {QString::number(lvDifferences->RowCount())});
    }
    // Added to whichever summary was chosen, so that even a report of no differences tells the
    // user that network values differ.
    if (networkLeftOut)
        summary += QLatin1Char(' ') + ResText(SCfgNetworkExcluded);
    lblSummary->SetCaption(summary);
    btnApply->setEnabled(unreadable.empty() && !groups.empty());
}
