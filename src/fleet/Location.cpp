/*
 * Decides which database holds the inventory and describes it as a Location. ChooseLocation takes
 * the first source that isn't blank and hands its text, with the folder for relative paths, to
 * ParseLocation, which splits a PostgreSQL address into parts or makes a file path absolute.
 * Parsing works on the text alone: nothing is opened and no file is looked for. Display goes the
 * other way and builds the text for messages.
 */
#include "Location.h"

#include "AppPaths.h"
#include "IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace fleet {

const char* const kDatabaseVariable = "KLX45R_FLEET_DB";
const char* const kSettingsSection = "FLEET";
const char* const kSettingsKey = "DATABASE";

namespace {

bool IsPostgresAddress(const QString& text) {
    return text.startsWith(QLatin1String("postgresql://"), Qt::CaseInsensitive) ||
           text.startsWith(QLatin1String("postgres://"), Qt::CaseInsensitive);
}

QString Decoded(const QString& part) {
    return QUrl::fromPercentEncoding(part.toUtf8());
}

Result<Location> ParsePostgres(const QString& text) {
    const auto bad = [&](const QString& why) {
        return Result<Location>::Failed(
            QStringLiteral("%1 (expected postgresql://[user@]host[:port]/dbname)").arg(why));
    };
    const QString rest = text.mid(text.indexOf(QLatin1String("://")) + 3);
    if (rest.contains(QLatin1Char('?')) || rest.contains(QLatin1Char('#')))
        return bad(QStringLiteral("the database address takes no parameters"));
    // The first plain slash ends the host part, so a socket folder must come with its slashes as
    // %2F.
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    if (slash < 0 || slash == rest.size() - 1)
        return bad(QStringLiteral("the database address names no database"));
    QString authority = rest.left(slash);
    Location l;
    l.engine = Location::Engine::PostgreSQL;
    l.database = Decoded(rest.mid(slash + 1));
    // Checked after decoding, so both a second plain slash and an encoded %2F in the name are
    // refused.
    if (l.database.contains(QLatin1Char('/')))
        return bad(QStringLiteral("the database name holds a \"/\""));
    // The last @ splits user from host: "a@b@db1" gives user "a@b" and host "db1".
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    if (at >= 0) {
        const QString userInfo = authority.left(at);
        // Never echo what follows the colon: it would be the password.
        if (userInfo.contains(QLatin1Char(':')))
            return Result<Location>::Failed(
                QStringLiteral("a password in the database address is refused: put it in ~/.pgpass "
                               "(or the file PGPASSFILE names)"));
        l.user = Decoded(userInfo);
        authority = authority.mid(at + 1);
    }
    QString port;
    if (authority.startsWith(QLatin1Char('['))) {
        const qsizetype close = authority.indexOf(QLatin1Char(']'));
        if (close < 0)
            return bad(QStringLiteral("an IPv6 address without its closing \"]\""));
        // Between brackets the colons belong to the address: "[::1]:5433" has its bracket at 4, so
        // the host is "::1" and the port text "5433". This host is not percent-decoded.
        l.host = authority.mid(1, close - 1);
        const QString after = authority.mid(close + 1);
        if (!after.isEmpty() && !after.startsWith(QLatin1Char(':')))
            return bad(QStringLiteral("text after the IPv6 address"));
        port = after.mid(1);
    } else {
        const qsizetype colon = authority.lastIndexOf(QLatin1Char(':'));
        l.host = Decoded(colon >= 0 ? authority.left(colon) : authority);
        if (colon >= 0)
            port = authority.mid(colon + 1);
    }
    // An empty port, as in "db1:" or "db1", leaves l.port at -1.
    if (!port.isEmpty()) {
        bool ok = false;
        l.port = port.toInt(&ok);
        if (!ok || l.port < 1 || l.port > 65535)
            return bad(QStringLiteral("the port is not a number from 1 to 65535"));
    }
    return Result<Location>::Of(l);
}

Result<Location> Named(const QString& from, const QString& text, const QString& baseFolder) {
    Result<Location> r = ParseLocation(text, baseFolder);
    // Only a failure is changed: the source goes before the reason, so the user knows which
    // setting to correct.
    if (!r.Ok())
        r.error = from + QStringLiteral(": ") + r.error;
    return r;
}

} // namespace

QString Location::Display() const {
    if (engine == Engine::SQLite)
        return path;
    QString out = QStringLiteral("postgresql://");
    if (!user.isEmpty())
        out += QString::fromUtf8(QUrl::toPercentEncoding(user)) + QLatin1Char('@');
    // A host with a colon gets its brackets back, or its end would be read as a port. A socket
    // folder is percent-encoded even if it holds a colon: "/var/run" becomes "%2Fvar%2Frun".
    out += host.contains(QLatin1Char(':')) && !host.startsWith(QLatin1Char('/'))
               ? QLatin1Char('[') + host + QLatin1Char(']')
               : QString::fromUtf8(QUrl::toPercentEncoding(host));
    if (port > 0)
        out += QLatin1Char(':') + QString::number(port);
    return out + QLatin1Char('/') + QString::fromUtf8(QUrl::toPercentEncoding(database));
}

Result<Location> ParseLocation(const QString& text, const QString& baseFolder) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return Result<Location>::Failed(QStringLiteral("no database named"));
    if (IsPostgresAddress(trimmed))
        return ParsePostgres(trimmed);
    // Any other scheme is an error here; otherwise a mistyped address would pass as a relative
    // file name.
    if (trimmed.contains(QLatin1String("://")))
        return Result<Location>::Failed(
            QStringLiteral("not a PostgreSQL address (postgresql://...) nor a file: %1")
                .arg(trimmed));
    Location l;
    // An absolute path ignores baseFolder. With base "/etc/klx", "../fleet.db" becomes
    // "/etc/fleet.db".
    l.path = QDir::cleanPath(QDir(baseFolder).absoluteFilePath(trimmed));
    return Result<Location>::Of(l);
}

Result<Location> ChooseLocation(const QString& dbOption, const QString& settingsFile) {
    // A blank value counts as not given. One that is given but wrong ends the search with its
    // error, so a typing mistake doesn't silently lead to another inventory.
    if (!dbOption.trimmed().isEmpty())
        return Named(QStringLiteral("--db"), dbOption, QDir::currentPath());
    const QString variable = qEnvironmentVariable(kDatabaseVariable);
    if (!variable.trimmed().isEmpty())
        return Named(QString::fromLatin1(kDatabaseVariable), variable, QDir::currentPath());
    const QString settings = settingsFile.isEmpty() ? platform::SettingsFile() : settingsFile;
    const QString key =
        platform::GetPrivateProfileString(QString::fromLatin1(kSettingsSection),
                                          QString::fromLatin1(kSettingsKey), QString(), settings);
    // Relative to the settings file's folder, so the key means the same wherever the program is
    // started.
    if (!key.trimmed().isEmpty())
        return Named(QStringLiteral("[%1] %2 in %3")
                         .arg(QString::fromLatin1(kSettingsSection),
                              QString::fromLatin1(kSettingsKey), settings),
                     key, QFileInfo(settings).absolutePath());
    Location l;
    l.path = platform::FleetDatabaseFile();
    return Result<Location>::Of(l);
}

} // namespace fleet
