// Runs the windows as the installed program found at $KLX_INSTALLED_PROGRAM
// (an install tree made read-only by install_test.sh, which starts this test
// with temporary XDG folders).
#include "AppPaths.h"
#include "FleetRecorder.h"
#include "LocaleInfo.h"
#include "MainWindowFixture.h"

#include <QDir>
#include <QTest>

namespace {

class InstalledProgramTest : public MainWindowFixture {
protected:
    void SetUp() override {
        program = qEnvironmentVariable("KLX_INSTALLED_PROGRAM");
        if (program.isEmpty())
            GTEST_SKIP() << "install_test.sh names the installed program";
        MainWindowFixture::SetUp();
        platform::SetProgramFilePath(program);
    }

    QString program;
};

TEST_F(InstalledProgramTest, RunsInTheStoredLanguageWithItsSettingsInTheConfigFolder) {
    const QString settings =
        qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/klx45r-setup/klx45r-setup.set");
    ASSERT_TRUE(QDir().mkpath(QFileInfo(settings).path()));
    {
        QFile f(settings);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[COMMON]\nLANGUAGE=1049\n[INTERFACE]\nREADER_IP=192.168.0.198\n");
    }
    const QStringList installed = QDir(QFileInfo(program).path()).entryList(QDir::Files);

    Start();
    EXPECT_FALSE(platform::PortableUse());
    // The language file came from the install's share folder.
    auto* languages = Find<TComboBox>("cbxSelectLanguage");
    ASSERT_EQ(languages->count(), 3);
    EXPECT_EQ(languages->Text(), platform::LocaleLanguageName(1049));
    EXPECT_EQ(frmMain->Caption(), QString::fromUtf8("Настройка считывателя KLX45R"));
    // The reader was read.
    EXPECT_EQ(Label("lblReaderIp"), QStringLiteral("192.168.0.198"));
    EXPECT_NE(std::find(Operations().begin(), Operations().end(), "GetVersion"),
              Operations().end());

    frmMain->close();
    const QByteArray saved = ReadFile(settings);
    EXPECT_TRUE(saved.contains("LANGUAGE=1049")) << saved.constData();
    EXPECT_TRUE(saved.contains("AUTOSAVE=1")) << saved.constData();
    EXPECT_EQ(QDir(QFileInfo(program).path()).entryList(QDir::Files), installed);
}

// The inventory module comes from the install's library folder: the
// read-out is recorded, and the inventory answers.
TEST_F(InstalledProgramTest, RecordsItsReadOutThroughTheInstalledInventoryModule) {
    Start();
    FleetRecorder* recorder = FleetRecorder::Instance();
    ASSERT_NE(recorder, nullptr);
    bool answered = false;
    QString error;
    std::vector<fleet::ReaderRow> readers;
    // Asked after the held read-out, which the worker writes first.
    recorder->Ask(frmMain, [&](FleetStore* inventory, QString* why) -> std::function<void()> {
        fleet::Result<std::vector<fleet::ReaderRow>> listed;
        listed.error = *why;
        if (inventory != nullptr)
            listed = inventory->List();
        return [&, listed] {
            answered = true;
            error = listed.error;
            readers = listed.value;
        };
    });
    ASSERT_TRUE(QTest::qWaitFor([&answered] { return answered; }, 20000));
    EXPECT_EQ(error, QString()) << error.toStdString();
    ASSERT_EQ(readers.size(), 1U);
    EXPECT_EQ(readers.front().serialText, Label("lblReaderSerial"));
}

} // namespace
