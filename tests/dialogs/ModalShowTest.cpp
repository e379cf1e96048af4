// A tool window that reads the reader while it is being shown processes the
// messages waiting meanwhile; the user's input among them must not reach the
// main window beneath it.
#include "RelaysFixture.h"

#include <QMouseEvent>
#include <QWindow>

namespace {

enum class TInput { Click, Key };

struct ShowRow {
    const char* action;
    const char* window;
    TInput input;
};

std::ostream& operator<<(std::ostream& os, const ShowRow& row) {
    return os << row.window << (row.input == TInput::Click ? " click" : " key");
}

class ModalShowTest : public RelaysFixture, public testing::WithParamInterface<ShowRow> {
protected:
    void SetUp() override {
        RelaysFixture::SetUp();
        Start();
        Run("actProgramOptions"); // the page with the interface choice in front
        ASSERT_TRUE(Rs485()->isVisible());
        Mark();
    }

    QAbstractButton* Rs485() const {
        return Find<TRadioGroup>("rgrInterfaceType")->findChildren<QAbstractButton*>().at(1);
    }

    // Queues the input for the main window as the window system hands it on:
    // nothing happens until messages are processed.
    void QueueInput(TInput input) const {
        QWindow* window = frmMain->windowHandle();
        ASSERT_NE(window, nullptr);
        if (input == TInput::Click) {
            // On the round mark: a radio button takes clicks on its mark and caption only.
            const QPointF at = Rs485()->mapTo(frmMain, QPoint(6, Rs485()->height() / 2));
            const QPointF global = frmMain->mapToGlobal(at);
            QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonPress, at, at,
                                                                global, Qt::LeftButton,
                                                                Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonRelease, at, at,
                                                                global, Qt::LeftButton,
                                                                Qt::NoButton, Qt::NoModifier));
        } else {
            Rs485()->setFocus();
            QCoreApplication::postEvent(
                window, new QKeyEvent(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " "));
            QCoreApplication::postEvent(
                window, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, " "));
        }
    }

    bool Restarted() const {
        const std::vector<std::string> ops = Operations();
        return std::count(ops.begin(), ops.end(), "DllStop") +
                   std::count(ops.begin(), ops.end(), "DllStart") >
               0;
    }
};

TEST_P(ModalShowTest, InputQueuedWhileTheWindowReadsOnShowingNeverReachesTheMainWindow) {
    auto* form = frmMain->findChild<TForm*>(QString::fromLatin1(GetParam().window));
    ASSERT_NE(form, nullptr);
    const int interfaceBefore = Find<TRadioGroup>("rgrInterfaceType")->ItemIndex();
    const QString statusBefore = Panel(0);
    QueueInput(GetParam().input);
    WhenWaiting(form, [form] { QTest::keyClick(form, Qt::Key_Escape); });
    Run(GetParam().action);
    ASSERT_FALSE(form->isVisible());
    EXPECT_GT(klx45r::test::Calls().size(), 0u) << "the window read nothing on showing";
    EXPECT_FALSE(Restarted()) << testing::PrintToString(Operations());
    EXPECT_EQ(Find<TRadioGroup>("rgrInterfaceType")->ItemIndex(), interfaceBefore);
    EXPECT_EQ(Panel(0), statusBefore);

    // The same input reaches the main window once no window is modal.
    Mark();
    QueueInput(GetParam().input);
    platform::Application()->ProcessMessages();
    EXPECT_TRUE(Restarted()) << testing::PrintToString(Operations());
    EXPECT_EQ(Find<TRadioGroup>("rgrInterfaceType")->ItemIndex(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    ReadingWindows, ModalShowTest,
    testing::Values(ShowRow{"actAddressSetup", "frmNetConfig", TInput::Click},
                    ShowRow{"actAddressSetup", "frmNetConfig", TInput::Key},
                    ShowRow{"actSetRelayParams", "frmRelays", TInput::Click},
                    ShowRow{"actSetRelayParams", "frmRelays", TInput::Key},
                    ShowRow{"actSetRadioParamsHidden", "frmRadioSetup", TInput::Click},
                    ShowRow{"actSetRadioParamsHidden", "frmRadioSetup", TInput::Key}),
    [](const testing::TestParamInfo<ShowRow>& info) {
        return std::string(info.param.window + 3) +
               (info.param.input == TInput::Click ? "Click" : "Key");
    });

} // namespace
