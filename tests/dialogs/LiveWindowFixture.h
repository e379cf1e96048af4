// The program's windows against the simulated reader, with a Sleep that
// records each pause and lets the test act in it, as an operator acts while
// a polling window waits.
#pragma once

#include "app/MainWindowFixture.h"

#include <QAccessible>
#include <QApplication>
#include <QEventLoop>
#include <QTest>

#include <functional>

class LiveWindowFixture : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        platform::SetSleepFunction([this](unsigned ms) {
            sleeps.push_back(ms);
            if (duringPause)
                duringPause(sleeps.size());
        });
        Start();
        Mark();
        sleeps.clear();
    }

    void TearDown() override {
        duringPause = nullptr;
        platform::Application()->SetOnIdle(nullptr);
        MainWindowFixture::TearDown();
    }

    // Presses Esc where the keyboard focus of `form` is.
    static void PressEscape(TForm* form) {
        QWidget* target = form->focusWidget() != nullptr ? form->focusWidget() : form;
        QTest::keyClick(target, Qt::Key_Escape);
    }

    // Shows the window from its action and presses Esc in pause number
    // `pauses` (counted from the showing); answers when the window is hidden.
    void RunFor(const char* action, TForm* form, std::size_t pauses) {
        sleeps.clear();
        const std::function<void(std::size_t)> before = duringPause;
        duringPause = [this, form, pauses, before](std::size_t n) {
            if (before)
                before(n);
            if (n == pauses)
                PressEscape(form);
        };
        Run(action);
        duringPause = before;
    }

    // Lets the event loop block and run the idle handler a few times.
    static void RunIdle() {
        QEventLoop loop;
        QTimer::singleShot(30, &loop, &QEventLoop::quit);
        loop.exec();
    }

    std::size_t Count(const std::string& operation) const {
        const std::vector<std::string> ops = Operations();
        return static_cast<std::size_t>(std::count(ops.begin(), ops.end(), operation));
    }

    template <class T> T* In(TForm* form, const char* name) const {
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    static QString AccessibleName(QWidget* w) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        return a != nullptr ? a->text(QAccessible::Name) : QString();
    }

    // Called with the number of the pause (1 = the first since the showing).
    std::function<void(std::size_t)> duringPause;
};
