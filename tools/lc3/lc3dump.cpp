// lc3dump FILE.lc3: prints a language file as the source lc3build reads.
#include "LcsSource.h"
#include "ResModule.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QTextStream err(stderr);
    if (args.size() != 1) {
        err << "usage: lc3dump FILE.lc3" << Qt::endl;
        return 1;
    }
    // A null result is the only sign of failure here, so the message can't give a closer reason.
    const std::unique_ptr<platform::TResModule> module = platform::TResModule::Open(args[0]);
    if (!module) {
        err << "lc3dump: " << args[0] << " is no readable resource module" << Qt::endl;
        return 1;
    }
    lc3::TLanguageFile file;
    QStringList problems;
    if (!lc3::ReadLanguageFile(*module, file, problems)) {
        err << "lc3dump: " << args[0] << " has no valid \"LCHEADE3\" header" << Qt::endl;
        return 1;
    }
    // The source goes to stdout and problems to stderr, so redirected output holds nothing but
    // source text. Problems don't suppress the text, but they do make the exit code 1; scripts
    // should check it before using the output.
    QTextStream(stdout) << lc3::WriteLcs(file);
    for (const QString& p : problems)
        err << "lc3dump: " << p << Qt::endl;
    return problems.isEmpty() ? 0 : 1;
}
