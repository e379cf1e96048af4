#include "AccessibleRoles.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace platform {

// Qt asks every factory for each class of the object's chain, most derived
// first, and the factories installed last first: a class with an interface
// of its own (a label, an item view, a stacked widget) keeps it, and only
// what Qt would show as a bare frame reaches the "QFrame" rule.
static QAccessibleInterface* ContainerInterface(const QString& className, QObject* object) {
    if (object == nullptr || !object->isWidgetType())
        return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    // A popup made of a frame is a window of its own and stays one.
    if (widget->isWindow())
        return nullptr;
    if (className == QLatin1String("TStatusBar"))
        return new QAccessibleWidget(widget, QAccessible::StatusBar);
    if (className == QLatin1String("QFrame"))
        return new QAccessibleWidget(widget, QAccessible::Pane);
    return nullptr;
}

void InstallContainerRoles() {
    QAccessible::installFactory(ContainerInterface);
}

} // namespace platform
