// What a screen reader takes for the window of the focused control. Orca
// calls the nearest accessible ancestor with a window's role the control's
// window; when that is a container, it finds it inactive and says nothing.
// Every window of the program is walked: no control that takes the focus may
// have such an ancestor below its real window.
#include "MainWindowFixture.h"

#include "Controls.h"
#include "Forms.h"
#include "MessageRecorder.h"
#include "NetConfig.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QRadioButton>
#include <QTimer>

#include <gmock/gmock.h>

namespace {

// The roles to which Qt's AT-SPI bridge gives a window's AT-SPI role.
const char* WindowRoleOnAtSpi(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Window:
    case QAccessible::Border:
        return "frame";
    case QAccessible::Dialog:
    case QAccessible::HelpBalloon:
    case QAccessible::Assistant:
        return "dialog";
    case QAccessible::AlertMessage:
        return "alert";
    default:
        return nullptr;
    }
}

QString Describe(QObject* o) {
    if (o == nullptr)
        return QStringLiteral("an object-less interface");
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(o->metaObject()->className()), o->objectName());
}

// Each focusable control of `window` with the ancestor (or itself) below the
// window that AT-SPI shows as a window, or that does not lead to the window.
QStringList WindowLikeContainers(QWidget* window) {
    QStringList found;
    int controls = 0;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->window() != window || (w->focusPolicy() & Qt::TabFocus) == 0)
            continue;
        ++controls;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        for (; a != nullptr && a->object() != window; a = a->parent()) {
            if (const char* role = WindowRoleOnAtSpi(a->role()))
                found << QStringLiteral("%1 lies in %2, seen as a %3")
                             .arg(Describe(w), Describe(a->object()), QString::fromLatin1(role));
        }
        if (a == nullptr)
            found << Describe(w) + QStringLiteral(" does not lead to its window");
    }
    if (controls == 0)
        found << Describe(window) + QStringLiteral(" has no control that takes the focus");
    return found;
}

std::vector<std::string> Texts(const QStringList& texts) {
    std::vector<std::string> lines;
    for (const QString& t : texts)
        lines.push_back(t.toStdString());
    return lines;
}

class ScreenReaderTest : public MainWindowFixture {
protected:
    // Walks the modal window that `show` opens, then closes it.
    static QStringList WalkModal(const std::function<void()>& show) {
        QStringList found;
        bool walked = false;
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            auto* dialog = qobject_cast<QDialog*>(modal);
            if (dialog == nullptr)
                return;
            walked = true;
            found = WindowLikeContainers(dialog);
            dialog->done(QDialog::Rejected);
        });
        show();
        EXPECT_TRUE(walked) << "no modal dialog was shown";
        return found;
    }
};

TEST_F(ScreenReaderTest, NoFocusableControlOfAProgramWindowLiesInAContainerSeenAsAWindow) {
    Start();
    QList<TForm*> windows;
    QStringList names;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* form = qobject_cast<TForm*>(w)) {
            windows << form;
            names << form->objectName();
        }
    }
    for (const char* expected : {"frmMain", "frmRelays", "frmAbout", "frmWebPassword"})
        ASSERT_TRUE(names.contains(QLatin1String(expected))) << expected;
    for (TForm* window : windows) {
        SCOPED_TRACE(window->objectName().toStdString());
        EXPECT_THAT(Texts(WindowLikeContainers(window)), ::testing::IsEmpty());
    }
}

struct MessageBoxKind {
    const char* name;
    TMsgDlgType type;
    TMsgDlgButtons buttons;
};

class MessageBoxes : public ScreenReaderTest,
                     public ::testing::WithParamInterface<MessageBoxKind> {};

TEST_P(MessageBoxes, NoButtonLiesInAContainerSeenAsAWindow) {
    platform::Application()->SetMessageHook(nullptr);
    const MessageBoxKind kind = GetParam();
    const QStringList found = WalkModal([&] {
        platform::Application()->MessageDlg(QStringLiteral("Text"), kind.type, kind.buttons);
    });
    platform::Application()->SetMessageHook(MessageRecorder::FailOnMessage);
    EXPECT_THAT(Texts(found), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, MessageBoxes,
    ::testing::Values(MessageBoxKind{"ErrorOk", mtError, mbOK},
                      MessageBoxKind{"ConfirmationOkCancel", mtConfirmation, mbOKCancel},
                      MessageBoxKind{"WarningYesNo", mtWarning, mbYesNo},
                      MessageBoxKind{"InformationOk", mtInformation, mbOK}),
    [](const ::testing::TestParamInfo<MessageBoxKind>& info) { return info.param.name; });

class FileDialogs : public ScreenReaderTest,
                    public ::testing::WithParamInterface<TOpenDialog::Mode> {};

TEST_P(FileDialogs, NoControlLiesInAContainerSeenAsAWindow) {
    TOpenDialog::SetHook(nullptr);
    TOpenDialog dialog(GetParam(), nullptr);
    dialog.SetFilter(QStringLiteral("Options file|*.set"));
    const QStringList found = WalkModal([&] { dialog.Execute(); });
    EXPECT_THAT(Texts(found), ::testing::IsEmpty());
}

INSTANTIATE_TEST_SUITE_P(Modes, FileDialogs,
                         ::testing::Values(TOpenDialog::Open, TOpenDialog::Save),
                         [](const ::testing::TestParamInfo<TOpenDialog::Mode>& info) {
                             return info.param == TOpenDialog::Open ? "Open" : "Save";
                         });

// A screen reader reads the MAC address as the edit shows it, zeros and all;
// the status bar shows the address the network window holds without the
// mask's blanks.
TEST_F(ScreenReaderTest, AddressesReadAsTheyAreShown) {
    Start();
    QString shown, read;
    WhenModal(frmNetConfig, [&] {
        shown = frmNetConfig->edtMAC->Text();
        read =
            QAccessible::queryAccessibleInterface(frmNetConfig->edtMAC)->text(QAccessible::Value);
        frmNetConfig->btnClose->click();
    });
    Run("actAddressSetup");
    EXPECT_EQ(shown.size(), 17);
    EXPECT_TRUE(shown.contains(QLatin1Char('0'))) << shown.toStdString();
    EXPECT_EQ(read, shown);
    EXPECT_EQ(Panel(1), QStringLiteral("Address: 192.168.0.198"));
    Run("actReadReader");
    EXPECT_EQ(Label("lblReaderIp"), QStringLiteral("192.168.0.198"));
    EXPECT_EQ(Label("lblHostIp"), QStringLiteral("192.168.0.72"));
}

// "Toggle", as a screen reader or voice control sends it, chooses RS-485
// as a click does: the library starts on the bus and "Find readers" opens.
TEST_F(ScreenReaderTest, TheToggleActionOfTheRs485ButtonSwitchesTheInterface) {
    Start();
    QRadioButton* rs485 = nullptr;
    for (auto* b : Find<TRadioGroup>("rgrInterfaceType")->findChildren<QRadioButton*>())
        if (b->text() == QStringLiteral("RS-485"))
            rs485 = b;
    ASSERT_NE(rs485, nullptr);
    Mark();
    QAccessibleActionInterface* actions =
        QAccessible::queryAccessibleInterface(rs485)->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    actions->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(rs485->isChecked());
    EXPECT_EQ(Find<TRadioGroup>("rgrInterfaceType")->ItemIndex(), 1);
    EXPECT_EQ(Panel(0), QStringLiteral("Interface: RS-485"));
    EXPECT_TRUE(Find<TAction>("actFindReaders")->isEnabled());
    EXPECT_NE(std::find(Lines().begin(), Lines().end(), "DllStart 0 -> 0"), Lines().end())
        << ::testing::PrintToString(Lines());
}

} // namespace
