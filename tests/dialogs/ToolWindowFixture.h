// The program's windows against the simulated reader, with helpers to work a
// tool window while it is shown modally.
#pragma once

#include "app/MainWindowFixture.h"

#include "Controls.h"
#include "Forms.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <functional>

// Runs `action` once `form` waits in its modal loop, that is after its show
// handler has finished however many messages it processed, and once it is
// the active window, so that keys and focus go to it as to the user's window.
inline void WhenWaiting(TForm* form, std::function<void()> action, int tries = 200) {
    QTimer::singleShot(0, form, [form, action, tries] {
        if (!form->InModal()) {
            ADD_FAILURE() << form->objectName().toStdString() << " was not shown modally";
            return;
        }
        const bool waiting = QThread::currentThread()->loopLevel() > 0;
        const bool active = QApplication::activeWindow() == form;
        if ((!waiting || !active) && tries > 0) {
            if (waiting)
                form->activateWindow();
            WhenWaiting(form, action, tries - 1);
            return;
        }
        action();
    });
}

// Types text as a keyboard does, one key per character, including characters
// no key of a US keyboard carries.
inline void TypeText(QWidget* w, const QString& text) {
    for (const QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// What a screen reader announces for the control.
inline QString AccessibleName(QWidget* w) {
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
    return a != nullptr ? a->text(QAccessible::Name) : QString();
}

// The widgets that take the focus in turn from `first` on with Tab, until the
// focus comes back to `first`. A control that keeps the focus for several
// presses (the sections of a date) counts once.
inline QList<QWidget*> TabChain(QWidget* first) {
    QList<QWidget*> chain;
    first->setFocus();
    QWidget* w = QApplication::focusWidget();
    for (int presses = 0; w != nullptr && presses < 50; ++presses) {
        if (chain.isEmpty() || chain.constLast() != w) {
            if (!chain.isEmpty() && w == chain.constFirst())
                break;
            chain << w;
        }
        QTest::keyClick(w, Qt::Key_Tab);
        w = QApplication::focusWidget();
    }
    return chain;
}
