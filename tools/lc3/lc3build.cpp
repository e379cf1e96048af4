// lc3build [--pe32] SOURCE.lcs OUTPUT.lc3: builds a language file.
#include "LcsSource.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

namespace {

// Returns the exit code as well, so that main can report and leave in one statement.
int Fail(const QString& message) {
    QTextStream(stderr) << "lc3build: " << message << Qt::endl;
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    lc3::TImageKind kind = lc3::TImageKind::Pe32Plus;
    // The option counts only as the first argument. Elsewhere it is taken as a file name, or makes
    // the number of arguments wrong.
    if (!args.isEmpty() && args.first() == QLatin1String("--pe32")) {
        kind = lc3::TImageKind::Pe32;
        args.removeFirst();
    }
    if (args.size() != 2)
        return Fail(QStringLiteral("usage: lc3build [--pe32] SOURCE.lcs OUTPUT.lc3"));

    QFile in(args[0]);
    if (!in.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("cannot read %1: %2").arg(args[0], in.errorString()));
    lc3::TLanguageFile file;
    QStringList problems;
    // Problems are printed before the output file is opened, so a faulty source leaves an existing
    // output as it was.
    if (!lc3::ParseLcs(QString::fromUtf8(in.readAll()), args[0], file, problems)) {
        for (const QString& p : problems)
            QTextStream(stderr) << p << Qt::endl;
        return Fail(QStringLiteral("%1 problem(s), nothing written").arg(problems.size()));
    }

    const std::vector<std::uint8_t> image = lc3::BuildLanguageFile(file, kind);
    // QSaveFile writes to a temporary file and replaces the target only in commit(). A short write
    // skips the commit, and the old file, if there was one, stays in place.
    QSaveFile out(args[1]);
    if (!out.open(QIODevice::WriteOnly) ||
        out.write(reinterpret_cast<const char*>(image.data()), qint64(image.size())) !=
            qint64(image.size()) ||
        !out.commit())
        return Fail(QStringLiteral("cannot write %1: %2").arg(args[1], out.errorString()));
    return 0;
}
