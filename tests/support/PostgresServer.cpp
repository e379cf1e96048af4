/*
 * Sets up a PostgreSQL cluster for tests, reached through a Unix socket, and stops its server on
 * destruction. The constructor finds the installed programs, chooses a folder and, under root,
 * another account, then creates a cluster if the folder has none and starts it; a failing step
 * ends this sequence. The server and client programs all go through Run, which switches account
 * where asked and keeps the text of a failure in error_. Databases can be created once the server
 * is running.
 */
#include "PostgresServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <pwd.h>
#include <unistd.h>

namespace klx_tests {

namespace {

// Debian installs each major version's programs apart; the newest wins.
QString FindBinFolder() {
    QDir versions(QStringLiteral("/usr/lib/postgresql"));
    QStringList names = versions.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    // Compared as numbers, because as text "9" would come before "16". A name that is not a whole
    // number, such as "9.6", counts as 0 and goes to the end.
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.toInt() > b.toInt(); });
    for (const QString& v : names) {
        const QString bin = versions.filePath(v + QStringLiteral("/bin"));
        // A version folder without initdb cannot create a cluster, so the search goes on to the
        // next older one.
        if (QFileInfo(bin + QStringLiteral("/initdb")).isExecutable())
            return bin;
    }
    return QString();
}

QString UnprivilegedUser() {
    for (const char* name : {"postgres", "nobody"})
        if (getpwnam(name) != nullptr)
            return QString::fromLatin1(name);
    return QString();
}

// Changes the owner of this one path, not of what it already contains. Giving a folder to another
// user needs root.
bool GiveTo(const QString& path, const QString& user) {
    const passwd* pw = getpwnam(user.toLocal8Bit().constData());
    return pw != nullptr && chown(QFile::encodeName(path).constData(), pw->pw_uid, pw->pw_gid) == 0;
}

} // namespace

PostgresServer::PostgresServer(const QString& folder, bool durable)
    : bin_(FindBinFolder()), durable_(durable) {
    if (bin_.isEmpty()) {
        error_ = QStringLiteral("no PostgreSQL server programs under /usr/lib/postgresql "
                                "(scripts/install-deps.sh installs postgresql)");
        return;
    }
    if (folder.isEmpty()) {
        // An own folder lasts as long as temp_. Members are destroyed after the destructor's body,
        // so the server is stopped before its files are deleted.
        temp_ =
            std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/klx-pg-XXXXXX"));
        folder_ = temp_->path();
    } else {
        folder_ = QDir(folder).absolutePath();
        QDir().mkpath(folder_);
    }
    // initdb and the server refuse to run as root. For other users serverUser_ stays empty, and
    // Run starts the programs directly.
    if (geteuid() == 0) {
        serverUser_ = UnprivilegedUser();
        // The server's user must reach its folder through the temporary folder.
        if (serverUser_.isEmpty() || !GiveTo(folder_, serverUser_)) {
            error_ = QStringLiteral("no user to run the PostgreSQL server as");
            return;
        }
    }
    // initdb writes PG_VERSION, so its presence marks an existing cluster. Such a cluster keeps
    // the settings it was created with; durable has an effect only in Init.
    if (!QFileInfo::exists(folder_ + QStringLiteral("/data/PG_VERSION")) && !Init())
        return;
    Start();
}

PostgresServer::~PostgresServer() {
    if (running_)
        Stop();
}

PostgresServer& PostgresServer::Shared() {
    // Started by the first call and stopped when the program exits; later calls share the same
    // server.
    static PostgresServer server;
    return server;
}

QString PostgresServer::Bin(const QString& name) const {
    return bin_ + QLatin1Char('/') + name;
}

bool PostgresServer::Run(const QString& program, const QStringList& args, bool asServerUser,
                         QString* output) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    // The "--" ends runuser's own options, so those in args reach the program. Without a
    // serverUser_, asServerUser changes nothing.
    if (asServerUser && !serverUser_.isEmpty())
        p.start(QStringLiteral("runuser"),
                QStringList{QStringLiteral("-u"), serverUser_, QStringLiteral("--"), program} +
                    args);
    else
        p.start(program, args);
    const bool finished = p.waitForFinished(120000);
    const QString text = QString::fromLocal8Bit(p.readAll());
    if (output != nullptr)
        *output = text;
    if (finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return true;
    // One arg call with three texts fills the places in a single pass, so a "%1" inside the
    // program's output is left alone.
    error_ =
        QStringLiteral("%1 %2 failed: %3")
            .arg(program, args.join(QLatin1Char(' ')), p.errorString() + QLatin1Char(' ') + text);
    return false;
}

bool PostgresServer::Init() {
    const QString data = folder_ + QStringLiteral("/data");
    // The server creates its socket here, so the folder must exist and belong to the server's user
    // before the start.
    if (!QDir().mkpath(SocketFolder()) ||
        (!serverUser_.isEmpty() && !GiveTo(SocketFolder(), serverUser_)))
        return false;
    if (!Run(Bin(QStringLiteral("initdb")),
             {QStringLiteral("-D"), data, QStringLiteral("-U"), User(),
              QStringLiteral("--auth=trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
              QStringLiteral("--no-locale"), QStringLiteral("--no-sync")},
             true))
        return false;
    // Written by the server's user, who owns the data folder.
    QString settings = QStringLiteral("listen_addresses = ''\nunix_socket_directories = '%1'\n")
                           .arg(SocketFolder());
    // Trades durability for speed: after a power loss or system crash the cluster may be unusable.
    if (!durable_)
        settings +=
            QStringLiteral("fsync = off\nsynchronous_commit = off\nfull_page_writes = off\n");
    // Appended, because PostgreSQL takes the last entry when a setting appears more than once.
    QFile conf(data + QStringLiteral("/postgresql.conf"));
    if (!conf.open(QIODevice::Append) || conf.write(settings.toUtf8()) < 0) {
        error_ = QStringLiteral("cannot extend %1").arg(conf.fileName());
        return false;
    }
    return true;
}

bool PostgresServer::Start() {
    const QStringList data{QStringLiteral("-D"), folder_ + QStringLiteral("/data")};
    // A kept cluster whose server outlived a run that crashed is used as it is.
    if (Run(Bin(QStringLiteral("pg_ctl")), data + QStringList{QStringLiteral("status")}, true)) {
        running_ = true;
        return true;
    }
    // With -w, pg_ctl returns only when the server is ready or the 120 seconds of -t are over, so
    // a true result means that clients can connect.
    running_ = Run(Bin(QStringLiteral("pg_ctl")),
                   {QStringLiteral("-D"), folder_ + QStringLiteral("/data"), QStringLiteral("-l"),
                    folder_ + QStringLiteral("/data/server.log"), QStringLiteral("-w"),
                    QStringLiteral("-t"), QStringLiteral("120"), QStringLiteral("start")},
                   true);
    return running_;
}

bool PostgresServer::Stop() {
    // Fast mode rolls back open transactions and disconnects clients; it does not wait for them to
    // leave.
    const bool stopped =
        Run(Bin(QStringLiteral("pg_ctl")),
            {QStringLiteral("-D"), folder_ + QStringLiteral("/data"), QStringLiteral("-m"),
             QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("stop")},
            true);
    // A failed stop leaves running_ as it was, so the destructor tries again.
    running_ = running_ && !stopped;
    return stopped;
}

QString PostgresServer::Url(const QString& database) const {
    // The socket folder stands in the host's place, where a plain slash would end the host:
    // "/tmp/x" becomes "%2Ftmp%2Fx". All three texts go into one arg call, since a chained call
    // would take that "%2" for a placeholder.
    return QStringLiteral("postgresql://%1@%2/%3")
        .arg(User(), QString::fromLatin1(QUrl::toPercentEncoding(SocketFolder())), database);
}

// Drops a database of this name first, so the result is an empty one and earlier contents are
// lost. The client programs run as the current user and name the database role with -U.
bool PostgresServer::CreateDatabase(const QString& name) {
    const QStringList where{QStringLiteral("-h"), SocketFolder(), QStringLiteral("-U"), User()};
    return Run(Bin(QStringLiteral("dropdb")),
               where + QStringList{QStringLiteral("--if-exists"), name}, false) &&
           Run(Bin(QStringLiteral("createdb")), where + QStringList{name}, false);
}

} // namespace klx_tests
