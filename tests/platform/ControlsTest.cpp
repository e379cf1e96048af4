#include "Controls.h"
#include "Forms.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

void Type(QWidget* w, int key, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

void TypeText(QWidget* w, const QString& text) {
    for (QChar c : text)
        Type(w, c.unicode(), QString(c));
}

TEST(UpDown, ATypedNumberCountsOnlyWithinRange) {
    TEdit edit;
    TUpDown ud;
    ud.SetRange(1, 511);
    ud.SetAssociate(&edit);
    ud.SetPosition(3);
    EXPECT_EQ(edit.Text(), QStringLiteral("3"));
    struct Case {
        const char* typed;
        int position;
    };
    const Case cases[] = {{"42", 42}, {"600", 42}, {"", 42}, {"0", 42}, {"511", 511}, {"7x", 511}};
    for (const Case& c : cases) {
        edit.SetText(QString::fromLatin1(c.typed));
        EXPECT_EQ(ud.Position(), c.position) << c.typed;
    }
    ud.SetPosition(9999);
    EXPECT_EQ(ud.Position(), 511);
    EXPECT_EQ(edit.Text(), QStringLiteral("511"));
}

TEST(Edit, KeyFilterDiscardsOrPasses) {
    TEdit edit;
    edit.OnKeyPress = [](QChar& key) {
        if (key.unicode() > 32 && !key.isDigit())
            key = QChar();
    };
    TypeText(&edit, QStringLiteral("1a-2.,3"));
    EXPECT_EQ(edit.Text(), QStringLiteral("123"));
    Type(&edit, Qt::Key_Backspace, QStringLiteral("\b"));
    EXPECT_EQ(edit.Text(), QStringLiteral("12"));
}

TEST(RadioGroup, ClickRunsOnEveryChangeFromCodeOrUser) {
    TRadioGroup group(QStringLiteral("Interface type"));
    group.Items()->Assign({QStringLiteral("Ethernet"), QStringLiteral("RS-485")});
    group.SetItemIndex(0);
    int clicks = 0;
    group.OnClick = [&] { ++clicks; };
    group.SetItemIndex(0);
    EXPECT_EQ(clicks, 0); // no change, no click
    group.SetItemIndex(1);
    EXPECT_EQ(clicks, 1);
    group.findChildren<QAbstractButton*>().at(0)->click();
    EXPECT_EQ(group.ItemIndex(), 0);
    EXPECT_EQ(clicks, 2);
    group.Items()->Put(1, QStringLiteral("Bus"));
    EXPECT_EQ(group.findChildren<QAbstractButton*>().at(1)->text(), QStringLiteral("Bus"));
}

TEST(ComboBox, ChangeRunsForTheUserOnlyAndItemsCarryObjects) {
    TComboBox box;
    box.AddObject(QStringLiteral("Russian"), 1049);
    box.AddObject(QStringLiteral("English"), 1033);
    int changes = 0;
    box.OnChange = [&] { ++changes; };
    box.SetItemIndex(1);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(box.Object(box.ItemIndex()), 1033);
    emit box.activated(0);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(box.Object(5), 0);
}

TEST(CheckBox, ClickRunsWhenCodeChangesTheState) {
    TCheckBox box(QStringLiteral("  Autosave settings"));
    int clicks = 0;
    box.OnClick = [&] { ++clicks; };
    box.SetChecked(true);
    box.SetChecked(true);
    EXPECT_EQ(clicks, 1);
}

struct Dialog : TForm {
    TEdit* edit = new TEdit(this);
    TBitBtn* ok = new TBitBtn(TBitBtn::bkOK, this);
    TBitBtn* cancel = new TBitBtn(TBitBtn::bkCancel, this);
};

TEST(Form, ModalResultFromButtons) {
    Dialog d;
    QTimer::singleShot(0, d.ok, [&] { d.ok->click(); });
    EXPECT_EQ(d.ShowModal(), mrOk);
    EXPECT_FALSE(d.isVisible());
    QTimer::singleShot(0, &d, [&] { d.close(); });
    EXPECT_EQ(d.ShowModal(), mrCancel);
}

TEST(Form, EnterPressesTheDefaultButtonAndEscTheCancelButton) {
    Dialog d;
    QTimer::singleShot(0, d.edit, [&] { Type(d.edit, Qt::Key_Return); });
    EXPECT_EQ(d.ShowModal(), mrOk);
    QTimer::singleShot(0, d.edit, [&] { Type(d.edit, Qt::Key_Escape); });
    EXPECT_EQ(d.ShowModal(), mrCancel);
}

TEST(Form, AHiddenDefaultButtonTakesNoEnter) {
    TForm form;
    auto* edit = new TEdit(&form);
    auto* button = new TButton(QStringLiteral("Activate"), &form);
    button->SetDefault(true);
    int clicks = 0;
    button->OnClick = [&] { ++clicks; };
    form.show();
    Type(edit, Qt::Key_Return);
    EXPECT_EQ(clicks, 1);
    button->hide();
    Type(edit, Qt::Key_Return);
    EXPECT_EQ(clicks, 1);
}

TEST(Action, ButtonsAndMenuItemsFollowTheirAction) {
    TForm form;
    TAction action(QStringLiteral("Activate"), QStringLiteral("Activate current reader mode"),
                   &form);
    int runs = 0;
    action.OnExecute = [&] { ++runs; };
    TButton* button = new TButton(QString(), &form);
    button->SetAction(&action);
    TMenuItem item(QString(), &form);
    item.SetAction(&action);
    EXPECT_EQ(button->Caption(), QStringLiteral("Activate"));
    EXPECT_EQ(item.Hint(), QStringLiteral("Activate current reader mode"));
    button->click();
    item.trigger();
    EXPECT_EQ(runs, 2);
    action.setEnabled(false);
    EXPECT_FALSE(item.isEnabled());
    EXPECT_FALSE(action.Execute());
    EXPECT_EQ(runs, 2);
}

TEST(MaskEdit, IpMaskKeepsDotsAndBlanks) {
    TMaskEdit edit;
    edit.SetEditMask(QStringLiteral("!999\\.999\\.999\\.999;1; "));
    edit.SetText(QStringLiteral("192.168.0.198"));
    EXPECT_EQ(edit.Text(), QStringLiteral("192.168.0  .198"));
    edit.SetText(QStringLiteral("10.1.0.72"));
    EXPECT_EQ(edit.Text(), QStringLiteral("10 .1  .0  .72 "));
}

TEST(StatusBar, PanelsShowTheirTexts) {
    TStatusBar bar;
    bar.AddPanel(200);
    bar.AddPanel(200);
    bar.Panel(1)->SetText(QStringLiteral("Status: OK"));
    const QList<QLabel*> labels = bar.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels.at(1)->text(), QStringLiteral("Status: OK"));
    EXPECT_EQ(labels.at(1)->width(), 200);
}

} // namespace
