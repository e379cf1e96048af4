// Starts the program's windows against the simulated reader in a folder of
// their own, with a recorded, instant Sleep and every library call recorded.
#pragma once

#include "Klx45Test.h"
#include "LanguageFile.h"
#include "LcUnitXE.h"
#include "LcsSource.h"
#include "Main.h"
#include "Program.h"
#include "ProgramModules.h"
#include "ProgramPath.h"
#include "QtPrinters.h"
#include "RUtils.h"
#include "Settings.h"
#include "Sleep.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        platform::SetProgramFilePath(dir.filePath(QStringLiteral("klx45r-setup")));
        ASSERT_TRUE(klx_tests::PlaceProgramModules(dir.path()));
        platform::SetSleepFunction([this](unsigned ms) { sleeps.push_back(ms); });
        ForgetProgramState();
    }

    // The library and the program's globals as a new process finds them.
    static void ForgetProgramState() {
        klx45r::test::ResetToDefaults();
        klx45r::test::UseManualClock(1'418'000'000'000);
        klx45r::test::SetTimeout(0);
        klx45r::test::SetTrafficInterval(0);
        klx45r::test::SetRecording(true);
        AppSettings = TAppSettings{};
        ReaderParams = TReaderParams{};
        ReaderVersion = TReaderVersion{};
        ChannelParam = {};
        AccessConfig = {};
    }

    void TearDown() override {
        if (frmMain != nullptr) {
            frmMain->hide();
            DestroyProgramWindows();
        }
        LcFinalize();
        platform::SetSleepFunction(nullptr);
        platform::SetProgramFilePath(QString());
        klx45r::test::SetRecording(false);
        klx45r::test::ResetToDefaults();
    }

    QString SettingsFile() const { return dir.filePath(QStringLiteral("klx45r-setup.set")); }

    // Writes `bytes` into the file `name` of the program's folder; answers its path.
    QString WriteFile(const QString& name, const QByteArray& bytes) const {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
        f.write(bytes);
        return path;
    }
    void WriteSettings(const QByteArray& text) const {
        WriteFile(QStringLiteral("klx45r-setup.set"), text);
    }

    // Places the KLX45R.ini beside the program and puts its bus in place, as
    // the library does when first used; recording goes on.
    void WriteReaderConfig(const QByteArray& text) const {
        WriteFile(QStringLiteral("KLX45R.ini"), text);
        const std::string path = klx45r::test::ConfigFileFor(dir.path().toStdString() + '/');
        ASSERT_FALSE(path.empty());
        ASSERT_TRUE(klx45r::test::ResetFromIniFile(path).empty());
    }
    // A KLX45R.ini whose `operation` answers `status` `count` times ("always",
    // "once" or a number), with a short time-out for calls that reach no reader.
    void WriteFault(const std::string& operation, int status,
                    const std::string& count = "always") const {
        WriteReaderConfig(QByteArray::fromStdString(
            "[bus]\ntimeout_ms = 20\ntraffic_interval_s = 0\n[fault1]\noperation = " + operation +
            "\nstatus = " + std::to_string(status) + "\ncount = " + count + "\n"));
    }
    // Starts the library again after a new bus was put in place, as the
    // program's connection start does on Ethernet.
    void Reconnect() const {
        SetServerIp(TextToIpMsbFirst(AppSettings.HostIp));
        SetReaderIp(TextToIpMsbFirst(AppSettings.ReaderIp));
        DllStart(1);
        Mark();
    }

    // Creates every window as the program does and shows the main window.
    void Start() {
        CreateProgramWindows();
        frmMain->show();
        platform::Application()->ProcessMessages();
    }

    template <class T> T* Find(const char* name) const {
        T* found = frmMain->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Builds the language file beside the program from the text of a source.
    void WriteLanguageFile(const QString& source) const {
        lc3::TLanguageFile file;
        QStringList problems;
        ASSERT_TRUE(lc3::ParseLcs(source, QStringLiteral("test.lcs"), file, problems))
            << problems.join(QLatin1Char('\n')).toStdString();
        const std::vector<std::uint8_t> bytes =
            lc3::BuildLanguageFile(file, lc3::TImageKind::Pe32Plus);
        WriteFile(QStringLiteral("klx45r-setup.lc3"),
                  QByteArray(reinterpret_cast<const char*>(bytes.data()),
                             static_cast<qsizetype>(bytes.size())));
    }
    TComboBox* Languages() const { return Find<TComboBox>("cbxSelectLanguage"); }
    // Picks a language in the box as the user does.
    void Pick(int index) const {
        Languages()->SetItemIndex(index);
        emit Languages()->activated(index);
    }

    QString Panel(int i) const { return Find<TStatusBar>("sbrStatus")->Panel(i)->Text(); }
    QString Label(const char* name) const { return Find<TLabel>(name)->Caption(); }
    void Run(const char* action) { Find<TAction>(action)->Execute(); }

    // The operations called since the last Mark, without their arguments.
    std::vector<std::string> Operations() const {
        std::vector<std::string> ops;
        for (const klx45r::CallRecord& c : klx45r::test::Calls())
            ops.push_back(c.operation);
        return ops;
    }
    // The trace lines of the calls made since the last Mark.
    std::vector<std::string> Lines() const { return klx45r::test::CallLog(); }
    void Mark() const { klx45r::test::ClearCallLog(); }

    QTemporaryDir dir;
    std::vector<unsigned> sleeps;
};

// The bytes of a file; empty when it cannot be read.
inline QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Answers the next modal window with `action` once it is shown.
inline void WhenModal(TForm* form, std::function<void()> action) {
    QTimer::singleShot(0, form, [form, action] {
        if (form->InModal())
            action();
        else
            ADD_FAILURE() << form->objectName().toStdString() << " was not shown modally";
    });
}

inline std::vector<std::string> Prefix(const std::vector<std::string>& v, size_t n) {
    return std::vector<std::string>(v.begin(),
                                    v.begin() + static_cast<long>(std::min(n, v.size())));
}
