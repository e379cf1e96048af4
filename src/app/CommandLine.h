// The program's command line: --help, --version and --settings FILE, with
// Qt's own window-system options let through to the application object.
#pragma once

#include <QString>
#include <QStringList>

struct TCommandLine {
    enum Action { Run, ShowHelp, ShowVersion, Fail };
    Action action = Run;
    // The help or version text, or the error message with a hint.
    QString text;
    // Absolute path of the settings file given, empty when none was.
    QString settingsFile;
};

// Exit status of a run that stops on a bad command line.
constexpr int kCommandLineError = 2;

// arguments as QCoreApplication::arguments() gives them, program first.
TCommandLine ParseCommandLine(const QStringList& arguments);
