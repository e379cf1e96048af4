// GoogleTest main for tests that need Qt widgets and the application object.
#include "Forms.h"
#include "MessageRecorder.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::TApplication application;
    // A message box nobody answers would hang the suite: fail loudly instead.
    application.SetMessageHook(MessageRecorder::FailOnMessage);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
