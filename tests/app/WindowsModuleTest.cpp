// The windows module as the program opens it: the inventory window and the
// wizard come from it and work on the program's own recorder and connection;
// a missing module, or one of another version, is said and opens nothing.
#include "Commission.h"
#include "FleetInventory.h"
#include "MainWindowFixture.h"
#include "MessageRecorder.h"
#include "OnDemandWindows.h"
#include "PrivateModule.h"
#include "Serial.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

namespace {

// The simulated reader's serial number.
const QString kSerialHex = QStringLiteral("39 30 12 45 01 02 01");

class WindowsModule : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        WriteSettings("[INTERFACE]\nINT_RS_485=1\nRS485_ADDR=1\n[FLEET]\nDATABASE=fleet.sqlite\n");
        UseLinkedWindows(nullptr);
    }
    void TearDown() override {
        UseLinkedWindows(&LinkedWindows());
        MainWindowFixture::TearDown();
    }

    // A window of the module: named as the linked one, of a class of its own.
    static bool FromTheModule(const QWidget* w, const QMetaObject& linked) {
        return w != nullptr &&
               QLatin1String(w->metaObject()->className()) == QLatin1String(linked.className()) &&
               w->metaObject() != &linked;
    }
};

TEST_F(WindowsModule, TheInventoryWindowComesFromTheModuleAndListsTheReaderTheProgramRead) {
    Start();
    Run("actFleetInventory");
    auto* w = frmMain->findChild<QWidget*>(QStringLiteral("frmFleetInventory"));
    ASSERT_TRUE(FromTheModule(w, TfrmFleetInventory::staticMetaObject));
    EXPECT_TRUE(w->isVisible());
    auto* readers = w->findChild<QTableWidget*>(QStringLiteral("tblReaders"));
    ASSERT_NE(readers, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([readers] { return readers->rowCount() == 1; }, 20000));
    EXPECT_EQ(readers->item(0, TfrmFleetInventory::colSerial)->text(), kSerialHex);
    // Opened again, the same window comes forward.
    Run("actFleetInventory");
    EXPECT_EQ(frmMain->findChildren<QWidget*>(QStringLiteral("frmFleetInventory")).size(), 1);
}

TEST_F(WindowsModule, TheWizardComesFromTheModuleAndReadsTheProgramsReader) {
    Start();
    bool fromTheModule = false;
    QString serial;
    // Looks for the wizard until it is up; a failed test is not left waiting.
    std::function<void(int)> whenShown = [&](int tries) {
        QWidget* w = QApplication::activeModalWidget();
        if (w == nullptr || w->objectName() != QLatin1String("frmCommission")) {
            if (tries > 0)
                QTimer::singleShot(10, frmMain, [&, tries] { whenShown(tries - 1); });
            else if (w != nullptr)
                w->close();
            return;
        }
        fromTheModule = FromTheModule(w, TfrmCommission::staticMetaObject);
        if (auto* edit = w->findChild<QLineEdit*>(QStringLiteral("edtSerial")))
            serial = edit->text();
        QTest::keyClick(w, Qt::Key_Escape);
    };
    QTimer::singleShot(0, frmMain, [&] { whenShown(500); });
    Run("actCommission");
    EXPECT_TRUE(fromTheModule);
    EXPECT_EQ(serial, fleet::SerialReadOutText(*fleet::ParseSerialHex(kSerialHex)));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(WindowsModule, AMissingModuleIsSaidAndOpensNothing) {
    ASSERT_TRUE(QFile::remove(dir.filePath(QStringLiteral("libklx45r-windows.so"))));
    Start();
    for (const char* action : {"actFleetInventory", "actCommission"}) {
        SCOPED_TRACE(action);
        MessageRecorder box;
        Run(action);
        ASSERT_EQ(box.texts.size(), 1U);
        EXPECT_EQ(box.texts[0], dir.filePath(QStringLiteral("libklx45r-windows.so")) +
                                    QStringLiteral(" is missing; reinstall klx45r-setup"));
        EXPECT_EQ(box.requests[0].type, mtError);
    }
    EXPECT_EQ(frmMain->findChild<QWidget*>(QStringLiteral("frmFleetInventory")), nullptr);
}

TEST_F(WindowsModule, TheModuleRefusesAProgramOfAnotherVersion) {
    common::PrivateModule module{QString::fromLatin1(kWindowsModuleFile)};
    ASSERT_TRUE(module.Load()) << module.Error().toStdString();
    const auto open = module.Resolve<KlxOpenWindows>(kWindowsEntry);
    ASSERT_NE(open, nullptr) << module.Error().toStdString();
    QString error;
    EXPECT_EQ(open("0.9.0", &error), nullptr);
    EXPECT_EQ(error, QStringLiteral("the windows module is of version " KLX_VERSION
                                    ", the program of 0.9.0; reinstall klx45r-setup"));
    EXPECT_NE(open(KLX_VERSION, &error), nullptr);
}

} // namespace
