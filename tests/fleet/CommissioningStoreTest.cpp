// Commissionings in the inventory: stored whole and read back equal, listed
// with their counts, numbered per reader under concurrent writers, and an
// inventory of the schema before them upgraded in place.
#include "FleetFixture.h"

#include "SampleCommissioning.h"
#include "Schema.h"

#include <memory>
#include <tuple>

namespace fleet_tests {
namespace {

using namespace fleet;

// A digest in lower-case hex. No PDF is hashed here; the tests only hand the text in and compare
// what comes back.
const QString kSha =
    QStringLiteral("9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08");

using CommissioningStoreTest = FleetTest;

TEST_P(CommissioningStoreTest, ARecordedCommissioningLoadsBackEqual) {
    auto inv = Open();
    ASSERT_TRUE(inv);
    const Commissioning c = sample::SampleCommissioning();
    // Handed in as upper case to show that the digest is accepted in that form too; the other
    // tests use it in lower case.
    const Result<int> number = inv->RecordCommissioning(c, kSha.toUpper());
    ASSERT_TRUE(number.Ok()) << number.error.toStdString();
    EXPECT_EQ(number.value, 1);

    const Result<Commissioning> back = inv->LoadCommissioning(c.serial, 1);
    ASSERT_TRUE(back.Ok()) << back.error.toStdString();
    EXPECT_EQ(back.value.serial, c.serial);
    EXPECT_EQ(back.value.model, c.model);
    EXPECT_EQ(back.value.firmware, c.firmware);
    EXPECT_EQ(back.value.site, c.site);
    EXPECT_EQ(back.value.gate, c.gate);
    EXPECT_EQ(back.value.installer, c.installer);
    EXPECT_EQ(back.value.at, c.at);
    EXPECT_EQ(back.value.language, c.language);
    EXPECT_TRUE(back.value.config.values == c.config.values);
    EXPECT_TRUE(back.value.steps == c.steps);

    // The reader and its configuration are in the inventory as well.
    const Result<StoredVersion> version = inv->Version(c.serial);
    // Without a number, Version gives the latest one. Recording the commissioning stored its
    // configuration as a version of the reader, with the cause "commissioning", though
    // RecordConfiguration was never called.
    ASSERT_TRUE(version.Ok()) << version.error.toStdString();
    EXPECT_EQ(version.value.info.cause, QStringLiteral("commissioning"));
    EXPECT_TRUE(version.value.config.values == c.config.values);
    EXPECT_EQ(inv->Show(c.serial).value.reader.model, c.model);
}

TEST_P(CommissioningStoreTest, RowsCountTheStepsAndNameTheVersionNewestFirst) {
    auto inv = Open();
    ASSERT_TRUE(inv);
    Commissioning first = sample::SampleCommissioning();
    ASSERT_TRUE(inv->RecordCommissioning(first, QString()).Ok());
    // The same values again: no new version. Other values: a new one.
    Commissioning again = first;
    again.language = 1031;
    // The first step of the sample has to be a passed one: the counts expected for this record are
    // one passed less and one skipped more than in the sample.
    again.steps.front().result = StepResult::Skipped;
    again.steps.front().reason = QStringLiteral("done by the site's own staff");
    ASSERT_TRUE(inv->RecordCommissioning(again, kSha).Ok());
    Commissioning changed = first;
    // Only this value differs from the sample, and one differing value is enough for a new
    // version.
    changed.config.Set(reader::fMemTime1, 77);
    const Result<int> third = inv->RecordCommissioning(changed, kSha);
    ASSERT_TRUE(third.Ok()) << third.error.toStdString();
    EXPECT_EQ(third.value, 3);

    const Result<std::vector<CommissioningRow>> rows = inv->Commissionings(first.serial);
    ASSERT_TRUE(rows.Ok()) << rows.error.toStdString();
    ASSERT_EQ(rows.value.size(), 3u);
    // The expected counts are taken from the sample itself, so steps can be added to it without
    // touching this test.
    int passed = 0, failed = 0, skipped = 0;
    for (const CommissioningStep& s : first.steps) {
        passed += s.result == StepResult::Passed;
        failed += s.result == StepResult::Failed;
        skipped += s.result == StepResult::Skipped;
    }
    // With a count of 0 a column that is never filled would go unnoticed, so the sample must hold
    // at least one step of each result.
    ASSERT_GT(passed, 0);
    ASSERT_GT(failed, 0);
    ASSERT_GT(skipped, 0);
    const CommissioningRow& newest = rows.value[0];
    const CommissioningRow& middle = rows.value[1];
    const CommissioningRow& oldest = rows.value[2];
    EXPECT_EQ(newest.number, 3);
    EXPECT_EQ(middle.number, 2);
    EXPECT_EQ(oldest.number, 1);
    // Commissionings and versions are numbered apart. The three records are numbers 1, 2 and 3,
    // but the second carried the same values as the first, so their versions are 1, 1 and 2.
    EXPECT_EQ(oldest.version, 1);
    EXPECT_EQ(middle.version, 1);
    EXPECT_EQ(newest.version, 2);
    EXPECT_EQ(std::make_tuple(oldest.passed, oldest.failed, oldest.skipped),
              std::make_tuple(passed, failed, skipped));
    EXPECT_EQ(std::make_tuple(middle.passed, middle.failed, middle.skipped),
              std::make_tuple(passed - 1, failed, skipped + 1));
    EXPECT_EQ(middle.language, 1031u);
    EXPECT_EQ(oldest.pdfSha256, QString());
    EXPECT_EQ(middle.pdfSha256, kSha);
    // Two times are kept: the one the commissioning itself states, which must come back unchanged,
    // and the one of its recording, which the caller does not supply and which therefore is only
    // checked for being valid.
    EXPECT_EQ(oldest.at, first.at);
    EXPECT_TRUE(oldest.recordedAt.isValid());
    EXPECT_EQ(oldest.site, first.site);
    EXPECT_EQ(oldest.gate, first.gate);
    EXPECT_EQ(oldest.installer, first.installer);
    EXPECT_FALSE(oldest.login.isEmpty());
    // Each record keeps steps of its own, even where they equal those of the one before.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM fleet_commissioning_steps"),
              static_cast<int>(3 * first.steps.size()));

    // 0 is the latest.
    const Result<Commissioning> latest = inv->LoadCommissioning(first.serial);
    ASSERT_TRUE(latest.Ok()) << latest.error.toStdString();
    EXPECT_EQ(latest.value.config.Get(reader::fMemTime1), changed.config.Get(reader::fMemTime1));
}

TEST_P(CommissioningStoreTest, WhatIsNotThereOrNotSoundIsRefusedWithAReason) {
    auto inv = Open();
    ASSERT_TRUE(inv);
    const Commissioning c = sample::SampleCommissioning();
    const Serial unknown{{1, 2, 3, 4, 5, 6, 7}};
    EXPECT_TRUE(inv->LoadCommissioning(c.serial).error.contains(QStringLiteral("no reader")));
    EXPECT_TRUE(inv->Commissionings(unknown).error.contains(QStringLiteral("no reader")));
    // Makes the reader known without commissioning it. From here on the reason must change from
    // "no reader" to "no commissioning", so this has to come after the checks above.
    ASSERT_TRUE(inv->RecordConfiguration(Config(unknown), "read").Ok());
    EXPECT_TRUE(inv->LoadCommissioning(unknown).error.contains(QStringLiteral("no commissioning")))
        << inv->LoadCommissioning(unknown).error.toStdString();
    ASSERT_TRUE(inv->RecordCommissioning(c, QString()).Ok());
    const QString missing = inv->LoadCommissioning(c.serial, 4).error;
    EXPECT_TRUE(missing.contains(QStringLiteral("no commissioning 4"))) << missing.toStdString();

    // Three records that must be refused: a digest that is too short, a configuration that names
    // another reader than the record does, and a site with a NUL inside.
    EXPECT_FALSE(inv->RecordCommissioning(c, QStringLiteral("abc")).Ok());
    Commissioning other = c;
    other.config.identity.serial = unknown;
    EXPECT_FALSE(inv->RecordCommissioning(other, QString()).Ok());
    Commissioning nul = c;
    nul.site = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    EXPECT_FALSE(inv->RecordCommissioning(nul, QString()).Ok());
    // Nothing of a refused record was stored.
    EXPECT_EQ(inv->Commissionings(c.serial).value.size(), 1u);
}

TEST_P(CommissioningStoreTest, TwoWritersAtOnceGetNumbersOfTheirOwn) {
    constexpr int kEach = 10;
    // One slot for each writer, made before the threads start, so neither thread touches the
    // other's and no lock is needed. Errors are carried out this way and checked on the main
    // thread.
    std::vector<QString> errors(2);
    const auto writer = [&](int w) {
        // Each writer opens an inventory of its own, since a Qt database connection may be used
        // only in the thread that created it.
        Result<std::unique_ptr<Inventory>> r = Inventory::Open(location);
        if (!r.Ok()) {
            errors[static_cast<std::size_t>(w)] = r.error;
            return;
        }
        for (int i = 0; i < kEach; ++i) {
            Commissioning c = sample::SampleCommissioning();
            c.installer = QStringLiteral("writer %1 record %2").arg(w).arg(i);
            const Result<int> n = r.value->RecordCommissioning(c, QString());
            if (!n.Ok()) {
                errors[static_cast<std::size_t>(w)] = n.error;
                return;
            }
        }
    };
    // Returns after both threads have ended, so the errors can be read from here on.
    AtOnce(writer);
    EXPECT_TRUE(errors[0].isEmpty()) << errors[0].toStdString();
    EXPECT_TRUE(errors[1].isEmpty()) << errors[1].toStdString();

    auto inv = Open();
    const auto rows = inv->Commissionings(sample::SampleCommissioning().serial);
    ASSERT_TRUE(rows.Ok()) << rows.error.toStdString();
    ASSERT_EQ(rows.value.size(), 2u * kEach);
    // Newest first, the numbers must run from 20 at index 0 down to 1 at index 19. A number given
    // twice or left out by the two writers would break the sequence.
    for (std::size_t i = 0; i < rows.value.size(); ++i)
        EXPECT_EQ(rows.value[i].number, static_cast<int>(2 * kEach - i));
}

TEST_P(CommissioningStoreTest, AnInventoryOfTheSchemaBeforeCommissioningsIsUpgradedInPlace) {
    const Serial gate{{0x10, 0x20, 0x30, 0x40, 0x01, 0x01, 0x02}};
    {
        // The block closes this inventory before its tables are dropped, and the Open further down
        // then meets the old schema as a newly started program would.
        auto inv = Open();
        ASSERT_TRUE(inv);
        ASSERT_TRUE(inv->RecordConfiguration(Config(gate), "read").Ok());
        ASSERT_TRUE(inv->RecordEvent(MakeEvent(gate, "RS-485 address 5", EventKind::Apply)).Ok());
    }
    // What the program before commissionings left: its tables, schema 1.
    RawSql(QStringLiteral("DROP TABLE fleet_commissioning_steps"));
    RawSql(QStringLiteral("DROP TABLE fleet_commissionings"));
    RawSql(QStringLiteral("DELETE FROM fleet_schema WHERE version > 1"));
    ASSERT_EQ(Count("SELECT MAX(version) FROM fleet_schema"), 1);

    auto inv = Open();
    ASSERT_TRUE(inv);
    // Opening alone did the upgrade. The constant is compared instead of a number, so the check
    // follows the current schema version.
    EXPECT_EQ(Count("SELECT MAX(version) FROM fleet_schema"), kSchemaVersion);
    const Result<ReaderHistory> kept = inv->Show(gate);
    ASSERT_TRUE(kept.Ok()) << kept.error.toStdString();
    EXPECT_EQ(kept.value.versions.size(), 1u);
    EXPECT_EQ(kept.value.events.size(), 1u);
    EXPECT_TRUE(inv->Commissionings(gate).value.empty());
    Commissioning c = sample::SampleCommissioning();
    // Puts the sample under the reader recorded before the upgrade, to show that old readers can
    // be commissioned in the new tables.
    c.serial = gate;
    const Result<int> n = inv->RecordCommissioning(c, kSha);
    ASSERT_TRUE(n.Ok()) << n.error.toStdString();
    EXPECT_EQ(inv->LoadCommissioning(gate).value.installer, c.installer);
}

// Runs each case above once on SQLite and once on PostgreSQL; without it they would have no engine
// to run on.
KLX_FLEET_ENGINES(CommissioningStoreTest);

} // namespace
} // namespace fleet_tests
