/*
 * Builds the values the fleet tests record and prepares an empty place to record them. SetUp must
 * come first, since it fills in location, through which the inventory and the raw SQL helpers
 * reach the same database. RawSql and Count go through OnOwnConnection, which opens a separate
 * connection for one piece of work and removes it again.
 */
#include "FleetFixture.h"

#include "PostgresServer.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <memory>

namespace fleet_tests {

using namespace reader;

ReaderConfig Config(const fleet::Serial& serial, std::uint32_t tagMemory, std::uint16_t address) {
    ReaderConfig c;
    for (int i = 0; i < kFieldCount; ++i) {
        const auto f = static_cast<Field>(i);
        // Flags alternate between 0 and 1 by field number and the other fields get 1. The
        // particular values set below must come after this loop, or it would overwrite them.
        c.Set(f, Info(f).kind == Kind::Flag ? static_cast<std::uint32_t>(i % 2) : 1);
    }
    c.Set(fMemTime1, tagMemory);
    c.Set(fReaderIp, 0xC0A800C6);
    c.Set(fNetworkName, Value{0, QByteArray("North gate")});
    c.identity.model = QStringLiteral("KLX45R");
    c.identity.firmware = {{1, 12}};
    c.identity.serial = serial;
    c.identity.rs485Address = static_cast<std::uint8_t>(address);
    c.identity.readAt = QDateTime::currentDateTimeUtc();
    c.identity.connection = Connection{false, QString(), address};
    return c;
}

fleet::Event MakeEvent(std::optional<fleet::Serial> serial, const char* connection,
                       fleet::EventKind kind) {
    fleet::Event e;
    e.serial = serial;
    e.connection = QString::fromUtf8(connection);
    e.kind = kind;
    return e;
}

std::string EngineName(const testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

void FleetTest::SetUp() {
    ASSERT_TRUE(dir.isValid());
    if (GetParam() == Engine::SQLite) {
        location.path = dir.filePath(QStringLiteral("fleet.sqlite"));
        return;
    }
    klx_tests::PostgresServer& server = klx_tests::PostgresServer::Shared();
    ASSERT_TRUE(server.Running()) << server.Error().toStdString();
    // Counts across all tests of the process, so the databases are fleet_1, fleet_2 and so on and
    // no test meets another's rows.
    static int count = 0;
    const QString name = QStringLiteral("fleet_%1").arg(++count);
    ASSERT_TRUE(server.CreateDatabase(name)) << server.Error().toStdString();
    const fleet::Result<fleet::Location> l = fleet::ParseLocation(server.Url(name), QString());
    ASSERT_TRUE(l.Ok()) << l.error.toStdString();
    location = l.value;
}

std::unique_ptr<fleet::Inventory> FleetTest::Open() {
    fleet::Result<std::unique_ptr<fleet::Inventory>> r = fleet::Inventory::Open(location);
    // ASSERT_TRUE cannot be used in a function that returns a value, so callers check the pointer
    // for null themselves.
    EXPECT_TRUE(r.Ok()) << r.error.toStdString();
    return std::move(r.value);
}

void FleetTest::AtOnce(const std::function<void(int)>& writer) {
    const std::unique_ptr<QThread> first(QThread::create(writer, 0));
    const std::unique_ptr<QThread> second(QThread::create(writer, 1));
    first->start();
    second->start();
    first->wait();
    second->wait();
}

namespace {

// Runs use on a connection of its own to the test's database.
template <class Use> void OnOwnConnection(const fleet::Location& l, Use use) {
    // One name is enough because it is removed after each use, but calls must not be nested.
    const QString name = QStringLiteral("fleet-test-raw");
    {
        // The query and the connection object must be gone before removeDatabase, or Qt reports
        // the connection as still in use.
        const bool sqlite = l.engine == fleet::Location::Engine::SQLite;
        QSqlDatabase db = QSqlDatabase::addDatabase(
            sqlite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), name);
        db.setDatabaseName(sqlite ? l.path : l.database);
        db.setHostName(l.host);
        db.setUserName(l.user);
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        use(q);
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace

void FleetTest::RawSql(const QString& sql) {
    OnOwnConnection(location, [&](QSqlQuery& q) {
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString() << ": " << sql.toStdString();
    });
}

int FleetTest::Count(const QString& sql) {
    int n = -1;
    OnOwnConnection(location, [&](QSqlQuery& q) {
        if (q.exec(sql) && q.next())
            n = q.value(0).toInt();
    });
    return n;
}

} // namespace fleet_tests
