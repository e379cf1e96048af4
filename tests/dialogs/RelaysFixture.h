// The main window and its tool windows against the simulated reader, with
// helpers to work a tool window while it is shown modally.
#pragma once

#include "ToolWindowFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include <functional>

class RelaysFixture : public MainWindowFixture {
protected:
    // Opens `form` with `action`, runs `inside` while it is shown and closes it
    // with its Close button unless `inside` closed it.
    void Open(TForm* form, const char* action, std::function<void()> inside = {}) {
        WhenWaiting(form, [form, inside] {
            if (inside)
                inside();
            if (form->InModal() && form->ModalResult() == mrNone)
                form->findChild<TButton*>(QStringLiteral("btnCancel"))->click();
        });
        Run(action);
        EXPECT_FALSE(form->isVisible());
    }

    template <class T> static T* In(const TForm* form, const char* name) {
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Replaces the text of an edit as a user does: select all, type.
    static void Type(QWidget* edit, const QString& text) {
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
    }

    // The controls Tab reaches, in order, starting from the window.
    static QStringList TabOrder(TForm* form) {
        QStringList names;
        for (QWidget* w = form->nextInFocusChain(); w != form; w = w->nextInFocusChain())
            if ((w->focusPolicy() & Qt::TabFocus) != 0 && w->isEnabled() && w->isVisibleTo(form) &&
                w->focusProxy() == nullptr && !w->objectName().isEmpty() &&
                !w->objectName().startsWith(QStringLiteral("qt_")))
                names << w->objectName();
        return names;
    }
};
