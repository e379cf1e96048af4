#include "AccessibleRoles.h"

#include <QAccessibleWidget>
#include <QLineEdit>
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

namespace {

// An edit whose text is read as it is shown. Qt reads a masked line edit's
// text() to screen readers, which drops the mask's blank character wherever
// it stands: with '0' as the blank, "00-1E-0C-45-52-01" reads "-1E-C-45-52-1".
class TShownTextInterface : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit TShownTextInterface(QLineEdit* edit)
        : QAccessibleWidget(edit, QAccessible::EditableText) {}

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = Edit()->isReadOnly();
        s.editable = !s.readOnly;
        s.selectableText = true;
        return s;
    }
    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Value ? Edit()->displayText() : QAccessibleWidget::text(t);
    }

    void selection(int index, int* start, int* end) const override {
        *start = *end = 0;
        if (index == 0 && Edit()->hasSelectedText()) {
            *start = Edit()->selectionStart();
            *end = Edit()->selectionEnd();
        }
    }
    int selectionCount() const override { return Edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { Edit()->deselect(); }
    void setSelection(int, int start, int end) override {
        Edit()->setSelection(start, end - start);
    }
    int cursorPosition() const override { return Edit()->cursorPosition(); }
    void setCursorPosition(int position) override { Edit()->setCursorPosition(position); }
    QString text(int start, int end) const override {
        return Edit()->displayText().mid(start, end - start);
    }
    int characterCount() const override { return static_cast<int>(Edit()->displayText().size()); }
    QRect characterRect(int) const override { return QRect(); }
    int offsetAtPoint(const QPoint&) const override { return -1; }
    void scrollToSubstring(int, int) override {}
    QString attributes(int offset, int* start, int* end) const override {
        *start = *end = offset;
        return QString();
    }

private:
    QLineEdit* Edit() const { return static_cast<QLineEdit*>(widget()); }
};

QAccessibleInterface* MaskEditInterface(const QString& className, QObject* object) {
    if (className != QLatin1String("TMaskEdit") || object == nullptr)
        return nullptr;
    auto* edit = qobject_cast<QLineEdit*>(object);
    return edit != nullptr ? new TShownTextInterface(edit) : nullptr;
}

} // namespace

void InstallMaskEditText() {
    QAccessible::installFactory(MaskEditInterface);
}

} // namespace platform
