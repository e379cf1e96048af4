// The inventory module as the recorder opens it: found beside the program,
// one entry that refuses a program of another version, and a store that
// records and answers.
#include "FleetStore.h"
#include "PrivateModule.h"
#include "ProgramModules.h"
#include "ProgramPath.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

class FleetModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // Open gives the module by its bare file name, so the program path has to point into the
        // same directory that receives the modules.
        platform::SetProgramFilePath(dir.filePath(QStringLiteral("klx45r-setup")));
        ASSERT_TRUE(klx_tests::PlaceProgramModules(dir.path()));
    }
    // The path is global to the process; clearing it keeps a later test from looking in a
    // directory that goes away with this fixture.
    void TearDown() override { platform::SetProgramFilePath(QString()); }

    // Opens the inventory `path` through the module's entry as `version`.
    std::unique_ptr<FleetStore> Open(const char* version, const QString& path, QString* error) {
        common::PrivateModule module{QString::fromLatin1(kFleetStoreModuleFile)};
        EXPECT_TRUE(module.Load()) << module.Error().toStdString();
        const auto open = module.Resolve<KlxOpenFleetStore>(kFleetStoreEntry);
        EXPECT_NE(open, nullptr) << module.Error().toStdString();
        // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded
        // above and the function leaves here, before the call through `open`.
        if (open == nullptr)
            return nullptr;
        fleet::Location where;
        where.path = path;
        // The caller owns what the entry returns; a refusal comes back as null and gives an empty
        // pointer, with the reason in `error`.
        return std::unique_ptr<FleetStore>(open(version, &where, error));
    }

    QTemporaryDir dir;
};

TEST_F(FleetModuleTest, OpensTheInventoryForAProgramOfItsOwnVersionOnly) {
    // The first path could be created, so only the version can be the reason for that refusal; the
    // second has the right version and fails on the path; the third is a new file and opens.
    const struct {
        const char* version;
        QString path;
        QString error; // a part of it; empty: opened
    } cases[] = {
        {"0.9.0", dir.filePath(QStringLiteral("a.sqlite")),
         QStringLiteral("module is of version " KLX_VERSION ", the program of 0.9.0")},
        {KLX_VERSION, dir.path(), QStringLiteral("is a folder, not a fleet inventory file")},
        {KLX_VERSION, dir.filePath(QStringLiteral("b.sqlite")), QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version + std::string(" ") + c.path.toStdString());
        QString error;
        const std::unique_ptr<FleetStore> store = Open(c.version, c.path, &error);
        if (!c.error.isEmpty()) {
            EXPECT_EQ(store, nullptr);
            EXPECT_TRUE(error.contains(c.error)) << error.toStdString();
            continue;
        }
        ASSERT_NE(store, nullptr) << error.toStdString();
        const fleet::Serial serial{0x39, 0x30, 0x12, 0x45, 0x01, 0x02, 0x01};
        EXPECT_TRUE(store
                        ->RecordSeen({serial, QString(), QStringLiteral("1.12"),
                                      QStringLiteral("RS-485 address 1")})
                        .Ok());
        const fleet::Result<std::vector<fleet::ReaderRow>> listed = store->List();
        ASSERT_TRUE(listed.Ok()) << listed.error.toStdString();
        // b.sqlite did not exist before this case, so the one record made above is all the list
        // may hold.
        ASSERT_EQ(listed.value.size(), 1U);
        EXPECT_EQ(listed.value.front().serial, serial);
        EXPECT_EQ(listed.value.front().firmware, QStringLiteral("1.12"));
    }
    // The refused version left no file behind.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("a.sqlite"))));
}

} // namespace
