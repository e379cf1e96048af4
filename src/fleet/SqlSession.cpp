#include "SqlSession.h"

#include <QAtomicInteger>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>

namespace fleet {

namespace {

// A writer that clashes with another is retried this often before giving up.
constexpr int kAttempts = 12;
// How long SQLite waits for another writer's lock before calling it busy.
constexpr int kBusyTimeoutMs = 15000;
// How long a PostgreSQL server may take to accept the connection.
constexpr int kConnectTimeoutS = 10;

// Qt SQL keeps one list of connections per process, and a process may hold
// two copies of this code (a test, and the desktop program's inventory
// module it opened): the counter's address tells the copies apart.
QString NewConnectionName() {
    static QAtomicInteger<quint64> counter;
    return QStringLiteral("klx45r-fleet-%1-%2")
        .arg(reinterpret_cast<quintptr>(&counter), 0, 16)
        .arg(counter.fetchAndAddRelaxed(1));
}

QString DriverMissing(const char* driver, const char* package) {
    return QStringLiteral("Qt's %1 driver is missing: install the Debian package %2")
        .arg(QLatin1String(driver), QLatin1String(package));
}

} // namespace

SqlSession::SqlSession(QString name, Location location)
    : name_(std::move(name)), location_(std::move(location)), thread_(QThread::currentThread()) {}

SqlSession::~SqlSession() {
    statements_.clear();
    plain_ = QSqlQuery();
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

Result<std::unique_ptr<SqlSession>> SqlSession::Connect(const Location& location) {
    using R = Result<std::unique_ptr<SqlSession>>;
    const bool sqlite = location.engine == Location::Engine::SQLite;
    if (sqlite) {
        const QFileInfo file(location.path);
        if (file.isDir())
            return R::Failed(
                QStringLiteral("%1 is a folder, not a fleet inventory file").arg(location.path));
        if (!file.absoluteDir().exists())
            return R::Failed(QStringLiteral("the folder of %1 does not exist").arg(location.path));
    }
    std::unique_ptr<SqlSession> s(new SqlSession(NewConnectionName(), location));
    QSqlDatabase db = QSqlDatabase::addDatabase(
        sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), s->name_);
    if (!db.isValid())
        return R::Failed(sqlite ? DriverMissing("SQLite", "libqt6sql6-sqlite")
                                : DriverMissing("PostgreSQL", "libqt6sql6-psql"));
    if (sqlite) {
        db.setDatabaseName(location.path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(kBusyTimeoutMs));
    } else {
        // No password is ever set: libpq takes it from ~/.pgpass or PGPASSFILE.
        db.setDatabaseName(location.database);
        db.setHostName(location.host);
        db.setPort(location.port);
        db.setUserName(location.user);
        db.setConnectOptions(QStringLiteral("connect_timeout=%1;application_name=klx45r-setup")
                                 .arg(kConnectTimeoutS));
    }
    if (!db.open())
        return R::Failed(QStringLiteral("the fleet inventory %1 could not be opened: %2")
                             .arg(location.Display(), db.lastError().text()));
    return R::Of(std::move(s));
}

bool SqlSession::OnOwnThread() const {
    return QThread::currentThread() == thread_;
}

bool SqlSession::Fail(const QSqlQuery& query, const QString& sql) {
    const QSqlError e = query.lastError();
    nativeCode_ = e.nativeErrorCode();
    error_ = QStringLiteral("the fleet inventory %1: %2")
                 .arg(location_.Display(), e.text().isEmpty() ? sql : e.text());
    return false;
}

bool SqlSession::RunOnce(QSqlQuery& query, const QString& sql, const QVariantList& values) {
    query = QSqlQuery(QSqlDatabase::database(name_, false));
    query.setForwardOnly(true);
    if (values.isEmpty())
        return query.exec(sql) || Fail(query, sql);
    if (!query.prepare(sql))
        return Fail(query, sql);
    for (const QVariant& v : values)
        query.addBindValue(v);
    return query.exec() || Fail(query, sql);
}

bool SqlSession::Run(const QString& sql, const QVariantList& values) {
    if (last_ != nullptr)
        last_->finish();
    // PostgreSQL prepares no transaction control nor schema change: what
    // binds nothing runs as it stands.
    if (values.isEmpty()) {
        last_ = &plain_;
        return RunOnce(plain_, sql, values);
    }
    std::shared_ptr<QSqlQuery>& q = statements_[sql];
    if (!q) {
        q = std::make_shared<QSqlQuery>(QSqlDatabase::database(name_, false));
        q->setForwardOnly(true);
        if (!q->prepare(sql)) {
            const bool failed = Fail(*q, sql);
            statements_.remove(sql);
            return failed;
        }
    }
    last_ = q.get();
    for (int i = 0; i < values.size(); ++i)
        q->bindValue(i, values.at(i));
    if (!q->exec())
        return Fail(*q, sql);
    return true;
}

bool SqlSession::Refuse(const QString& why) {
    error_ = why;
    nativeCode_.clear();
    return false;
}

QVariant SqlSession::Scalar(const QVariant& def) {
    const QVariant v = last_ != nullptr && last_->next() ? last_->value(0) : def;
    if (last_ != nullptr)
        last_->finish();
    return v.isNull() ? def : v;
}

void SqlSession::FinishAll() {
    plain_.finish();
    for (const std::shared_ptr<QSqlQuery>& q : std::as_const(statements_))
        if (q->isActive())
            q->finish();
}

bool SqlSession::Begin() {
    // SQLite takes the write lock at once, so two writers queue behind the
    // busy time-out instead of failing when the reader turns into a writer.
    return Run(IsSQLite() ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN"));
}

bool SqlSession::Clash() const {
    // SQLite's writers queue behind the lock taken at BEGIN, for the whole
    // busy time-out: busy after that is final.
    if (IsSQLite())
        return false;
    // unique_violation, serialization_failure, deadlock_detected, duplicate_table and
    // duplicate_object: two programs making a new inventory's tables at once
    // clash on a table or on its row type.
    return nativeCode_ == QLatin1String("23505") || nativeCode_ == QLatin1String("40001") ||
           nativeCode_ == QLatin1String("40P01") || nativeCode_ == QLatin1String("42P07") ||
           nativeCode_ == QLatin1String("42710");
}

bool SqlSession::WaitToRetry(int attempt, qint64 elapsedMs) const {
    // SQLITE_BUSY and SQLITE_LOCKED, with any extended code.
    const int primary = nativeCode_.toInt() & 0xFF;
    const bool busyAtOnce =
        IsSQLite() && elapsedMs < kBusyTimeoutMs / 2 && (primary == 5 || primary == 6);
    if (attempt >= kAttempts || !(Clash() || busyAtOnce))
        return false;
    QThread::msleep(QRandomGenerator::global()->bounded(5, 20 * attempt));
    return true;
}

Outcome SqlSession::Transaction(const std::function<bool()>& body) {
    if (!OnOwnThread())
        return Outcome::Failed(
            QStringLiteral("the fleet inventory was used from a thread that did not open it"));
    for (int attempt = 1;; ++attempt) {
        nativeCode_.clear();
        QElapsedTimer took;
        took.start();
        const bool done = Begin() && body();
        FinishAll();
        if (done && Run(QStringLiteral("COMMIT")))
            return {};
        const QString why = error_;
        const QString code = nativeCode_;
        Run(QStringLiteral("ROLLBACK"));
        error_ = why;
        nativeCode_ = code;
        if (!WaitToRetry(attempt, took.elapsed()))
            return Outcome::Failed(why);
    }
}

} // namespace fleet
