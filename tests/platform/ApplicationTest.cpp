/*
 * Tests the application object and what hangs on it: the idle handler, exceptions turned into
 * messages, pauses, and windows shown modally. The idle handler and the replacements for sleep and
 * clock are shared by the whole process and capture local variables by reference, so the tests
 * that set them clear them before they return. Whatever must happen inside a blocking call is
 * queued before that call, as a timer, a posted event or a handler. MessageRecorder collects the
 * message texts, so that no message box waits for a user.
 */
#include "Controls.h"
#include "Exceptions.h"
#include "Forms.h"
#include "MessageRecorder.h"
#include "Sleep.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::Application;

// Runs the event loop until `quit` is called or a generous safety net fires.
void RunLoop(QEventLoop& loop) {
    // The loop is the timer's context object, so when a test ends early and the loop is destroyed,
    // the pending call is dropped with it.
    QTimer::singleShot(5000, &loop, [&] {
        ADD_FAILURE() << "event loop did not finish";
        loop.quit();
    });
    loop.exec();
}

TEST(Idle, RunsAgainWhileTheHandlerLeavesDoneFalse) {
    QEventLoop loop;
    int calls = 0;
    // done = false asks for another call although no new event came; without that the loop would
    // sit still until the safety net fires. The handler removes itself on call 20, so a count of
    // exactly 20 also shows that removal from inside the handler works at once.
    Application()->SetOnIdle([&](QObject* sender, bool& done) {
        EXPECT_EQ(sender, Application());
        ++calls;
        done = false;
        if (calls == 20) {
            Application()->SetOnIdle(nullptr);
            loop.quit();
        }
    });
    RunLoop(loop);
    EXPECT_EQ(calls, 20);
}

TEST(Idle, AHandlerCanBeKeptAndPutBack) {
    QEventLoop loop;
    std::vector<char> order;
    const platform::TIdleEvent first = [&](QObject*, bool& done) {
        order.push_back('a');
        done = true;
        Application()->SetOnIdle(nullptr);
        loop.quit();
    };
    Application()->SetOnIdle(first);
    const platform::TIdleEvent stored = Application()->OnIdle();
    // Replaces the first handler, then puts it back from inside its own run. The second handler
    // runs first and adds 'b', the stored one follows and adds 'a', which gives the order b, a.
    Application()->SetOnIdle([&](QObject*, bool& done) {
        order.push_back('b');
        done = false;
        Application()->SetOnIdle(stored);
    });
    RunLoop(loop);
    EXPECT_EQ(order, (std::vector<char>{'b', 'a'}));
}

TEST(Idle, AnExceptionBecomesAMessageAndPollingGoesOn) {
    MessageRecorder messages;
    QEventLoop loop;
    int calls = 0;
    Application()->SetOnIdle([&](QObject*, bool& done) {
        done = false;
        // The first call throws and the second ends the loop. A count of 2 shows that the
        // exception neither ended the loop nor removed the handler, and one message that it was
        // reported once.
        if (++calls == 1)
            throw EConvertError(QStringLiteral("'x' is not a valid integer value"));
        Application()->SetOnIdle(nullptr);
        loop.quit();
    });
    RunLoop(loop);
    EXPECT_EQ(calls, 2);
    ASSERT_EQ(messages.texts.size(), 1u);
    EXPECT_EQ(messages.texts[0], QStringLiteral("'x' is not a valid integer value"));
}

TEST(Guard, EscapingExceptionsBecomeMessages) {
    MessageRecorder messages;
    TButton button;
    button.OnClick = [] { throw std::runtime_error("broken"); };
    button.click();
    // An int carries no text of its own, so the test can ask just for some message, while the
    // runtime_error above must show its own words.
    platform::Guard([] { throw 42; });
    ASSERT_EQ(messages.texts.size(), 2u);
    EXPECT_EQ(messages.texts[0], QStringLiteral("broken"));
    EXPECT_FALSE(messages.texts[1].isEmpty());
}

TEST(ProcessMessages, DeliversPendingEvents) {
    bool delivered = false;
    // A zero timer is due at once but runs only when events are handled; no loop is running here,
    // so ProcessMessages has to deliver it.
    QTimer::singleShot(0, [&] { delivered = true; });
    Application()->ProcessMessages();
    EXPECT_TRUE(delivered);
}

TEST(MessageDlg, AnswersWithTheButtonPressed) {
    // The recorder is built with the answer to give, and the dialog must return that same value.
    MessageRecorder messages(mrYes);
    EXPECT_EQ(Application()->MessageDlg(QStringLiteral("Continue?"), mtConfirmation, mbYesNo),
              mrYes);
    ASSERT_EQ(messages.texts.size(), 1u);
}

TEST(SleepSeam, TestsReplaceTheWait) {
    std::vector<unsigned> waits;
    platform::SetSleepFunction([&](unsigned ms) { waits.push_back(ms); });
    platform::Sleep(100);
    platform::Sleep(50);
    platform::SetSleepFunction(nullptr);
    EXPECT_EQ(waits, (std::vector<unsigned>{100, 50}));

    // A moment in the past, so the real clock read after the reset cannot equal it.
    const QDateTime fixed(QDate(2014, 11, 5), QTime(9, 7, 3));
    platform::SetNowFunction([&] { return fixed; });
    EXPECT_EQ(platform::Now(), fixed);
    platform::SetNowFunction(nullptr);
    EXPECT_NE(platform::Now(), fixed);
}

// A pause is time in which events are handled, and an event can end it.
TEST(Pause, HandlesEventsAndEndsOnceAnEventStopsIt) {
    // The pause has to look at this variable itself while it waits, since a timer changes it after
    // the call has begun; the return value is its final state.
    bool goOn = true;
    std::vector<char> order;
    QTimer::singleShot(1, [&] { order.push_back('e'); });
    QTimer::singleShot(3, [&] {
        order.push_back('s');
        goOn = false;
    });
    // Marks a pause that went on too long: it would add 'w' at 2500 ms, before the full 3000 ms
    // are over, while the stop comes at 3 ms. As a local object it is destroyed with the test and
    // cannot fire into dead variables later.
    QTimer waitedOut;
    waitedOut.setSingleShot(true);
    QObject::connect(&waitedOut, &QTimer::timeout, [&] { order.push_back('w'); });
    waitedOut.start(2500);
    EXPECT_FALSE(platform::Pause(3000, goOn));
    EXPECT_EQ(order, (std::vector<char>{'e', 's'}));
}

TEST(Pause, TestsReplaceItsWaitThroughTheSleepSeam) {
    std::vector<unsigned> waits;
    platform::SetSleepFunction([&](unsigned ms) { waits.push_back(ms); });
    const bool goOn = true;
    // The replaced wait receives the 100 ms as one call and returns at once. Nothing cleared goOn,
    // so the pause reports true.
    EXPECT_TRUE(platform::Pause(100, goOn));
    platform::SetSleepFunction(nullptr);
    EXPECT_EQ(waits, std::vector<unsigned>{100});
}

// A window shown modally takes the user's input from the first moment of its
// showing: its show handler processes messages before the window system shows
// it as modal. A window that the show handler opens takes input as usual.
TEST(ShowModal, InputForOtherWindowsIsDroppedFromTheStartOfTheShowing) {
    TForm other;
    int otherClicks = 0;
    auto* otherButton = new TButton(QStringLiteral("Other"), &other);
    otherButton->OnClick = [&] { ++otherClicks; };
    other.show();
    otherButton->setFocus();
    // The native window exists only after show(), so its handle must be fetched here and not
    // earlier.
    QWindow* otherWindow = other.windowHandle();
    ASSERT_NE(otherWindow, nullptr);

    TForm modal;
    TForm inner;
    auto* innerClose = new TButton(QStringLiteral("Close"), &inner);
    innerClose->SetCancel(true);
    innerClose->SetModalResult(mrCancel);
    int innerResult = mrNone;
    modal.OnShow = [&] {
        // Space needs both press and release to click the focused button. The events are posted to
        // the window, so they wait in the queue until ProcessMessages below, while the modal
        // window is still in its show handler.
        QCoreApplication::postEvent(
            otherWindow,
            new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")));
        QCoreApplication::postEvent(
            otherWindow,
            new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" ")));
        Application()->ProcessMessages();
        inner.OnShow = [&] {
            QCoreApplication::postEvent(
                &inner, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        };
        // Runs a second modal loop inside the first one's show handler. The Escape posted to it
        // must arrive and press its cancel button; if input were blocked for this window too, the
        // call would not return.
        innerResult = inner.ShowModal();
        modal.SetModalResult(mrOk);
    };
    EXPECT_EQ(modal.ShowModal(), mrOk);
    EXPECT_EQ(innerResult, mrCancel);
    EXPECT_EQ(otherClicks, 0);

    // The same keys reach the other window once no window is modal.
    QCoreApplication::postEvent(otherWindow, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space,
                                                           Qt::NoModifier, QStringLiteral(" ")));
    QCoreApplication::postEvent(otherWindow, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space,
                                                           Qt::NoModifier, QStringLiteral(" ")));
    // The count of 1 proves that the keys and the focus were right, so the 0 above came from the
    // modal window and not from a faulty set-up.
    Application()->ProcessMessages();
    EXPECT_EQ(otherClicks, 1);
}

} // namespace
