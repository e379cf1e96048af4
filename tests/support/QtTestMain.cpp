// GoogleTest main for tests that need Qt widgets and the application object.
#include "Forms.h"

#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::TApplication application;
    // A message box nobody answers would hang the suite: fail loudly instead.
    application.SetMessageHook([](const TMessageRequest& request) {
        ADD_FAILURE() << "unexpected message box: " << request.text.toStdString();
        return static_cast<int>(mrCancel);
    });
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
