#include "AppPaths.h"

#include "ProgramPath.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

const QString kAppFolder = QStringLiteral("klx45r-setup");

QString& NamedSettingsFile() {
    static QString path;
    return path;
}

QString ProgramFolder() {
    return QFileInfo(ProgramFilePath()).absolutePath();
}

// An installed program finds its data folder relative to its own folder.
QString InstallDataFolder() {
    return QDir::cleanPath(ProgramFolder() + QLatin1Char('/') +
                           QStringLiteral(KLX_DATA_DIR_FROM_BIN));
}

bool Writable(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    struct stat info {};
    if (stat(path.constData(), &info) != 0 || access(path.constData(), W_OK) != 0)
        return false;
    // access() lets root write anywhere: a folder nobody may write to stays
    // read-only for root too, so a root session never litters it.
    if (geteuid() == 0)
        return (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    return true;
}

// An XDG base folder: the variable when it holds an absolute path (the rule
// for these variables), else its default under the home folder.
QString XdgFolder(const char* variable, const QString& fallback) {
    const QString value = qEnvironmentVariable(variable);
    if (QDir::isAbsolutePath(value))
        return value;
    return QDir::homePath() + QLatin1Char('/') + fallback;
}

// fileName in the program's own folder under an XDG base, which is created
// so that the first write finds it.
QString UserFile(const char* variable, const QString& fallback, const QString& fileName) {
    const QString folder = XdgFolder(variable, fallback) + QLatin1Char('/') + kAppFolder;
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + fileName;
}

QString BesideProgram(const QString& ext) {
    return ChangeFileExt(ProgramFilePath(), ext);
}

} // namespace

bool PortableUse() {
    return !QFileInfo(InstallDataFolder()).isDir() && Writable(ProgramFolder());
}

QString SettingsFile() {
    if (!NamedSettingsFile().isEmpty())
        return NamedSettingsFile();
    if (PortableUse())
        return BesideProgram(QStringLiteral(".set"));
    return UserFile("XDG_CONFIG_HOME", QStringLiteral(".config"),
                    QStringLiteral("klx45r-setup.set"));
}

void SetSettingsFile(const QString& path) {
    NamedSettingsFile() = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
}

QString AuditLogFile() {
    if (PortableUse())
        return BesideProgram(QStringLiteral(".log"));
    return UserFile("XDG_STATE_HOME", QStringLiteral(".local/state"),
                    QStringLiteral("klx45r-setup.log"));
}

QString FleetDatabaseFile() {
    const QString name = QStringLiteral("fleet.sqlite");
    if (PortableUse())
        return ProgramFolder() + QLatin1Char('/') + name;
    return UserFile("XDG_DATA_HOME", QStringLiteral(".local/share"), name);
}

QString LanguageFile() {
    const QString beside = BesideProgram(QStringLiteral(".lc3"));
    if (QFileInfo::exists(beside))
        return beside;
    const QString installed = InstallDataFolder() + QLatin1Char('/') + QFileInfo(beside).fileName();
    return QFileInfo::exists(installed) ? installed : beside;
}

} // namespace platform
