/*
 * Feeds argument lists to ParseCommandLine and checks the action it chooses and the text it
 * returns. The table covers help, version, errors and options meant for the window system, while a
 * separate test covers how the settings path is made absolute. The parser is called directly, so
 * no window or application object is created here.
 */
#include "CommandLine.h"

#include "QtPrinters.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// textHas needs to be only a part of the returned text, so wording around it may change. An empty
// string is contained in any text and thus checks nothing.
struct CommandLineCase {
    const char* name;
    QStringList arguments;
    TCommandLine::Action action;
    const char* textHas;
};

class CommandLineTest : public testing::TestWithParam<CommandLineCase> {};

TEST_P(CommandLineTest, ActionAndText) {
    const TCommandLine result =
        ParseCommandLine(QStringList{QStringLiteral("klx45r-setup")} + GetParam().arguments);
    EXPECT_EQ(result.action, GetParam().action);
    EXPECT_TRUE(result.text.contains(QString::fromUtf8(GetParam().textHas)))
        << result.text.toStdString();
    // Every error has to point the user to the help option, whatever its cause.
    if (result.action == TCommandLine::Fail) {
        EXPECT_TRUE(result.text.contains(QStringLiteral("--help"))) << result.text.toStdString();
    }
}

const QString kSet = QStringLiteral("--settings");

// Help takes precedence over a settings option given with it. An empty file name or a missing
// folder is refused during parsing, before any settings are read, and a file name without its
// option counts as a stray argument.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineTest,
    testing::Values(
        CommandLineCase{"None", {}, TCommandLine::Run, ""},
        CommandLineCase{"Help", {"--help"}, TCommandLine::ShowHelp, "--settings <file>"},
        CommandLineCase{"ShortHelp", {"-h"}, TCommandLine::ShowHelp, "--version"},
        CommandLineCase{"HelpWinsOverSettings",
                        {"--settings", "x.set", "--help"},
                        TCommandLine::ShowHelp,
                        "Usage:"},
        CommandLineCase{
            "Version", {"--version"}, TCommandLine::ShowVersion, "klx45r-setup " KLX_VERSION "\n"},
        CommandLineCase{"ShortVersion", {"-v"}, TCommandLine::ShowVersion, KLX_VERSION},
        CommandLineCase{"UnknownOption",
                        {"--colour"},
                        TCommandLine::Fail,
                        "klx45r-setup: Unknown option 'colour'."},
        CommandLineCase{"SettingsWithoutFile", {"--settings"}, TCommandLine::Fail, "settings"},
        CommandLineCase{
            "EmptySettingsFile", {"--settings", ""}, TCommandLine::Fail, "needs a file name"},
        CommandLineCase{"SettingsFolderMissing",
                        {"--settings", "/no/such/folder/a.set"},
                        TCommandLine::Fail,
                        "does not exist: /no/such/folder"},
        CommandLineCase{
            "StrayArgument", {"file.set"}, TCommandLine::Fail, "unexpected argument 'file.set'"},
        // The application object takes these for itself.
        CommandLineCase{"WindowSystemOptions",
                        {"-platform", "offscreen", "-style", "fusion", "-reverse"},
                        TCommandLine::Run,
                        ""}),
    [](const testing::TestParamInfo<CommandLineCase>& info) {
        return std::string(info.param.name);
    });

TEST(CommandLineSettings, FileNamedRelativeToTheWorkingFolderBecomesAbsolute) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The working folder belongs to the whole process. It must be the temporary one while the
    // relative name is parsed, and it is put back before the checks and before that folder is
    // removed.
    const QString saved = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const TCommandLine result = ParseCommandLine(
        {QStringLiteral("klx45r-setup"), QStringLiteral("--settings"), QStringLiteral("my.set")});
    QDir::setCurrent(saved);
    EXPECT_EQ(result.action, TCommandLine::Run);
    EXPECT_EQ(result.settingsFile, QDir(dir.path()).filePath(QStringLiteral("my.set")));
    // A single dash with an equals sign is accepted as well, and a path that is already absolute
    // stays as it is.
    const TCommandLine oneDash =
        ParseCommandLine({QStringLiteral("klx45r-setup"), QStringLiteral("-settings=/tmp/b.set")});
    EXPECT_EQ(oneDash.settingsFile, QStringLiteral("/tmp/b.set"));
}

} // namespace
