/*
 * Builds the About window in code: a sunken panel with four rows of caption and value, and an OK
 * button below it. The constructor makes the widgets, lays them out and calls FormCreate, which
 * replaces the value captions with facts from the program file's version resource.
 */
#include "About.h"

#include "ProgramPath.h"
#include "VersionInfo.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

// Null until some code assigns it; the constructor does not.
TfrmAbout* frmAbout = nullptr;

namespace {

// Both strings are read as Latin-1, so other characters would come out wrong. The parent given
// here owns the label and deletes it.
TLabel* MakeLabel(const char* name, const char* caption, QWidget* parent) {
    auto* label = new TLabel(QString::fromLatin1(caption), parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

// Works on a copy of the label's palette and changes the text colour alone, so the other colours
// stay as they were.
void Colour(TLabel* label, Qt::GlobalColor colour) {
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, colour);
    label->setPalette(p);
}

// Starts from the label's current font, so family and size are kept.
void Bold(TLabel* label) {
    QFont f = label->font();
    f.setBold(true);
    label->setFont(f);
}

} // namespace

TfrmAbout::TfrmAbout(QWidget* parent) : TForm(parent) {
    setObjectName(QStringLiteral("frmAbout"));
    SetCaption(QStringLiteral("About"));
    SetFixedClientSize(377, 236);
    SetDesignFont(QStringLiteral("MS Sans Serif"), 8);

    Panel1 = new TPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Sunken);
    Panel1->setLineWidth(2);

    ProductName = MakeLabel("ProductName", "Product Name:", Panel1);
    Version = MakeLabel("Version", "Version:", Panel1);
    Copyright = MakeLabel("Copyright", "Copyright:", Panel1);
    Comments = MakeLabel("Comments", "Comments:", Panel1);
    Comments->setWordWrap(true);
    lblProductName = MakeLabel("lblProductName", "lblProductName", Panel1);
    lblProductName->setAlignment(Qt::AlignCenter);
    Colour(lblProductName, Qt::darkBlue);
    Bold(lblProductName);
    lblFileVersion = MakeLabel("lblFileVersion", "lblFileVersion", Panel1);
    Colour(lblFileVersion, Qt::darkGreen);
    Bold(lblFileVersion);
    lblCopyRight = MakeLabel("lblCopyRight", "lblCopyRight", Panel1);
    Bold(lblCopyRight);
    // A long legal notice wraps rather than being cut at the panel's edge.
    lblCopyRight->setWordWrap(true);
    lblComments = MakeLabel("lblComments", "lblComments", Panel1);
    lblComments->setWordWrap(true);

    OKButton = new TButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->SetDefault(true);
    OKButton->SetModalResult(mrOk);

    auto* grid = new QGridLayout(Panel1);
    grid->setContentsMargins(12, 12, 12, 12);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(10);
    // The value column takes all spare width, which gives the wrapping labels their room.
    grid->setColumnStretch(1, 1);
    int row = 0;
    // Each pair is a fixed caption and its value. Their order here is their order on screen, from
    // row 0 to row 3.
    for (auto [fixed, value] : {std::pair{ProductName, lblProductName},
                                {Version, lblFileVersion},
                                {Copyright, lblCopyRight},
                                {Comments, lblComments}}) {
        grid->addWidget(fixed, row, 0, Qt::AlignLeft | Qt::AlignTop);
        grid->addWidget(value, row, 1, Qt::AlignTop);
        ++row;
    }
    // Row 3 is the comments row. It takes the spare height, so the three rows above stay together
    // at the top; a row added before it would change this number.
    grid->setRowStretch(3, 1);
    auto* buttons = new QHBoxLayout;
    // Equal stretches on both sides keep the button in the middle.
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    buttons->addStretch(1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(8, 8, 8, 8);
    // Only the panel has a stretch factor, so it gets the extra height and the button row keeps
    // its own.
    column->addWidget(Panel1, 1);
    column->addLayout(buttons);

    // Placing and focus are left to the moment of showing, when the whole window has been built.
    OnShow = [this] {
        CenterOn(nullptr);
        OKButton->setFocus();
    };
    // Comes last because it writes into the labels made above.
    FormCreate();
}

// Filled once; a program file without a version resource keeps the design
// captions.
void TfrmAbout::FormCreate() {
    // Checked before the first caption is set, so the four values are replaced together or not at
    // all.
    const TVersionInfo info(platform::ProgramFilePath());
    if (!info.Valid())
        return;
    lblProductName->SetCaption(info.ProductName());
    lblFileVersion->SetCaption(info.FileVersion());
    lblCopyRight->SetCaption(info.LegalCopyright());
    lblComments->SetCaption(info.Comments());
}
