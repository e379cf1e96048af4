// klx45r: the command-line companion of klx45r-setup.
#include "Cli.h"
#include "Interrupt.h"
#include "ProgramPath.h"

#include <QFileInfo>

#include <iostream>
#include <unistd.h>

int main(int argc, char** argv) {
    // The tool shares the desktop program's files (its settings above all),
    // which are named after that program.
    const QString folder = QFileInfo(platform::ProgramFilePath()).absolutePath();
    platform::SetProgramFilePath(folder + QStringLiteral("/klx45r-setup"));
    cli::CatchInterrupts();
    return cli::Run(
        std::vector<std::string>(argv + 1, argv + argc),
        {std::cin, std::cout, std::cerr, isatty(STDIN_FILENO) != 0, isatty(STDERR_FILENO) != 0});
}
