#include "Controls.h"
#include "Exceptions.h"
#include "Forms.h"
#include "MessageRecorder.h"
#include "Sleep.h"

#include <QEventLoop>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::Application;

// Runs the event loop until `quit` is called or a generous safety net fires.
void RunLoop(QEventLoop& loop) {
    QTimer::singleShot(5000, &loop, [&] {
        ADD_FAILURE() << "event loop did not finish";
        loop.quit();
    });
    loop.exec();
}

TEST(Idle, RunsAgainWhileTheHandlerLeavesDoneFalse) {
    QEventLoop loop;
    int calls = 0;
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
    platform::Guard([] { throw 42; });
    ASSERT_EQ(messages.texts.size(), 2u);
    EXPECT_EQ(messages.texts[0], QStringLiteral("broken"));
    EXPECT_FALSE(messages.texts[1].isEmpty());
}

TEST(ProcessMessages, DeliversPendingEvents) {
    bool delivered = false;
    QTimer::singleShot(0, [&] { delivered = true; });
    Application()->ProcessMessages();
    EXPECT_TRUE(delivered);
}

TEST(MessageDlg, AnswersWithTheButtonPressed) {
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

    const QDateTime fixed(QDate(2014, 11, 5), QTime(9, 7, 3));
    platform::SetNowFunction([&] { return fixed; });
    EXPECT_EQ(platform::Now(), fixed);
    platform::SetNowFunction(nullptr);
    EXPECT_NE(platform::Now(), fixed);
}

} // namespace
