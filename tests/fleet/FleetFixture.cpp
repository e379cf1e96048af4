#include "FleetFixture.h"

#include "PostgresServer.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace fleet_tests {

using namespace reader;

ReaderConfig Config(const fleet::Serial& serial, std::uint32_t tagMemory, std::uint16_t address) {
    ReaderConfig c;
    for (int i = 0; i < kFieldCount; ++i) {
        const auto f = static_cast<Field>(i);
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
    static int count = 0;
    const QString name = QStringLiteral("fleet_%1").arg(++count);
    ASSERT_TRUE(server.CreateDatabase(name)) << server.Error().toStdString();
    const fleet::Result<fleet::Location> l = fleet::ParseLocation(server.Url(name), QString());
    ASSERT_TRUE(l.Ok()) << l.error.toStdString();
    location = l.value;
}

std::unique_ptr<fleet::Inventory> FleetTest::Open() {
    fleet::Result<std::unique_ptr<fleet::Inventory>> r = fleet::Inventory::Open(location);
    EXPECT_TRUE(r.Ok()) << r.error.toStdString();
    return std::move(r.value);
}

void FleetTest::RawSql(const QString& sql) {
    const QString name = QStringLiteral("fleet-test-raw");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(
            GetParam() == Engine::SQLite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"),
            name);
        if (GetParam() == Engine::SQLite) {
            db.setDatabaseName(location.path);
        } else {
            db.setDatabaseName(location.database);
            db.setHostName(location.host);
            db.setUserName(location.user);
        }
        ASSERT_TRUE(db.open()) << db.lastError().text().toStdString();
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(sql)) << q.lastError().text().toStdString() << ": " << sql.toStdString();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace fleet_tests
