/*
 * Checks which files the program uses for its settings, audit log, fleet database and language,
 * depending on where it lies and what surrounds it. The fixture builds a folder tree in a
 * temporary directory, and each test sets the program's path in that tree before it asks for a
 * file. The environment, the working folder, the program path and the named settings file belong
 * to the whole process, so the fixture puts them back after each test. The parameterized tests run
 * one body over a table of layouts, where each row carries its expected answer.
 */
#include "AppPaths.h"

#include "ProgramPath.h"
#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A program in a folder of a temporary tree, with the XDG variables and HOME
// pointing into the same tree.
class AppPathsTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        savedFolder = QDir::currentPath();
        // The old values have to be read before the qputenv calls below replace them.
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "HOME"})
            saved.emplace_back(name, qgetenv(name));
        qputenv("XDG_CONFIG_HOME", Path("config").toLocal8Bit());
        qputenv("XDG_STATE_HOME", Path("state").toLocal8Bit());
        qputenv("XDG_DATA_HOME", Path("data").toLocal8Bit());
        qputenv("HOME", Path("home").toLocal8Bit());
    }

    void TearDown() override {
        // Gives back the write permission that MakeReadOnly may have taken, since an ordinary user
        // cannot delete entries from a folder without it. The tree goes when root is destroyed,
        // which is after TearDown.
        QFile::setPermissions(Path("prefix/bin"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // A test may have made a folder of the tree its working folder; the process has to leave
        // it before the tree is deleted.
        QDir::setCurrent(savedFolder);
        // An empty name clears the setting, so the next test does not inherit a path into a
        // deleted tree.
        platform::SetProgramFilePath(QString());
        platform::SetSettingsFile(QString());
        for (const auto& [name, value] : saved)
            qputenv(name, value);
    }

    QString Path(const char* relative) const {
        return root.filePath(QString::fromLatin1(relative));
    }

    // The program as prefix/bin/klx45r-setup, with the install's data folder
    // when installed.
    void PlaceProgram(bool installed) const {
        // Only the folder is made, not the program file: the functions under test are given the
        // path and find their answers from that. The folder must exist before MakeReadOnly or
        // Touch can work on it.
        ASSERT_TRUE(QDir().mkpath(Path("prefix/bin")));
        if (installed) {
            ASSERT_TRUE(QDir().mkpath(Path("prefix/share/klx45r-setup")));
        }
        platform::SetProgramFilePath(Path("prefix/bin/klx45r-setup"));
    }

    // Keeps the execute bits, because without them names inside the folder could not be looked up
    // at all; just writing is taken away.
    void MakeReadOnly(const char* folder) const {
        ASSERT_TRUE(QFile::setPermissions(Path(folder), QFile::ReadOwner | QFile::ExeOwner |
                                                            QFile::ReadOther | QFile::ExeOther));
    }

    void Touch(const char* relative) const {
        // Opening for writing creates the file, and the destructor closes it again, empty.
        QFile f(Path(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << relative;
    }

    QTemporaryDir root;
    QString savedFolder;
    // The names are string literals from SetUp, so the bare pointers stay valid until TearDown.
    std::vector<std::pair<const char*, QByteArray>> saved;
};

// installed and readOnly describe the set-up, portable the expected answer. It is true just for a
// writable folder with no data folder of an install: either of the two conditions is enough to
// send the user's files to the XDG folders.
struct Layout {
    const char* name;
    bool installed;
    bool readOnly;
    bool portable;
};

// AppPathsTest already derives from testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class AppPathsLayoutTest : public AppPathsTest, public testing::WithParamInterface<Layout> {};

TEST_P(AppPathsLayoutTest, UserFilesBesideAPortableProgramElseInTheXdgFolders) {
    PlaceProgram(GetParam().installed);
    if (GetParam().readOnly) {
        MakeReadOnly("prefix/bin");
    }

    EXPECT_EQ(platform::PortableUse(), GetParam().portable);
    if (GetParam().portable) {
        EXPECT_EQ(platform::SettingsFile(), Path("prefix/bin/klx45r-setup.set"));
        EXPECT_EQ(platform::AuditLogFile(), Path("prefix/bin/klx45r-setup.log"));
        EXPECT_EQ(platform::FleetDatabaseFile(), Path("prefix/bin/fleet.sqlite"));
        // Portable use must leave no trace in the user's configuration folder, not even an empty
        // one, although the settings path has been asked for.
        EXPECT_FALSE(QFile::exists(Path("config/klx45r-setup")));
    } else {
        EXPECT_EQ(platform::SettingsFile(), Path("config/klx45r-setup/klx45r-setup.set"));
        EXPECT_EQ(platform::AuditLogFile(), Path("state/klx45r-setup/klx45r-setup.log"));
        EXPECT_EQ(platform::FleetDatabaseFile(), Path("data/klx45r-setup/fleet.sqlite"));
        // The folders are there for the first write.
        EXPECT_TRUE(QFileInfo(Path("config/klx45r-setup")).isDir());
        EXPECT_TRUE(QFileInfo(Path("state/klx45r-setup")).isDir());
    }
}

// A read-only folder counts as one for root too, who could write to it.
INSTANTIATE_TEST_SUITE_P(Layouts, AppPathsLayoutTest,
                         testing::Values(Layout{"WritableFolder", false, false, true},
                                         Layout{"ReadOnlyFolder", false, true, false},
                                         Layout{"InstalledWritable", true, false, false},
                                         Layout{"InstalledReadOnly", true, true, false}),
                         [](const testing::TestParamInfo<Layout>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(AppPathsTest, XdgVariablesUnsetOrRelativeGiveTheFoldersUnderHome) {
    PlaceProgram(true);
    qunsetenv("XDG_CONFIG_HOME");
    // A relative path counts as if the variable were unset, so the log goes to home/.local/state
    // and not below the working folder.
    qputenv("XDG_STATE_HOME", "relative/state");
    EXPECT_EQ(platform::SettingsFile(), Path("home/.config/klx45r-setup/klx45r-setup.set"));
    EXPECT_EQ(platform::AuditLogFile(), Path("home/.local/state/klx45r-setup/klx45r-setup.log"));
    // Unset after two paths have already been given out: the environment is read again for the
    // database, not remembered from the first call.
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(platform::FleetDatabaseFile(), Path("home/.local/share/klx45r-setup/fleet.sqlite"));
}

TEST_F(AppPathsTest, NamedSettingsFileServesEveryUseUntilCleared) {
    PlaceProgram(false);
    // A relative settings name is resolved against the working folder, not the program's folder:
    // other.set becomes prefix/other.set.
    ASSERT_TRUE(QDir::setCurrent(Path("prefix")));
    platform::SetSettingsFile(QStringLiteral("other.set"));
    EXPECT_EQ(platform::SettingsFile(), Path("prefix/other.set"));
    platform::SetSettingsFile(QString());
    EXPECT_EQ(platform::SettingsFile(), Path("prefix/bin/klx45r-setup.set"));
}

// beside and installed tell which of the two language files exist; expected is relative to the
// temporary root.
struct LanguageCase {
    const char* name;
    bool beside;
    bool installed;
    const char* expected;
};

class AppPathsLanguageTest : public AppPathsTest,
                             public testing::WithParamInterface<LanguageCase> {};

TEST_P(AppPathsLanguageTest, BesideTheProgramFirstThenTheInstallsDataFolder) {
    // The install's data folder exists in every case, so the cases differ just in the files. With
    // both files the one beside the program wins, and with neither the answer is still that path,
    // not an empty string.
    PlaceProgram(true);
    if (GetParam().beside) {
        Touch("prefix/bin/klx45r-setup.lc3");
    }
    if (GetParam().installed) {
        Touch("prefix/share/klx45r-setup/klx45r-setup.lc3");
    }
    EXPECT_EQ(platform::LanguageFile(), Path(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(
    Lookup, AppPathsLanguageTest,
    testing::Values(LanguageCase{"OnlyBeside", true, false, "prefix/bin/klx45r-setup.lc3"},
                    LanguageCase{"OnlyInstalled", false, true,
                                 "prefix/share/klx45r-setup/klx45r-setup.lc3"},
                    LanguageCase{"Both", true, true, "prefix/bin/klx45r-setup.lc3"},
                    LanguageCase{"Neither", false, false, "prefix/bin/klx45r-setup.lc3"}),
    [](const testing::TestParamInfo<LanguageCase>& info) { return std::string(info.param.name); });

} // namespace
