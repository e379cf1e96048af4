// The preview of applying a configuration file to the reader: what the
// reader holds now against what the file holds, value by value, the choice
// to include the network settings, and "Apply", which confirms. Nothing is
// sent from here; the window hands back the user's decision.
#pragma once

#include "Controls.h"
#include "Forms.h"
#include "ReaderConfigDevice.h"

class TfrmApplyConfig : public TForm {
    Q_OBJECT

public:
    explicit TfrmApplyConfig(QWidget* parent = nullptr);

    // What the window compares; shown from the next showing on.
    void SetPreview(const QString& fileName, const reader::ReadResult& current,
                    const reader::ReaderConfig& wanted);
    bool IncludeNetwork() const { return cbxIncludeNetwork->Checked(); }

    TLabel* lblFile;
    TLabel* lblSummary;
    TLabel* lblDifferences;
    TListView* lvDifferences;
    TCheckBox* cbxIncludeNetwork;
    TButton* btnApply;
    TButton* btnCancel;

private:
    void FormShow();
    void ShowDifferences();

    reader::ReadResult current_;
    reader::ReaderConfig wanted_;
};
