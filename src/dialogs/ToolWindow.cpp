#include "ToolWindow.h"

#include <QLayout>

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

void FixBorderToLayout(TForm* form, QLayout* layout) {
    form->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
