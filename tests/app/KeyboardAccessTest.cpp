// The main window without a mouse: keys as a keyboard sends them, menu
// accelerators, and the names a screen reader gives the controls.
#include "MainWindowFixture.h"

#include <QAccessible>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace {

// English and Russian texts for the controls these tests look at.
const char* const kSource = R"([Header]
Options = 0
Locales = 1049 1033

[TfrmMain]
actActivate-Caption.1049 = Применить
miFile-Caption.1049 = Файл
miModes-Caption.1049 = Режим
miActions-Caption.1049 = Действия
N3-Caption.1049 = Справка
actReadReader-Caption.1049 = Прочитать
actRadioTest-Caption.1049 = Проверка радио
lblMemTimeMon1-Caption.1049 = Время памяти метки, с
lblSelectLanguage-Caption.1049 = Язык интерфейса
cbxChanActiveMon1-Caption.1049 = Канал включён
)";

class KeyboardAccessTest : public MainWindowFixture {
protected:
    void StartActive() {
        Start();
        frmMain->activateWindow();
        // The window system activates a window some time after the request; until then no widget
        // of it has the keyboard focus that the tests rely on.
        ASSERT_TRUE(QTest::qWaitForWindowActive(frmMain));
    }

    // The 30 number edits of the five mode pages.
    QList<TEdit*> PageEdits() const {
        QList<TEdit*> edits;
        TPageControl* pages = Find<TPageControl>("pgcScreens");
        // The options page comes after the mode pages, so its index doubles as their count: 0 up
        // to pgProgOption - 1 are walked and the options page is left out.
        for (int i = 0; i < TfrmMain::pgProgOption; ++i)
            edits << pages->widget(i)->findChildren<TEdit*>();
        return edits;
    }

    TMenuItem* MenuItem(const char* name) const { return Find<TMenuItem>(name); }
};

TEST_F(KeyboardAccessTest, DeleteAndTheEditingKeysWorkInEveryPageEdit) {
    StartActive();
    const QList<TEdit*> edits = PageEdits();
    ASSERT_EQ(edits.size(), 30);
    for (TEdit* edit : edits) {
        SCOPED_TRACE(edit->objectName().toStdString());
        edit->setFocus();
        edit->SetText(QStringLiteral("123"));
        QTest::keyClick(edit, Qt::Key_Home);
        // This Delete carries the character 0x7F as its text, which a filter for digits could
        // mistake for typed input; it must still remove the 1 after the cursor, so 123 becomes 23.
        // The plain keyClick below then removes the 2.
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_Delete, QStringLiteral("\x7f"),
                            Qt::NoModifier);
        EXPECT_EQ(edit->Text(), QStringLiteral("23"));
        QTest::keyClick(edit, Qt::Key_Delete);
        EXPECT_EQ(edit->Text(), QStringLiteral("3"));
        QTest::keyClick(edit, Qt::Key_End);
        QTest::keyClick(edit, Qt::Key_Backspace);
        // Backspace has emptied the edit by now. Of the five characters typed, x, - and . are
        // refused and the digits stay, which leaves 45.
        QTest::keyClicks(edit, QStringLiteral("4x-.5"));
        EXPECT_EQ(edit->Text(), QStringLiteral("45"));
    }
}

// One key that counts as Enter; `name` becomes the end of the test's name and so may hold only
// letters, digits and underscores.
struct EnterKey {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
};

class EnterKeys : public KeyboardAccessTest, public ::testing::WithParamInterface<EnterKey> {};

TEST_P(EnterKeys, EnterInAPageEditActivatesThePageInFront) {
    StartActive();
    Run("actNoGate");
    TEdit* edit = Find<TEdit>("Edit1");
    edit->setFocus();
    // Set after the page change and the focus, so that the operations checked below are those of
    // the key press and not of the start.
    Mark();
    QTest::keyClick(edit, GetParam().key, GetParam().modifiers);
    const std::vector<std::string> ops = Operations();
    EXPECT_NE(std::find(ops.begin(), ops.end(), "SetDeviceMode"), ops.end());
    ASSERT_FALSE(klx45r::test::Calls().empty());
    EXPECT_EQ(klx45r::test::Calls().front().operation, "SetChannelActivity");
}

TEST_P(EnterKeys, EnterOnTheOptionsPageActivatesNothing) {
    StartActive();
    Run("actProgramOptions");
    Find<TComboBox>("cbxSelectLanguage")->setFocus();
    Mark();
    QTest::keyClick(QApplication::focusWidget(), GetParam().key, GetParam().modifiers);
    EXPECT_TRUE(Lines().empty());
}

// The main Return and the keypad Enter are different Qt key codes, and the keypad one arrives with
// KeypadModifier, so a handler that knows just one of them fails one of the two runs.
INSTANTIATE_TEST_SUITE_P(
    Keys, EnterKeys,
    ::testing::Values(EnterKey{"Return", Qt::Key_Return, Qt::NoModifier},
                      EnterKey{"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier}),
    [](const ::testing::TestParamInfo<EnterKey>& info) { return info.param.name; });

// Picking a language rewrites the button's caption, and that must not bring a hidden button back
// or hide a shown one. Index 0 is 1049 and index 1 is 1033, as on the Locales line.
TEST_F(KeyboardAccessTest, ActivateStaysHiddenOnTheOptionsPageAfterALanguageChange) {
    WriteLanguageFile(QString::fromUtf8(kSource));
    Start();
    TButton* btnSave = Find<TButton>("btnSave");
    Run("actProgramOptions");
    EXPECT_TRUE(btnSave->isHidden());
    Pick(0);
    EXPECT_EQ(btnSave->Caption(), QString::fromUtf8("Применить"));
    EXPECT_TRUE(btnSave->isHidden());
    Run("actMonitoring");
    EXPECT_TRUE(btnSave->isVisible());
    Pick(1);
    EXPECT_TRUE(btnSave->isVisible());
}

TEST_F(KeyboardAccessTest, TheClientAreaLiesBelowTheMenuBar) {
    Start();
    const QMenuBar* bar = frmMain->findChild<QMenuBar*>();
    ASSERT_NE(bar, nullptr);
    // The bar's height depends on style and font, so it is read and not fixed; it is added to the
    // 887 by 556 client area and takes nothing from it.
    EXPECT_EQ(bar->geometry(), QRect(0, 0, 887, bar->height()));
    EXPECT_GT(bar->height(), 0);
    EXPECT_EQ(frmMain->size(), QSize(887, 556 + bar->height()));
    // The reader panel starts right below the bar, the status bar ends the window.
    EXPECT_EQ(Find<TPanel>("Panel1")->geometry().top(), bar->height());
    // QRect::bottom() is top + height - 1, so the last row of the window is height() - 1.
    EXPECT_EQ(Find<TStatusBar>("sbrStatus")->geometry().bottom(), frmMain->height() - 1);
}

// Each entry of a menu or of the menu bar has an accelerator of its own.
void ExpectDistinctAccelerators(const QWidget* menu) {
    // Kept per menu level: the recursion starts with a list of its own, so two different menus may
    // use the same letter.
    QList<QKeySequence> seen;
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator())
            continue;
        // "&File" gives Alt+F; a text with no & gives an empty sequence, which fails the next
        // check.
        const QKeySequence mnemonic = QKeySequence::mnemonic(a->text());
        EXPECT_FALSE(mnemonic.isEmpty()) << a->text().toStdString();
        EXPECT_FALSE(seen.contains(mnemonic)) << a->text().toStdString();
        seen << mnemonic;
        if (a->menu() != nullptr)
            ExpectDistinctAccelerators(a->menu());
    }
}

TEST_F(KeyboardAccessTest, AltFOpensTheFileMenu) {
    StartActive();
    QMenu* file = MenuItem("miFile")->menu();
    ASSERT_NE(file, nullptr);
    EXPECT_FALSE(file->isVisible());
    QTest::keyClick(frmMain, Qt::Key_F, Qt::AltModifier);
    EXPECT_TRUE(file->isVisible());
    file->hide();
}

TEST_F(KeyboardAccessTest, MenusGetDistinctAcceleratorsAndKeepTheirCaptions) {
    WriteLanguageFile(QString::fromUtf8(kSource));
    Start();
    const QMenuBar* bar = frmMain->findChild<QMenuBar*>();
    ExpectDistinctAccelerators(bar);
    // Caption() is the text without the accelerator mark, text() has the & that Qt turns into the
    // accelerator. The language file has no 1033 entries here, so these are the built-in English
    // texts.
    EXPECT_EQ(MenuItem("miFile")->Caption(), QStringLiteral("File"));
    EXPECT_EQ(MenuItem("miFile")->text(), QStringLiteral("&File"));
    EXPECT_EQ(MenuItem("miReadReader")->Caption(), QStringLiteral("Read reader"));
    EXPECT_EQ(MenuItem("miRadioTest")->text(), QStringLiteral("R&adio test"));

    Pick(0);
    // The letters have to be chosen anew for the new captions. Прочитать and Проверка радио both
    // start with П: the first gets it, the second gets the р of its last word.
    ExpectDistinctAccelerators(bar);
    EXPECT_EQ(MenuItem("miFile")->Caption(), QString::fromUtf8("Файл"));
    EXPECT_EQ(MenuItem("miFile")->text(), QString::fromUtf8("&Файл"));
    EXPECT_EQ(MenuItem("miReadReader")->Caption(), QString::fromUtf8("Прочитать"));
    EXPECT_EQ(MenuItem("miReadReader")->text(), QString::fromUtf8("&Прочитать"));
    EXPECT_EQ(MenuItem("miRadioTest")->text(), QString::fromUtf8("Проверка &радио"));
}

QString AccessibleName(QWidget* w) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    return iface != nullptr ? iface->text(QAccessible::Name) : QString();
}

// The texts of the labels that label `w` for a screen reader.
QStringList LabelRelations(QWidget* w) {
    QStringList labels;
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(w);
    // Each pair holds the related object first; for the Label relation that is the label, whose
    // name is its text.
    for (const auto& relation : iface->relations(QAccessible::Label))
        labels << relation.first->text(QAccessible::Name);
    return labels;
}

// Every edit, spin box, combo box and check box of the main window is named
// by its label, a check box by its own caption; a button by its caption.
// A combo box on Linux speaks its value as its name and is labelled through
// the label relation instead, by Qt's design.
void ExpectInputsNamedByTheirLabels() {
    // Turns the labels' FocusControl links round, so that the loop below can look up the label
    // from the control; labels that point to nothing are left out.
    QHash<QWidget*, TLabel*> labelOf;
    for (TLabel* label : frmMain->findChildren<TLabel*>())
        if (label->FocusControl() != nullptr)
            labelOf.insert(label->FocusControl(), label);
    int inputs = 0;
    for (QWidget* w : frmMain->findChildren<QWidget*>()) {
        // The line edit inside a combo box or spin box has no label of its own; taking it for an
        // input would fail the label check and the total.
        const bool part = qobject_cast<QComboBox*>(w->parentWidget()) != nullptr ||
                          qobject_cast<QAbstractSpinBox*>(w->parentWidget()) != nullptr;
        if (part || platform::OwnerOf(w) != frmMain)
            continue;
        SCOPED_TRACE(w->objectName().toStdString());
        if (auto* box = qobject_cast<TCheckBox*>(w)) {
            EXPECT_EQ(AccessibleName(w), box->Caption());
        } else if (qobject_cast<QLineEdit*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
                   qobject_cast<QComboBox*>(w)) {
            ++inputs;
            // Stops here because value() of a missing key is a null label, which the next line
            // would call.
            ASSERT_TRUE(labelOf.contains(w));
            const QString label = labelOf.value(w)->Caption();
            EXPECT_TRUE(LabelRelations(w).contains(label)) << label.toStdString();
            if (qobject_cast<QComboBox*>(w) == nullptr) {
                EXPECT_EQ(AccessibleName(w), label);
            }
        }
    }
    EXPECT_EQ(inputs, 31); // the 30 page edits and the language box
    for (TButton* button : frmMain->findChildren<TButton*>()) {
        if (platform::OwnerOf(button) == frmMain) {
            EXPECT_EQ(AccessibleName(button), button->Caption());
        }
    }
}

TEST_F(KeyboardAccessTest, ScreenReadersNameEveryInputByItsLabel) {
    WriteLanguageFile(QString::fromUtf8(kSource));
    Start();
    ExpectInputsNamedByTheirLabels();
    EXPECT_EQ(AccessibleName(Find<TEdit>("edtMemTimeMon1")),
              QStringLiteral("Tag memory time, sec"));
    EXPECT_EQ(AccessibleName(Find<TEdit>("Edit16")), QStringLiteral("Default access time"));

    Pick(0);
    ExpectInputsNamedByTheirLabels();
    EXPECT_EQ(AccessibleName(Find<TEdit>("edtMemTimeMon1")),
              QString::fromUtf8("Время памяти метки, с"));
    EXPECT_TRUE(LabelRelations(Find<TComboBox>("cbxSelectLanguage"))
                    .contains(QString::fromUtf8("Язык интерфейса")));
    EXPECT_EQ(AccessibleName(Find<TCheckBox>("cbxChanActiveMon1")),
              QString::fromUtf8("Канал включён"));
    EXPECT_EQ(AccessibleName(Find<TButton>("btnSave")), QString::fromUtf8("Применить"));
}

} // namespace
