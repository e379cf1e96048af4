/*
 * Tests how the controls react to code and to the user: text entry and its filters, change and
 * click handlers, actions, menus, masks and modal forms. Keys are sent directly to a widget, and
 * for a modal form a zero timer is queued before ShowModal blocks. Several tests turn on who made
 * a change, since a handler may run for the user alone or for code as well. The dialog and menu
 * forms declared here are shared by the tests that follow them.
 */
#include "Controls.h"
#include "Forms.h"
#include "QtPrinters.h"

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Sends a key press without a release straight to the widget, which needs no focus for it.
// sendEvent returns after the event is handled, so the result can be checked on the next line and
// the event may live on the stack.
void Type(QWidget* w, int key, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

void TypeText(QWidget* w, const QString& text) {
    // The character's code doubles as the key code. The two agree for digits and punctuation, and
    // the edit takes the character itself from the text.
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
    // The cases build on each other, because a rejected text leaves the last position in place. 42
    // is taken; 600 is above 511, the empty text is no number and 0 is below 1, so 42 stays; 511
    // is the upper bound and counts; 7x leaves 511.
    const Case cases[] = {{"42", 42}, {"600", 42}, {"", 42}, {"0", 42}, {"511", 511}, {"7x", 511}};
    for (const Case& c : cases) {
        edit.SetText(QString::fromLatin1(c.typed));
        EXPECT_EQ(ud.Position(), c.position) << c.typed;
    }
    // A position set by code is not rejected but cut to the range, 9999 to 511, and the edit shows
    // the cut value.
    ud.SetPosition(9999);
    EXPECT_EQ(ud.Position(), 511);
    EXPECT_EQ(edit.Text(), QStringLiteral("511"));
}

TEST(Edit, KeyFilterDiscardsOrPasses) {
    TEdit edit;
    edit.OnKeyPress = [](QChar& key) {
        // A null character tells the edit to drop the key. Codes up to 32 pass, which lets
        // Backspace (8) through; of 1a-2.,3 only 1, 2 and 3 remain.
        if (key.unicode() > 32 && !key.isDigit())
            key = QChar();
    };
    TypeText(&edit, QStringLiteral("1a-2.,3"));
    EXPECT_EQ(edit.Text(), QStringLiteral("123"));
    Type(&edit, Qt::Key_Backspace, QStringLiteral("\b"));
    EXPECT_EQ(edit.Text(), QStringLiteral("12"));
}

// Keys as a keyboard sends them; X11 gives Delete the text "\x7f".
struct EditingKey {
    const char* name;
    Qt::Key key;
    const char* text;
    const char* before; // '|' marks the cursor
    const char* after;
};

class EditingKeys : public ::testing::TestWithParam<EditingKey> {};

TEST_P(EditingKeys, ReachTheEditAndNeverTheKeyFilter) {
    const EditingKey& k = GetParam();
    TEdit edit;
    QString seen;
    // Records each character offered to the filter. The filter would refuse "\x7f", code 127, so a
    // Delete that came this way would show in seen and also fail to delete.
    edit.OnKeyPress = [&](QChar& key) {
        seen += key;
        if (key.unicode() > 32 && !key.isDigit())
            key = QChar();
    };
    const QString before = QString::fromLatin1(k.before);
    edit.SetText(QString(before).remove(QLatin1Char('|')));
    // The marker's index is the cursor position, as no character before it was removed. It is set
    // after the text, because setting a text moves the cursor.
    edit.setCursorPosition(static_cast<int>(before.indexOf(QLatin1Char('|'))));
    QTest::sendKeyEvent(QTest::Click, &edit, k.key, QString::fromLatin1(k.text), Qt::NoModifier);
    // The 7 shows where the key left the cursor. For Delete, 1|23 becomes 1|3 and then 173; for
    // Left, 12|3 becomes 1|23 and then 1723.
    QTest::keyClick(&edit, Qt::Key_7);
    EXPECT_EQ(edit.Text(), QString::fromLatin1(k.after));
    // Backspace is a typed character; the editing keys are not.
    EXPECT_EQ(seen, k.key == Qt::Key_Backspace ? QStringLiteral("\b7") : QStringLiteral("7"));
}

INSTANTIATE_TEST_SUITE_P(
    Edit, EditingKeys,
    ::testing::Values(EditingKey{"DeleteX11", Qt::Key_Delete, "\x7f", "1|23", "173"},
                      EditingKey{"Delete", Qt::Key_Delete, "", "1|23", "173"},
                      EditingKey{"Backspace", Qt::Key_Backspace, "\b", "12|3", "173"},
                      EditingKey{"Left", Qt::Key_Left, "", "12|3", "1723"},
                      EditingKey{"Right", Qt::Key_Right, "", "1|23", "1273"},
                      EditingKey{"Home", Qt::Key_Home, "", "12|3", "7123"},
                      EditingKey{"End", Qt::Key_End, "", "1|23", "1237"}),
    [](const ::testing::TestParamInfo<EditingKey>& info) { return info.param.name; });

TEST(Edit, TheKeyFilterSeesEnterAsATypedCharacter) {
    TEdit edit;
    QString seen;
    edit.OnKeyPress = [&](QChar& key) { seen += key; };
    // The main Enter key and the one on the keypad have different key codes, but the filter must
    // get the same carriage return from both.
    QTest::keyClick(&edit, Qt::Key_Return);
    QTest::keyClick(&edit, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(seen, QStringLiteral("\r\r"));
}

// A widget without an interface gives an empty name, so the comparison fails cleanly instead of
// using a null pointer.
QString AccessibleName(QWidget* w) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface != nullptr ? iface->text(QAccessible::Name) : QString();
}

TEST(Label, NamesItsFocusControlForScreenReaders) {
    TForm form;
    auto* group = new TGroupBox(QStringLiteral("Channel 1"), &form);
    auto* edit = new TEdit(group);
    auto* combo = new TComboBox(group);
    combo->setEditable(true);
    combo->AddObject(QStringLiteral("English"), 1033);
    auto* spin = new TSpinEdit(group);
    auto* editLabel = new TLabel(QStringLiteral("Tag memory time, sec"), group);
    // The & marks the accelerator letter and must not turn up in the name that is read out.
    auto* comboLabel = new TLabel(QStringLiteral("Interface &language"), group);
    auto* spinLabel = new TLabel(QStringLiteral("Relay time"), &form); // another parent
    editLabel->SetFocusControl(edit);
    comboLabel->SetFocusControl(combo);
    spinLabel->SetFocusControl(spin);
    EXPECT_EQ(editLabel->FocusControl(), edit);
    EXPECT_EQ(AccessibleName(edit), QStringLiteral("Tag memory time, sec"));
    EXPECT_EQ(AccessibleName(combo), QStringLiteral("Interface language"));
    EXPECT_EQ(AccessibleName(spin), QStringLiteral("Relay time"));
    // A caption changed after the link was made has to reach the control's name too, as happens
    // when the language is switched.
    editLabel->SetCaption(QStringLiteral("Speicherzeit, s"));
    EXPECT_EQ(AccessibleName(edit), QStringLiteral("Speicherzeit, s"));
}

TEST(RadioGroup, ClickRunsOnEveryChangeFromCodeOrUser) {
    TRadioGroup group(QStringLiteral("Interface type"));
    group.Items()->Assign({QStringLiteral("Ethernet"), QStringLiteral("RS-485")});
    // Chosen before OnClick is set, so that this first change is not counted.
    group.SetItemIndex(0);
    int clicks = 0;
    group.OnClick = [&] { ++clicks; };
    group.SetItemIndex(0);
    EXPECT_EQ(clicks, 0); // no change, no click
    group.SetItemIndex(1);
    EXPECT_EQ(clicks, 1);
    // A click by the user on the first button changes the index from 1 to 0 and runs the handler
    // just as code did.
    group.findChildren<QAbstractButton*>().at(0)->click();
    EXPECT_EQ(group.ItemIndex(), 0);
    EXPECT_EQ(clicks, 2);
    // A changed item has to reach the button that shows it.
    group.Items()->Put(1, QStringLiteral("Bus"));
    EXPECT_EQ(group.findChildren<QAbstractButton*>().at(1)->text(), QStringLiteral("Bus"));
}

TEST(ComboBox, ChangeRunsForTheUserOnlyAndItemsCarryObjects) {
    TComboBox box;
    box.AddObject(QStringLiteral("Russian"), 1049);
    box.AddObject(QStringLiteral("English"), 1033);
    int changes = 0;
    box.OnChange = [&] { ++changes; };
    // Unlike in the radio group, a choice made by code stays silent.
    box.SetItemIndex(1);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(box.Object(box.ItemIndex()), 1033);
    // Stands in for the user's choice: activated is the signal Qt sends for that, and not for
    // changes from code.
    emit box.activated(0);
    EXPECT_EQ(changes, 1);
    // The box has two items; an index beyond them gives 0 instead of raising an error.
    EXPECT_EQ(box.Object(5), 0);
}

TEST(CheckBox, ClickRunsWhenCodeChangesTheState) {
    TCheckBox box(QStringLiteral("  Autosave settings"));
    int clicks = 0;
    box.OnClick = [&] { ++clicks; };
    box.SetChecked(true);
    // The second call changes nothing, so it adds no click.
    box.SetChecked(true);
    EXPECT_EQ(clicks, 1);
}

// The three controls have the form as parent and are deleted with it. The tests below rely on the
// two button kinds to bring their results and their roles as default and cancel button.
struct Dialog : TForm {
    TEdit* edit = new TEdit(this);
    TBitBtn* ok = new TBitBtn(TBitBtn::bkOK, this);
    TBitBtn* cancel = new TBitBtn(TBitBtn::bkCancel, this);
};

TEST(Form, ModalResultFromButtons) {
    Dialog d;
    // ShowModal does not return until the form is done, so the click is queued first and runs
    // inside its event loop.
    QTimer::singleShot(0, d.ok, [&] { d.ok->click(); });
    EXPECT_EQ(d.ShowModal(), mrOk);
    EXPECT_FALSE(d.isVisible());
    // Closing the window without a button counts as cancel. The form is used a second time, so
    // this also shows that the earlier mrOk does not linger.
    QTimer::singleShot(0, &d, [&] { d.close(); });
    EXPECT_EQ(d.ShowModal(), mrCancel);
}

// Shows the dialog modally and presses `key` in its edit. A key that ends
// nothing leaves the dialog with mrNo, so the test fails instead of hanging.
int ShowModalPressing(Dialog& d, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTimer::singleShot(0, d.edit, [&d, key, modifiers] {
        QTest::keyClick(d.edit, key, modifiers);
        // A key that did its work has set a result by now, which must not be overwritten.
        if (d.ModalResult() == mrNone)
            d.SetModalResult(mrNo);
    });
    return d.ShowModal();
}

TEST(Form, EnterPressesTheDefaultButtonAndEscTheCancelButton) {
    Dialog d;
    // The keys go to the edit, not to a button, so it is the form that must pass them on to the
    // default or cancel button.
    EXPECT_EQ(ShowModalPressing(d, Qt::Key_Return), mrOk);
    EXPECT_EQ(ShowModalPressing(d, Qt::Key_Escape), mrCancel);
}

TEST(Form, EitherEnterKeyPressesTheDefaultButton) {
    Dialog d;
    // The keypad's key has its own code, Key_Enter, so a form that knew just Key_Return would end
    // with mrNo here.
    EXPECT_EQ(ShowModalPressing(d, Qt::Key_Enter, Qt::KeypadModifier), mrOk);
    EXPECT_EQ(ShowModalPressing(d, Qt::Key_Return), mrOk);
}

TEST(Form, AHiddenDefaultButtonTakesNoEnter) {
    TForm form;
    auto* edit = new TEdit(&form);
    auto* button = new TButton(QStringLiteral("Activate"), &form);
    button->SetDefault(true);
    int clicks = 0;
    button->OnClick = [&] { ++clicks; };
    form.show();
    // First shows that the default button works while visible; the same key after hide() must then
    // leave the count at 1.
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
    // Both the button and the menu item lead to this one handler, so one click and one trigger
    // make 2 runs.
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
    // A disabled action refuses to run even when code calls it, and says so with false.
    EXPECT_FALSE(action.Execute());
    EXPECT_EQ(runs, 2);
}

TEST(Action, ANewCaptionDoesNotUndoTheControlsOwnState) {
    TForm form;
    TAction action(QStringLiteral("Activate"), QString(), &form);
    TButton* button = new TButton(QString(), &form);
    button->SetAction(&action);
    button->hide();
    // Changing the caption must pass on the caption alone. If the control took over the action's
    // whole state again, the visible action would bring the hidden button back.
    action.SetCaption(QStringLiteral("Aktivieren"));
    action.SetHint(QStringLiteral("Modus aktivieren"));
    EXPECT_EQ(button->Caption(), QStringLiteral("Aktivieren"));
    EXPECT_EQ(button->Hint(), QStringLiteral("Modus aktivieren"));
    EXPECT_TRUE(button->isHidden());
    // The action is visible already, and setting the same value again would report no change; it
    // has to be hidden first for the second call to have an effect.
    action.setVisible(false);
    action.setVisible(true); // the action's own visibility still passes on
    EXPECT_FALSE(button->isHidden());
}

// A form with a menu bar of four menus, as a window of the program has.
struct MenuForm : TForm {
    // Builds four menus and hangs six entries under the third, "Actions". The captions are chosen
    // so that several share an initial, which makes the accelerators compete; the tests address
    // the entries by their index in bar and items.
    MenuForm() {
        SetFixedClientSize(400, 300);
        menu = new TMainMenu(this);
        for (const char* caption : {"File", "Reader mode", "Actions", "Help"})
            bar.push_back(menu->Add(new TMenuItem(QString::fromLatin1(caption), this)));
        for (const char* caption : {"Read reader", "Radio test", "Set Relay Params",
                                    "Default Params", "Save & exit", "Tags in Stack"})
            items.push_back(bar[2]->Add(new TMenuItem(QString::fromLatin1(caption), this)));
    }
    TMainMenu* menu;
    std::vector<TMenuItem*> bar, items;
};

// Collects the texts as Qt displays them, with the accelerator marks, which Caption() leaves out.
QStringList Shown(const std::vector<TMenuItem*>& items) {
    QStringList texts;
    for (const TMenuItem* item : items)
        texts << item->text();
    return texts;
}

TEST(Menu, EveryEntryGetsADistinctAcceleratorFromItsCaption) {
    MenuForm form;
    EXPECT_EQ(Shown(form.bar), QStringList({"&File", "&Reader mode", "&Actions", "&Help"}));
    // Entries choose in order and take the first initial still free. "Radio test" finds R used and
    // takes the t of its second word; "Save & exit" finds S used by "Set Relay Params" and takes
    // e; "Tags in Stack" finds T used and takes i. The & that belongs to a caption is doubled, so
    // it is displayed and not read as a mark.
    EXPECT_EQ(Shown(form.items),
              QStringList({"&Read reader", "Radio &test", "&Set Relay Params", "&Default Params",
                           "Save && &exit", "Tags &in Stack"}));
    EXPECT_EQ(form.items[4]->Caption(), QStringLiteral("Save & exit"));
    for (const TMenuItem* item : form.items) {
        // Gives the key combination for the marked letter, or an empty sequence if no letter is
        // marked, which the next line rules out.
        const QKeySequence mnemonic = QKeySequence::mnemonic(item->text());
        EXPECT_FALSE(mnemonic.isEmpty()) << item->text().toStdString();
        for (const TMenuItem* other : form.items) {
            if (other != item) {
                EXPECT_NE(mnemonic, QKeySequence::mnemonic(other->text()));
            }
        }
    }
}

TEST(Menu, AcceleratorsFollowANewCaption) {
    MenuForm form;
    form.bar[0]->SetCaption(QStringLiteral("Datei"));
    // The caption is a single word and its A is in use, so the mark moves on to the next letter,
    // k.
    form.bar[3]->SetCaption(QStringLiteral("Aktionen")); // initial taken by "Actions"
    EXPECT_EQ(Shown(form.bar), QStringList({"&Datei", "&Reader mode", "&Actions", "A&ktionen"}));
    EXPECT_EQ(form.bar[3]->Caption(), QStringLiteral("Aktionen"));
    // This frees the A, and the fourth menu gets it back although its own caption did not change:
    // a new caption makes the neighbours choose again.
    form.bar[2]->SetCaption(QStringLiteral("&Zusatz")); // a caption may mark its own
    EXPECT_EQ(Shown(form.bar), QStringList({"&Datei", "&Reader mode", "&Zusatz", "&Aktionen"}));
}

TEST(Menu, ItemsBoundToAnActionTakeTheirAcceleratorFromItsCaption) {
    MenuForm form;
    TAction action(QStringLiteral("Radio test"), QString(), &form);
    // Goes into the menu "Reader mode", which holds R in the bar. The item may still use R,
    // because accelerators have to differ just within one menu.
    TMenuItem* item = form.bar[1]->Add(new TMenuItem(QString(), &form));
    item->SetAction(&action);
    EXPECT_EQ(item->text(), QStringLiteral("&Radio test"));
    // The action's new caption must bring a new mark as well, not just new text.
    action.SetCaption(QStringLiteral("Funktest"));
    EXPECT_EQ(item->Caption(), QStringLiteral("Funktest"));
    EXPECT_EQ(item->text(), QStringLiteral("&Funktest"));
}

TEST(Form, TheMenuBarLiesAboveTheClientArea) {
    MenuForm form;
    form.show();
    // Lets the pending show and layout events run, so that the bar has its real height when it is
    // measured.
    QApplication::processEvents();
    QMenuBar* bar = form.menu->Bar();
    EXPECT_GT(bar->height(), 0);
    EXPECT_EQ(form.width(), 400);
    // The fixed size of 400 by 300 means the area below the bar, so the window is taller by the
    // height of the bar.
    EXPECT_EQ(form.height(), 300 + bar->height());
}

// The window gives the page in front the room it asks for; a page behind it
// may ask for more without taking room from the rest of the window.
TEST(PageControl, OnlyThePageInFrontAsksForRoom) {
    TForm form;
    auto* pages = new TPageControl(&form);
    // Adds a page whose content has a fixed size, so that its layout asks for at least that much
    // room.
    const auto page = [pages](int w, int h) {
        auto* sheet = pages->AddPage(new TTabSheet(pages));
        auto* content = new QWidget(sheet);
        content->setFixedSize(w, h);
        (new QVBoxLayout(sheet))->addWidget(content);
        return sheet;
    };
    TTabSheet* small = page(50, 40);
    TTabSheet* large = page(400, 300);
    auto* column = new QVBoxLayout(&form);
    column->addWidget(pages);
    column->addWidget(new TButton(QStringLiteral("Activate"), &form));
    form.show();
    EXPECT_EQ(pages->minimumSizeHint(), small->minimumSizeHint());
    // The page behind needs 300 alone, so a height below 300 for the whole window, button
    // included, shows that it was not counted.
    EXPECT_LT(form.minimumSizeHint().height(), 300);

    pages->SetActivePageIndex(1);
    // The new size request reaches the window's layout through events, so the height is right only
    // after they have run.
    QApplication::processEvents();
    EXPECT_EQ(pages->minimumSizeHint(), large->minimumSizeHint());
    EXPECT_GE(pages->height(), 300);
}

TEST(MaskEdit, IpMaskKeepsDotsAndBlanks) {
    TMaskEdit edit;
    // Describes four groups of three places with fixed dots between them.
    edit.SetEditMask(QStringLiteral("!999\\.999\\.999\\.999;1; "));
    edit.SetText(QStringLiteral("192.168.0.198"));
    // A group shorter than three is filled with blanks on its right, and a dot in the text moves
    // on to the next group. "0" becomes "0" and two blanks, so the result has 15 characters, as
    // does the one below.
    EXPECT_EQ(edit.Text(), QStringLiteral("192.168.0  .198"));
    edit.SetText(QStringLiteral("10.1.0.72"));
    EXPECT_EQ(edit.Text(), QStringLiteral("10 .1  .0  .72 "));
}

// A number key of another script or a superscript, as the keyboard sends it.
struct NumberKey {
    const char* name;
    Qt::Key key;
    const char16_t* text;
};

class MaskDigitPlaces : public ::testing::TestWithParam<NumberKey> {};

TEST_P(MaskDigitPlaces, TakeAsciiDigitsOnly) {
    TMaskEdit edit;
    edit.SetEditMask(QStringLiteral("!999\\.999\\.999\\.999;1; "));
    edit.SetText(QStringLiteral("192.168.0.198"));
    edit.setCursorPosition(0);
    // QChar::isDigit accepts decimal digits of other scripts, such as U+0663, so a place that
    // relied on it would take some of these characters.
    QTest::sendKeyEvent(QTest::Click, &edit, GetParam().key, QString::fromUtf16(GetParam().text),
                        Qt::NoModifier);
    EXPECT_EQ(edit.Text(), QStringLiteral("192.168.0  .198"));
    // The refused key must leave the cursor in place as well as the text: the 7 lands on the first
    // place and turns 192 into 792.
    QTest::keyClick(&edit, Qt::Key_7);
    EXPECT_EQ(edit.Text(), QStringLiteral("792.168.0  .198"));
}

INSTANTIATE_TEST_SUITE_P(MaskEdit, MaskDigitPlaces,
                         ::testing::Values(NumberKey{"Superscript", Qt::Key_twosuperior, u"\u00B2"},
                                           NumberKey{"ArabicIndic", Qt::Key_unknown, u"\u0663"},
                                           NumberKey{"Devanagari", Qt::Key_unknown, u"\u0967"},
                                           NumberKey{"Fullwidth", Qt::Key_unknown, u"\uFF15"},
                                           NumberKey{"Fraction", Qt::Key_onehalf, u"\u00BD"}),
                         [](const ::testing::TestParamInfo<NumberKey>& info) {
                             return info.param.name;
                         });

TEST(Edit, MaxLengthBindsTypingButNotTextSetByTheProgram) {
    TEdit edit;
    edit.SetMaxLength(4);
    edit.SetText(QStringLiteral("123456"));
    EXPECT_EQ(edit.Text(), QStringLiteral("123456"));
    edit.setCursorPosition(6);
    // The text holds 6 characters with a limit of 4, so nothing can be typed, but nothing is cut
    // off either.
    QTest::keyClick(&edit, Qt::Key_7);
    EXPECT_EQ(edit.Text(), QStringLiteral("123456"));
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClick(&edit, Qt::Key_Backspace);
    // Two Backspaces have brought the text down to 1234, which is exactly the limit, so the 8 is
    // refused. After one more Backspace there is room for one character, and the 9 gives 1239.
    QTest::keyClick(&edit, Qt::Key_8);
    EXPECT_EQ(edit.Text(), QStringLiteral("1234")); // shortened by the user: the limit is back
    QTest::keyClick(&edit, Qt::Key_Backspace);
    QTest::keyClick(&edit, Qt::Key_9);
    EXPECT_EQ(edit.Text(), QStringLiteral("1239"));
    // Setting the limit, from code or a language file, cuts nothing either.
    edit.SetText(QStringLiteral("abcdef"));
    // Goes through Qt's property system, by name, and must behave like SetMaxLength.
    edit.setProperty("MaxLength", 2);
    EXPECT_EQ(edit.Text(), QStringLiteral("abcdef"));
    EXPECT_EQ(edit.MaxLength(), 2);
}

TEST(StatusBar, PanelsShowTheirTexts) {
    TStatusBar bar;
    bar.AddPanel(200);
    bar.AddPanel(200);
    bar.Panel(1)->SetText(QStringLiteral("Status: OK"));
    const QList<QLabel*> labels = bar.findChildren<QLabel*>();
    // Has to stop the test here if a label is missing, because at(1) below needs two entries. The
    // labels are expected in the order in which the panels were added.
    ASSERT_EQ(labels.size(), 2);
    EXPECT_EQ(labels.at(1)->text(), QStringLiteral("Status: OK"));
    EXPECT_EQ(labels.at(1)->width(), 200);
}

} // namespace
