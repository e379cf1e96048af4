/*
 * Turns the argument list into a TCommandLine that says what to do: show help, show the version,
 * fail with a message, or go on, perhaps with a settings file. Nothing is printed and the program
 * is not ended here; the texts are handed back in the result. Errors in the arguments are looked
 * for first, then help, version and settings in that order.
 */
#include "CommandLine.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>

namespace {

const QString kProgram = QStringLiteral("klx45r-setup");

// Options the application object takes for itself; they are accepted here
// and left for it to act on.
void AddWindowSystemOptions(QCommandLineParser& parser) {
    // These take the next argument as their value. Listed among the flags instead, "-platform
    // offscreen" would leave "offscreen" as a stray argument, and the start would be refused.
    const char* const withValue[] = {"platform",      "platformpluginpath",
                                     "platformtheme", "plugin",
                                     "qmljsdebugger", "qwindowgeometry",
                                     "qwindowicon",   "qwindowtitle",
                                     "session",       "display",
                                     "geometry",      "style",
                                     "stylesheet",    "name",
                                     "title",         "visual",
                                     "ncols"};
    const char* const flags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "cmap"};
    for (const char* name : withValue) {
        // The value name is what makes the parser expect a value; the flags below are built
        // without one.
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : flags) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

// For "unexpected argument 'x'." the text reads "klx45r-setup: unexpected argument 'x'." with the
// hint about --help on a second line.
TCommandLine Failure(const QString& message) {
    TCommandLine result;
    result.action = TCommandLine::Fail;
    result.text = kProgram + QStringLiteral(": ") + message + QStringLiteral("\nTry '") + kProgram +
                  QStringLiteral(" --help' for more information.\n");
    return result;
}

} // namespace

// The first argument must be the program's name, as the parser skips it.
TCommandLine ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    // Qt's own options come with one dash; ours work with one or two.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Sets up KLX45R RFID access readers over Ethernet or RS-485."));
    // Made by hand instead of with addHelpOption, which would bring further spellings along; here
    // only -h and --help exist.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays this help."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption settings(
        QStringLiteral("settings"),
        QStringLiteral("Load the settings from <file> at start and save them there on closing."),
        QStringLiteral("file"));
    parser.addOption(settings);
    AddWindowSystemOptions(parser);

    // parse, unlike process, returns on an error instead of ending the program. Because it comes
    // first, an unknown option fails even beside --help.
    if (!parser.parse(arguments))
        return Failure(parser.errorText());
    if (!parser.positionalArguments().isEmpty())
        return Failure(QStringLiteral("unexpected argument '%1'.")
                           .arg(parser.positionalArguments().constFirst()));

    TCommandLine result;
    // Asked before the version, so help wins when both are given.
    if (parser.isSet(help)) {
        result.action = TCommandLine::ShowHelp;
        result.text = parser.helpText();
        return result;
    }
    if (parser.isSet(version)) {
        result.action = TCommandLine::ShowVersion;
        result.text = kProgram + QLatin1Char(' ') + QStringLiteral(KLX_VERSION) + QLatin1Char('\n');
        return result;
    }
    if (parser.isSet(settings)) {
        // If the option is given more than once, value returns the last one.
        const QFileInfo file(parser.value(settings));
        if (parser.value(settings).isEmpty() || file.isDir())
            return Failure(QStringLiteral("--settings needs a file name."));
        // The file itself may be missing, but its folder must exist, or saving on closing could
        // not create it.
        if (!file.absoluteDir().exists())
            return Failure(QStringLiteral("the folder of the settings file does not exist: %1.")
                               .arg(file.absolutePath()));
        // Made absolute so that a later change of the working directory does not point to another
        // file.
        result.settingsFile = file.absoluteFilePath();
    }
    return result;
}
