/*
 * Builds the labels, buttons, status bar and window layouts the dialogs have in common, and turns
 * a status word into a yes or no with a message. The builders leave ownership to the Qt parent, so
 * callers keep plain pointers and delete nothing.
 */
#include "ToolWindow.h"

#include "Klx45Dll.h"
#include "RUtils.h"
#include "TxtConst.h"

#include <QVBoxLayout>

// The input must already have its parent, since the label is placed on the same one.
TLabel* CreateInputLabel(const char* name, const QString& caption, QWidget* input) {
    auto* label = new TLabel(caption, input->parentWidget());
    label->setObjectName(QString::fromLatin1(name));
    label->setBuddy(input);
    return label;
}

TButton* CreateButton(const char* name, const QString& caption, QWidget* parent) {
    auto* button = new TButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setMinimumWidth(90);
    return button;
}

TButton* CreateCloseButton(const char* name, QWidget* parent) {
    TButton* button = CreateButton(name, QStringLiteral("Close"), parent);
    button->SetCancel(true);
    button->SetModalResult(mrCancel);
    return button;
}

TStatusBar* CreateStatusBar(QWidget* parent, std::initializer_list<int> panelWidths) {
    auto* bar = new TStatusBar(parent);
    bar->setObjectName(QStringLiteral("sbrStatus"));
    for (int width : panelWidths)
        bar->AddPanel(width);
    return bar;
}

QLayout* LayOutAboveStatusBar(QWidget* form, QLayout* body, TStatusBar* bar) {
    // Installs itself as the form's layout, so the form must not have one yet. Its margins are
    // zero to let the bar reach the edges; the body keeps its own.
    auto* window = new QVBoxLayout(form);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    window->addLayout(body, 1);
    window->addWidget(bar);
    return window;
}

void FixBorderToLayout(TForm* form, QLayout* layout) {
    // Changing the flags hides a window that is already visible, so this belongs in construction.
    form->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

bool Succeeded(std::uint16_t stat, const platform::TResStringRec& form, const QString& what,
               bool more) {
    if (stat == dsOK)
        return true;
    QString text = FailureText(form, what, stat);
    if (more)
        text += QLatin1Char('\n') + ResText(SLaterNotSent);
    platform::Application()->MessageDlg(text, mtError, mbOK);
    return false;
}

bool ConfirmWriteUnread() {
    // Any answer but Yes, a closed message included, counts as No.
    return platform::Application()->MessageDlg(ResText(SWriteUnread), mtConfirmation, mbYesNo,
                                               mrNo) == mrYes;
}
