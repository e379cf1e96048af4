// One Qt SQL connection to the inventory, owned by the thread that opened it:
// statements prepared once and kept, transactions, and the errors of both
// engines told apart (a clash with another writer is worth a retry).
#pragma once

#include "Location.h"
#include "Outcome.h"

#include <QHash>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

#include <functional>
#include <memory>

class QThread;

namespace fleet {

class SqlSession {
public:
    ~SqlSession();
    SqlSession(const SqlSession&) = delete;
    SqlSession& operator=(const SqlSession&) = delete;

    // A connection of its own, under a name no other connection has.
    static Result<std::unique_ptr<SqlSession>> Connect(const Location& location);

    const Location& Where() const { return location_; }
    bool IsSQLite() const { return location_.engine == Location::Engine::SQLite; }
    // False on any thread but the one that connected.
    bool OnOwnThread() const;

    // Runs sql with the values bound in order; the query is kept for the
    // next run of the same text. False with the reason in Error().
    bool Run(const QString& sql, const QVariantList& values = {});
    QSqlQuery& Last() { return *last_; }
    const QString& Error() const { return error_; }
    // Ends a transaction's body with a reason of its own; never retried.
    bool Refuse(const QString& why);

    // One transaction around body, which returns false with Error() set.
    // A clash with a concurrent writer rolls back and runs body again; any
    // other failure rolls back and is returned.
    Outcome Transaction(const std::function<bool()>& body);

    // The first value of the first row of a query just run, or def.
    QVariant Scalar(const QVariant& def = {});
    // Ends every kept statement's reading, so that none holds SQLite's
    // read snapshot open between calls.
    void FinishAll();

private:
    SqlSession(QString name, Location location);
    bool Fail(const QSqlQuery& query, const QString& sql);
    bool RunOnce(QSqlQuery& query, const QString& sql, const QVariantList& values);
    bool Begin();
    bool Clash() const;

    QString name_;
    Location location_;
    QThread* thread_ = nullptr;
    QHash<QString, std::shared_ptr<QSqlQuery>> statements_;
    QSqlQuery plain_;
    QSqlQuery* last_ = nullptr;
    QString error_;
    QString nativeCode_;
};

} // namespace fleet
