/*
 * Resolves the running program's path through the /proc link unless a non-empty override is set,
 * and swaps extensions on paths.
 */
#include "ProgramPath.h"

#include <QFileInfo>

namespace platform {

static QString& OverriddenPath() {
    static QString path;
    return path;
}

QString ProgramFilePath() {
    if (!OverriddenPath().isEmpty())
        return OverriddenPath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

void SetProgramFilePath(const QString& path) {
    OverriddenPath() = path;
}

QString ChangeFileExt(const QString& path, const QString& ext) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // A folder's dot is no extension: "/a.d/tool" gives dot 2 and slash 4, so ext is appended.
    if (dot > slash)
        return path.left(dot) + ext;
    return path + ext;
}

} // namespace platform
