// Which inventory is used, and how its address is read.
#include "Location.h"

#include "IniFile.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace fleet_tests {
namespace {

using namespace fleet;

// One row of the address table. When ok is false the test checks only that there is a message, so
// the expected fields after it are placeholders in a refused row. A port of -1 stands for an
// address that names no port.
struct AddressCase {
    const char* name;
    const char* text;
    bool ok;
    const char* user;
    const char* host;
    int port;
    const char* database;
};

class AddressTest : public testing::TestWithParam<AddressCase> {};

TEST_P(AddressTest, ReadsAsLibpqWritesIt) {
    const AddressCase& c = GetParam();
    const Result<Location> r = ParseLocation(QString::fromUtf8(c.text), QStringLiteral("/base"));
    ASSERT_EQ(r.Ok(), c.ok) << r.error.toStdString();
    if (!c.ok) {
        EXPECT_FALSE(r.error.isEmpty());
        return;
    }
    EXPECT_EQ(r.value.engine, Location::Engine::PostgreSQL);
    EXPECT_EQ(r.value.user, QString::fromUtf8(c.user));
    EXPECT_EQ(r.value.host, QString::fromUtf8(c.host));
    EXPECT_EQ(r.value.port, c.port);
    EXPECT_EQ(r.value.database, QString::fromUtf8(c.database));
    // What a message shows reads back as the same place.
    const Result<Location> again = ParseLocation(r.value.Display(), QString());
    // Display has to encode again what parsing decoded. The host /var/run/postgresql must be
    // written with its slashes as %2F, or the second parse would end the host at the first slash.
    ASSERT_TRUE(again.Ok()) << r.value.Display().toStdString();
    EXPECT_EQ(again.value.host, r.value.host);
    EXPECT_EQ(again.value.database, r.value.database);
}

// An address must be split before it is decoded: %2Fvar%2Frun%2Fpostgresql is one host up to the
// plain slash, and only then becomes /var/run/postgresql. The IPv6 host is expected without its
// brackets, which keep its colons apart from the port's. 99999 lies above the highest port, 65535.
// The lambda turns a row's name into the test's suffix, so names must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Addresses, AddressTest,
    testing::Values(
        AddressCase{"Full", "postgresql://fleet@db.example.org:5433/inventory", true, "fleet",
                    "db.example.org", 5433, "inventory"},
        AddressCase{"NoUserNoPort", "postgres://db/inventory", true, "", "db", -1, "inventory"},
        AddressCase{"SocketFolder", "postgresql://klx@%2Fvar%2Frun%2Fpostgresql/fleet", true, "klx",
                    "/var/run/postgresql", -1, "fleet"},
        AddressCase{"SocketFolderWithBlank", "postgresql://%2Ftmp%2Fmy%20sockets:5432/fleet", true,
                    "", "/tmp/my sockets", 5432, "fleet"},
        AddressCase{"IPv6", "postgresql://u@[::1]:6000/fleet", true, "u", "::1", 6000, "fleet"},
        AddressCase{"EncodedNames", "postgresql://Bj%C3%B6rn@db/fl%C3%A9et", true, "Björn", "db",
                    -1, "fléet"},
        AddressCase{"NoDatabase", "postgresql://db/", false, "", "", 0, ""},
        AddressCase{"NoSlash", "postgresql://db", false, "", "", 0, ""},
        AddressCase{"BadPort", "postgresql://db:99999/fleet", false, "", "", 0, ""},
        AddressCase{"Parameters", "postgresql://db/fleet?sslmode=disable", false, "", "", 0, ""},
        AddressCase{"OtherScheme", "mysql://db/fleet", false, "", "", 0, ""}),
    [](const testing::TestParamInfo<AddressCase>& info) { return std::string(info.param.name); });

TEST(Location, APasswordInTheAddressIsRefusedWithoutBeingRepeated) {
    // The password holds %40, an encoded @, so the address is well formed and the refusal must
    // come from the password itself.
    const Result<Location> r =
        ParseLocation(QStringLiteral("postgresql://fleet:S3cr%40t-pw@db/inventory"), QString());
    ASSERT_FALSE(r.Ok());
    EXPECT_TRUE(r.error.contains(QStringLiteral(".pgpass"))) << r.error.toStdString();
    // The part before %40 reads the same encoded or decoded, so this finds a repeated password in
    // either form.
    EXPECT_FALSE(r.error.contains(QStringLiteral("S3cr"))) << r.error.toStdString();
}

TEST(Location, AFileIsRelativeToItsBase) {
    const Result<Location> r = ParseLocation(QStringLiteral("site/fleet.sqlite"), "/srv/klx");
    ASSERT_TRUE(r.Ok());
    EXPECT_EQ(r.value.engine, Location::Engine::SQLite);
    EXPECT_EQ(r.value.path, QStringLiteral("/srv/klx/site/fleet.sqlite"));
    EXPECT_EQ(ParseLocation(QStringLiteral("/data/f.sqlite"), "/srv").value.path,
              QStringLiteral("/data/f.sqlite"));
    // Blank text is an error and does not fall back to the base folder.
    EXPECT_FALSE(ParseLocation(QStringLiteral("   "), "/srv").Ok());
}

// --db, then the variable, then the settings key, then the default file.
class ChoiceTest : public testing::Test {
protected:
    // The environment belongs to the whole process, so the old values are kept before the test's
    // own are set. XDG_DATA_HOME points into the temporary folder to keep the default file away
    // from the user's data. The settings file is only named here; a test that needs it writes it.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        saved = qgetenv(kDatabaseVariable);
        savedData = qgetenv("XDG_DATA_HOME");
        qunsetenv(kDatabaseVariable);
        qputenv("XDG_DATA_HOME", dir.filePath(QStringLiteral("data")).toLocal8Bit());
        settings = dir.filePath(QStringLiteral("klx45r-setup.set"));
    }
    void TearDown() override {
        qputenv(kDatabaseVariable, saved);
        qputenv("XDG_DATA_HOME", savedData);
    }
    // Display gives one string to compare for both engines: the address or the file's path. The
    // check is an EXPECT because ASSERT macros need a function that returns void.
    QString Chosen(const QString& option) {
        const Result<Location> r = ChooseLocation(option, settings);
        EXPECT_TRUE(r.Ok()) << r.error.toStdString();
        return r.value.Display();
    }

    QTemporaryDir dir;
    QByteArray saved;
    QByteArray savedData;
    QString settings;
};

TEST_F(ChoiceTest, TheOptionWinsThenTheVariableThenTheSettingsKey) {
    ASSERT_TRUE(
        platform::WritePrivateProfileString("FLEET", "DATABASE", "team/fleet.sqlite", settings));
    // All three sources are now set at once. The steps below take away the strongest one each
    // time, and a null option counts as no option.
    qputenv(kDatabaseVariable, "postgresql://env@db/fleet");
    EXPECT_EQ(Chosen("postgresql://opt@db/fleet"), QStringLiteral("postgresql://opt@db/fleet"));
    EXPECT_EQ(Chosen(QString()), QStringLiteral("postgresql://env@db/fleet"));
    qunsetenv(kDatabaseVariable);
    // Relative to the settings file's folder.
    EXPECT_EQ(Chosen(QString()), dir.filePath(QStringLiteral("team/fleet.sqlite")));
}

TEST_F(ChoiceTest, WithoutAnyChoiceTheDefaultFile) {
    // Test programs do not lie in an install tree; whatever the rule gives,
    // it is an SQLite file named fleet.sqlite.
    const Result<Location> r = ChooseLocation(QString(), settings);
    ASSERT_TRUE(r.Ok()) << r.error.toStdString();
    EXPECT_EQ(r.value.engine, Location::Engine::SQLite);
    EXPECT_TRUE(r.value.path.endsWith(QStringLiteral("/fleet.sqlite")))
        << r.value.path.toStdString();
}

TEST_F(ChoiceTest, ABadValueIsNamedWithWhereItCameFrom) {
    // This address has no database. The choice must stop at the bad value and not pass on to the
    // next source, which would hide the mistake.
    qputenv(kDatabaseVariable, "postgresql://db");
    const Result<Location> fromVariable = ChooseLocation(QString(), settings);
    ASSERT_FALSE(fromVariable.Ok());
    EXPECT_TRUE(fromVariable.error.startsWith(QLatin1String(kDatabaseVariable)))
        << fromVariable.error.toStdString();
    qunsetenv(kDatabaseVariable);
    // Port 0 makes this value bad. The key is reached only because the variable was unset just
    // before.
    ASSERT_TRUE(
        platform::WritePrivateProfileString("FLEET", "DATABASE", "postgresql://db:0/x", settings));
    const Result<Location> fromKey = ChooseLocation(QString(), settings);
    ASSERT_FALSE(fromKey.Ok());
    EXPECT_TRUE(fromKey.error.contains(QStringLiteral("[FLEET] DATABASE")))
        << fromKey.error.toStdString();
    EXPECT_TRUE(fromKey.error.contains(settings)) << fromKey.error.toStdString();
    // The bad key is still in the settings file, so a message that starts with --db also shows
    // that the option is judged first.
    const Result<Location> fromOption = ChooseLocation(QStringLiteral("sqlite://x"), settings);
    ASSERT_FALSE(fromOption.Ok());
    EXPECT_TRUE(fromOption.error.startsWith(QStringLiteral("--db")))
        << fromOption.error.toStdString();
}

} // namespace
} // namespace fleet_tests
