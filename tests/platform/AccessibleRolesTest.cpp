// The roles under which containers show themselves to accessibility tools:
// a frame inside a window is a panel, never the "frame" of a window, and
// controls with interfaces of their own keep them.
#include "Controls.h"
#include "Forms.h"

#include <QAccessible>
#include <QComboBox>
#include <QFrame>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

struct RoleCase {
    const char* name;
    std::function<QWidget*(QWidget* window)> make;
    QAccessible::Role role;
};

void PrintTo(const RoleCase& c, std::ostream* os) {
    *os << c.name;
}

class ContainerRoles : public ::testing::TestWithParam<RoleCase> {};

TEST_P(ContainerRoles, AWidgetInAWindowHasItsRole) {
    TForm window;
    QWidget* w = GetParam().make(&window);
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->role(), GetParam().role);
}

INSTANTIATE_TEST_SUITE_P(
    Widgets, ContainerRoles,
    ::testing::Values(
        RoleCase{"Panel", [](QWidget* p) { return new TPanel(p); }, QAccessible::Pane},
        RoleCase{"StatusBar", [](QWidget* p) { return new TStatusBar(p); }, QAccessible::StatusBar},
        RoleCase{"PlainFrame", [](QWidget* p) { return new QFrame(p); }, QAccessible::Pane},
        RoleCase{"Label", [](QWidget* p) { return new TLabel(QStringLiteral("Caption"), p); },
                 QAccessible::StaticText},
        RoleCase{"GroupBox", [](QWidget* p) { return new TGroupBox(QStringLiteral("Group"), p); },
                 QAccessible::Grouping},
        RoleCase{"PageControl", [](QWidget* p) { return new TPageControl(p); },
                 QAccessible::LayeredPane},
        RoleCase{"ListView", [](QWidget* p) { return new TListView(p); }, QAccessible::Table},
        RoleCase{"Memo", [](QWidget* p) { return new TMemo(p); }, QAccessible::EditableText},
        // A frame that is a window of its own (a popup) stays one.
        RoleCase{"FrameWindow", [](QWidget* p) { return new QFrame(p, Qt::Popup); },
                 QAccessible::Border}),
    [](const ::testing::TestParamInfo<RoleCase>& info) { return info.param.name; });

} // namespace
