// A PostgreSQL server of a test's own, from Debian's packages: a cluster made
// with initdb in a folder, listening on a Unix socket in that folder only
// (no TCP port), trusting local connections, stopped and removed at the end.
// When the tests run as root, the server runs as the postgres user (or
// nobody), as PostgreSQL refuses to run as root.
#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace klx_tests {

class PostgresServer {
public:
    // folder empty: a temporary folder, removed at the end. Else a folder
    // that keeps its cluster from run to run (benchmark data sets).
    explicit PostgresServer(const QString& folder = QString(), bool durable = false);
    ~PostgresServer();
    PostgresServer(const PostgresServer&) = delete;
    PostgresServer& operator=(const PostgresServer&) = delete;

    // One server for the whole test process, started on first use.
    static PostgresServer& Shared();

    bool Running() const { return running_; }
    // Why it is not running: the failing command and its output.
    const QString& Error() const { return error_; }

    QString SocketFolder() const { return folder_ + QStringLiteral("/sock"); }
    static QString User() { return QStringLiteral("klx"); }
    // postgresql://klx@%2F...%2Fsock/name, the socket folder percent-encoded.
    QString Url(const QString& database) const;
    // A new empty database (dropped first when it exists); false with Error().
    bool CreateDatabase(const QString& name);

    bool Stop();
    bool Start();

private:
    bool Run(const QString& program, const QStringList& args, bool asServerUser,
             QString* output = nullptr);
    QString Bin(const QString& name) const;
    bool Init();

    std::unique_ptr<QTemporaryDir> temp_;
    QString folder_;
    QString bin_;
    QString serverUser_; // empty: the test's own user
    bool durable_ = false;
    bool running_ = false;
    QString error_;
};

} // namespace klx_tests
