// The progress window of a reader configuration's read or apply is on screen,
// painted, before the first library call, which may take a second or more.
// What the window system holds of the window is compared with what Qt draws.
#include "ConfigProgress.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

// A window system that is slow to map a window, as with a busy window
// manager: the window's first expose arrives a while after the showing.
class SlowMapping : public QObject {
public:
    static constexpr int kDelayMs = 200;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Expose || held_)
            return QObject::eventFilter(watched, event);
        held_ = true;
        auto* window = static_cast<QWindow*>(watched);
        const QRegion region(QRect(QPoint(0, 0), window->size()));
        QTimer::singleShot(kDelayMs, this, [window, region] {
            QExposeEvent later(region);
            QCoreApplication::sendEvent(window, &later);
        });
        return true;
    }

private:
    bool held_ = false;
};

QImage Opaque(const QImage& image) {
    return image.convertToFormat(QImage::Format_RGB32);
}

TEST(ConfigProgressTest, TheWindowIsPaintedOnScreenBeforeTheFirstCall) {
    TfrmConfigProgress progress;
    progress.winId(); // the native window, to watch
    SlowMapping slow;
    progress.windowHandle()->installEventFilter(&slow);
    bool checked = false;
    progress.Run([&](const reader::ProgressFn& step) {
        // The read names its first call, then makes it: the user sees the
        // window and the name while the call runs.
        step({reader::Phase::Read, 0, 10, QStringLiteral("Reader mode")});
        EXPECT_EQ(progress.lblStep->Caption(), QStringLiteral("Reading: Reader mode"));
        const QImage onScreen =
            QGuiApplication::primaryScreen()->grabWindow(progress.winId()).toImage();
        ASSERT_FALSE(onScreen.isNull());
        EXPECT_TRUE(Opaque(onScreen) == Opaque(progress.grab().toImage()))
            << "the window on screen is not drawn yet";
        checked = true;
    });
    EXPECT_TRUE(checked);
    EXPECT_FALSE(progress.isVisible());
}

} // namespace
