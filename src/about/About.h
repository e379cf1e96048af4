// The program's version facts, read once from its own version resource.
// Never translated: it keeps its design captions in every language.
#pragma once

#include "Controls.h"
#include "Forms.h"

class TfrmAbout : public TForm {
    Q_OBJECT

public:
    explicit TfrmAbout(QWidget* parent = nullptr);

    TPanel* Panel1;
    TLabel* ProductName;
    TLabel* Version;
    TLabel* Copyright;
    TLabel* Comments;
    TLabel* lblProductName;
    TLabel* lblFileVersion;
    TLabel* lblCopyRight;
    TLabel* lblComments;
    TButton* OKButton;

private:
    void FormCreate();
};

extern TfrmAbout* frmAbout;
