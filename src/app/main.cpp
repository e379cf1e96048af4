#include "AppPaths.h"
#include "CommandLine.h"
#include "Program.h"

#include <QCoreApplication>

#include <cstdio>

namespace {

// Help, version and a bad command line are answered before the window system
// is reached, so they work without a display.
TCommandLine ReadCommandLine(int argc, char* argv[]) {
    int count = argc;
    const QCoreApplication probe(count, argv);
    return ParseCommandLine(QCoreApplication::arguments());
}

} // namespace

int main(int argc, char* argv[]) {
    const TCommandLine commandLine = ReadCommandLine(argc, argv);
    switch (commandLine.action) {
    case TCommandLine::ShowHelp:
    case TCommandLine::ShowVersion:
        std::fputs(commandLine.text.toLocal8Bit().constData(), stdout);
        return 0;
    case TCommandLine::Fail:
        std::fputs(commandLine.text.toLocal8Bit().constData(), stderr);
        return kCommandLineError;
    case TCommandLine::Run:
        break;
    }
    platform::SetSettingsFile(commandLine.settingsFile);
    return RunProgram(argc, argv, false);
}
