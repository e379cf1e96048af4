// What the inventory records and what it answers, on both engines.
#include "FleetFixture.h"

#include "ReaderConfigFile.h"

namespace fleet_tests {
namespace {

using namespace fleet;
using namespace reader;

// North and South differ in the fourth byte only, so their read-out texts do too: 103-45-123039
// and 103-46-123039. The first three bytes appear there in reverse order.
const Serial kNorth{{0x39, 0x30, 0x12, 0x45, 0x01, 0x02, 0x01}};
const Serial kSouth{{0x39, 0x30, 0x12, 0x46, 0x01, 0x02, 0x01}};
// b4 + b5 equal kNorth's, so the read-out shows both as "103-45-123039".
const Serial kNorthTwin{{0x39, 0x30, 0x12, 0x45, 0x02, 0x01, 0x01}};

using InventoryTest = FleetTest;

TEST_P(InventoryTest, AReadThatChangesNothingAddsNoVersion) {
    auto inv = Open();
    ASSERT_TRUE(inv);
    const Result<RecordedVersion> first = inv->RecordConfiguration(Config(kNorth), "read");
    ASSERT_TRUE(first.Ok()) << first.error.toStdString();
    EXPECT_EQ(first.value.version, 1);
    EXPECT_TRUE(first.value.added);

    // Another read at another time over another connection: the [reader]
    // section differs, the values do not.
    ReaderConfig again = Config(kNorth, 35, 7);
    again.identity.readAt = again.identity.readAt.addSecs(3600);
    // The cause "save" leaves no trace among the versions, because none is added. The history
    // below lists "apply" and "read" only.
    const Result<RecordedVersion> same = inv->RecordConfiguration(again, "save");
    ASSERT_TRUE(same.Ok()) << same.error.toStdString();
    EXPECT_EQ(same.value.version, 1);
    EXPECT_FALSE(same.value.added);

    // One changed value, 35 to 50 tenths of a second, makes version 2. Config uses address 5
    // unless told otherwise, so this recording, and not the one at address 7, gives the last
    // connection expected below.
    const Result<RecordedVersion> changed = inv->RecordConfiguration(Config(kNorth, 50), "apply");
    ASSERT_TRUE(changed.Ok()) << changed.error.toStdString();
    EXPECT_EQ(changed.value.version, 2);
    EXPECT_TRUE(changed.value.added);

    const Result<ReaderHistory> shown = inv->Show(kNorth);
    ASSERT_TRUE(shown.Ok()) << shown.error.toStdString();
    ASSERT_EQ(shown.value.versions.size(), 2u);
    EXPECT_EQ(shown.value.versions[0].version, 2); // newest first
    EXPECT_EQ(shown.value.versions[0].cause, QStringLiteral("apply"));
    EXPECT_EQ(shown.value.versions[1].cause, QStringLiteral("read"));
    EXPECT_FALSE(shown.value.versions[0].login.isEmpty());
    // The read that changed nothing still counts as seen, over its connection.
    EXPECT_EQ(shown.value.reader.lastConnection, QStringLiteral("RS-485 address 5"));
    EXPECT_EQ(shown.value.reader.model, QStringLiteral("KLX45R"));
    EXPECT_EQ(shown.value.reader.firmware, QStringLiteral("1.12"));
    EXPECT_EQ(shown.value.reader.latestVersion, 2);
}

TEST_P(InventoryTest, LabelsAreStoredAndShownAsTyped) {
    // Texts that come out changed, or break the statement, if they are ever pasted into SQL, taken
    // for placeholders or patterns, trimmed, or squeezed into one byte per character. Each is used
    // both as a stored value and as the filter of List.
    const QString labels[] = {
        QStringLiteral("O'Brien's \"North\" gate"),
        QStringLiteral("'; DROP TABLE fleet_readers; --"),
        QStringLiteral("Robert'); DELETE FROM fleet_events WHERE ('1' = '1"),
        QStringLiteral("Северные ворота · 北门 · ☃"),
        QStringLiteral("  leading and trailing blanks  "),
        QStringLiteral("back\\slash %_ ? $1 :name"),
        QStringLiteral("two\nlines"),
    };
    {
        auto inv = Open();
        ASSERT_TRUE(inv);
        ASSERT_TRUE(inv->RecordConfiguration(Config(kNorth), "read").Ok());
        // Gives the reader one event next to its one version, so that the loop can tell if a
        // label's text removed rows from either table.
        ASSERT_TRUE(
            inv->RecordEvent(MakeEvent(kNorth, "RS-485 address 5", EventKind::ClockSet)).Ok());
    }
    for (const QString& label : labels) {
        auto inv = Open(); // and shown after a restart
        ASSERT_TRUE(inv);
        const Outcome set = inv->SetLabels(kNorth, {label, label + "/gate", label + "/note"});
        ASSERT_TRUE(set.Ok()) << set.error.toStdString();
        // Closes the inventory before it is opened again. Assigning Open() alone would open the
        // second while the first is still there, which is no restart.
        inv.reset();
        inv = Open();
        const Result<std::vector<ReaderRow>> listed = inv->List(label);
        ASSERT_TRUE(listed.Ok()) << listed.error.toStdString();
        ASSERT_EQ(listed.value.size(), 1u) << label.toStdString();
        EXPECT_EQ(listed.value[0].site, label);
        EXPECT_EQ(listed.value[0].gate, label + "/gate");
        EXPECT_EQ(listed.value[0].note, label + "/note");
        // Nothing else was touched.
        const Result<ReaderHistory> shown = inv->Show(kNorth);
        ASSERT_TRUE(shown.Ok()) << shown.error.toStdString();
        EXPECT_EQ(shown.value.events.size(), 1u);
        EXPECT_EQ(shown.value.versions.size(), 1u);
    }
    // A label left out stays as it was.
    auto inv = Open();
    // A label without a value means "leave it", which is different from an empty text. Only the
    // gate changes here; the site keeps the last label of the loop, the one with two lines.
    ASSERT_TRUE(
        inv->SetLabels(kNorth, {std::nullopt, QStringLiteral("Gate 2"), std::nullopt}).Ok());
    const Result<ReaderHistory> shown = inv->Show(kNorth);
    EXPECT_EQ(shown.value.reader.site, labels[std::size(labels) - 1]);
    EXPECT_EQ(shown.value.reader.gate, QStringLiteral("Gate 2"));
    // South was never recorded. Setting labels must fail for an unknown reader and not create it,
    // unlike RecordEvent, which does make a reader known.
    EXPECT_FALSE(
        inv->SetLabels(kSouth, {QStringLiteral("Depot"), std::nullopt, std::nullopt}).Ok());
    // PostgreSQL's text holds no NUL: refused on both engines alike.
    EXPECT_FALSE(
        inv->SetLabels(kNorth, {QStringLiteral("a") + QChar(0), std::nullopt, std::nullopt}).Ok());
}

TEST_P(InventoryTest, ListFiltersBySiteAndTellsTheLastChecksDrift) {
    auto inv = Open();
    ASSERT_TRUE(inv);
    // All three get the same values, so the drift found below can come only from the configuration
    // that is handed to the check.
    for (const Serial& s : {kNorth, kSouth, kNorthTwin})
        ASSERT_TRUE(inv->RecordConfiguration(Config(s), "read").Ok());
    ASSERT_TRUE(
        inv->SetLabels(kNorth, {QStringLiteral("Depot"), QStringLiteral("North"), std::nullopt})
            .Ok());
    ASSERT_TRUE(
        inv->SetLabels(kSouth, {QStringLiteral("Depot"), QStringLiteral("South"), std::nullopt})
            .Ok());

    // The North reader was changed behind the inventory's back; South was not.
    const Result<CheckResult> drifted = inv->RecordCheck(Config(kNorth, 80));
    ASSERT_TRUE(drifted.Ok()) << drifted.error.toStdString();
    EXPECT_TRUE(drifted.value.known);
    ASSERT_EQ(drifted.value.drift.size(), 1u);
    EXPECT_EQ(drifted.value.drift[0].field, fMemTime1);
    EXPECT_EQ(drifted.value.drift[0].before->number, 35u);
    EXPECT_EQ(drifted.value.drift[0].after->number, 80u);
    EXPECT_EQ(drifted.value.recorded.version, 2);
    // South reads back as it was recorded: no drift, and no version added either.
    const Result<CheckResult> steady = inv->RecordCheck(Config(kSouth));
    ASSERT_TRUE(steady.Ok()) << steady.error.toStdString();
    EXPECT_TRUE(steady.value.drift.empty());
    EXPECT_FALSE(steady.value.recorded.added);

    const Result<std::vector<ReaderRow>> depot = inv->List(QStringLiteral("Depot"));
    ASSERT_TRUE(depot.Ok()) << depot.error.toStdString();
    ASSERT_EQ(depot.value.size(), 2u);
    EXPECT_EQ(depot.value[0].serial, kNorth);
    EXPECT_EQ(depot.value[0].serialText, QStringLiteral("103-45-123039"));
    // lastCheck is empty for a reader that was never checked, so it has to be tested before it is
    // used. A check that found nothing is something else: present, with drift false, as for South.
    ASSERT_TRUE(depot.value[0].lastCheck);
    EXPECT_TRUE(depot.value[0].lastCheck->drift);
    EXPECT_EQ(depot.value[1].serial, kSouth);
    ASSERT_TRUE(depot.value[1].lastCheck);
    EXPECT_FALSE(depot.value[1].lastCheck->drift);

    const Result<std::vector<ReaderRow>> all = inv->List();
    ASSERT_EQ(all.value.size(), 3u);
    EXPECT_EQ(all.value[0].serial, kNorthTwin); // no site sorts first
    EXPECT_FALSE(all.value[0].lastCheck);
    // The site must match exactly, upper and lower case included.
    EXPECT_TRUE(inv->List(QStringLiteral("depot")).value.empty());

    // The check is in the history with the value it found changed.
    const Result<ReaderHistory> shown = inv->Show(kNorth);
    ASSERT_FALSE(shown.value.events.empty());
    EXPECT_EQ(shown.value.events[0].kind, QStringLiteral("check"));
    // Drift is written in the units of the configuration file: 35 and 80 tenths of a second become
    // 3.5 and 8. The event also points to version 2, the one this check added.
    EXPECT_EQ(shown.value.events[0].detail, QStringLiteral("channel1.tag_memory_s: 3.5 -> 8"));
    EXPECT_EQ(shown.value.events[0].version, 2);
}

TEST_P(InventoryTest, EventsKeepWhatWasDoneNewestFirst) {
    auto inv = Open();
    ASSERT_TRUE(inv);
    ASSERT_TRUE(inv->RecordConfiguration(Config(kNorth), "apply").Ok());
    Event apply = MakeEvent(kNorth, "RS-485 address 5", EventKind::Apply);
    apply.detail = QStringLiteral("channel1.tag_memory_s = 5\nmode.mode = standard");
    apply.verification = QStringLiteral("every value read back as written");
    ASSERT_TRUE(inv->RecordEvent(apply).Ok());
    Event failed = MakeEvent(kNorth, "RS-485 address 5", EventKind::FactoryReset);
    // A failed operation is recorded like any other, with its status and reason, so the history
    // shows the attempt as well.
    failed.succeeded = false;
    failed.status = 3;
    failed.detail = QStringLiteral("no answer");
    ASSERT_TRUE(inv->RecordEvent(failed).Ok());
    ASSERT_TRUE(
        inv->RecordEvent(MakeEvent(kNorth, "RS-485 address 5", EventKind::WebPasswordCleared))
            .Ok());

    const Result<ReaderHistory> shown = inv->Show(kNorth);
    ASSERT_TRUE(shown.Ok()) << shown.error.toStdString();
    ASSERT_EQ(shown.value.events.size(), 3u);
    // The events were recorded as apply, reset and clearing, and come back in the reverse order.
    const EventRow& cleared = shown.value.events[0];
    const EventRow& reset = shown.value.events[1];
    const EventRow& applied = shown.value.events[2];
    EXPECT_EQ(cleared.kind, QStringLiteral("web_password_cleared"));
    EXPECT_EQ(reset.kind, QStringLiteral("factory_reset"));
    EXPECT_FALSE(reset.succeeded);
    EXPECT_EQ(reset.status, 3);
    EXPECT_EQ(reset.detail, QStringLiteral("no answer"));
    EXPECT_EQ(applied.kind, QStringLiteral("apply"));
    EXPECT_TRUE(applied.succeeded);
    // No status was given for the apply, and it stays empty instead of turning into 0.
    EXPECT_FALSE(applied.status);
    EXPECT_EQ(applied.detail, apply.detail);
    EXPECT_EQ(applied.verification, apply.verification);
    // The caller named no version. The inventory ties the event to the version the reader had when
    // it was recorded, here the only one.
    EXPECT_EQ(applied.version, 1);
    EXPECT_EQ(applied.connection, QStringLiteral("RS-485 address 5"));
    // Ids grow in the order of recording, even though the list runs the other way.
    EXPECT_LT(applied.id, reset.id);
    // The stored name of a kind must lead back to the same kind.
    EXPECT_EQ(EventKindFromName(cleared.kind), EventKind::WebPasswordCleared);
}

TEST_P(InventoryTest, AWriteBeforeAnySerialIsRecordedWithTheConnectionOnly) {
    auto inv = Open();
    ASSERT_TRUE(inv);
    ASSERT_TRUE(inv->RecordConfiguration(Config(kNorth), "read").Ok());
    const Outcome o =
        inv->RecordEvent(MakeEvent(std::nullopt, "Ethernet 192.168.0.198", EventKind::Activate));
    ASSERT_TRUE(o.Ok()) << o.error.toStdString();
    // Under no reader: not the one read earlier, and no new one.
    EXPECT_TRUE(inv->Show(kNorth).value.events.empty());
    EXPECT_EQ(inv->List().value.size(), 1u);

    // A write to a reader whose serial was read but whose configuration never
    // was makes it known.
    ASSERT_TRUE(
        inv->RecordEvent(MakeEvent(kSouth, "RS-485 address 9", EventKind::AddressChange)).Ok());
    const Result<ReaderHistory> south = inv->Show(kSouth);
    ASSERT_TRUE(south.Ok()) << south.error.toStdString();
    // Versions start at 1, so 0 says that no configuration of this reader was ever recorded.
    EXPECT_EQ(south.value.reader.latestVersion, 0);
    EXPECT_EQ(south.value.reader.lastConnection, QStringLiteral("RS-485 address 9"));
    EXPECT_EQ(south.value.events.size(), 1u);
}

TEST_P(InventoryTest, VersionsAndReadersCompareValueByValue) {
    auto inv = Open();
    ASSERT_TRUE(inv);
    // North goes through 35 with "North gate", 50 with "Main gate" and 60 with "North gate" again;
    // South has 60 with "North gate". The numbers of differences below follow from these four.
    ASSERT_TRUE(inv->RecordConfiguration(Config(kNorth, 35), "read").Ok());
    ReaderConfig second = Config(kNorth, 50);
    second.Set(fNetworkName, Value{0, QByteArray("Main gate")});
    ASSERT_TRUE(inv->RecordConfiguration(second, "apply").Ok());
    ASSERT_TRUE(inv->RecordConfiguration(Config(kNorth, 60), "apply").Ok());
    ASSERT_TRUE(inv->RecordConfiguration(Config(kSouth, 60), "read").Ok());

    // Neither given: the one before the latest against the latest.
    const Result<VersionDiff> last = inv->DiffVersions(kNorth, std::nullopt, std::nullopt);
    ASSERT_TRUE(last.Ok()) << last.error.toStdString();
    EXPECT_EQ(last.value.before.info.version, 2);
    EXPECT_EQ(last.value.after.info.version, 3);
    // From version 2 to 3 both the tag memory and the name change. They are listed in the order of
    // the fields, and as file text the 50 and 60 tenths read "5" and "6".
    ASSERT_EQ(last.value.differences.size(), 2u);
    EXPECT_EQ(last.value.differences[0].field, fMemTime1);
    EXPECT_EQ(FileText(fMemTime1, *last.value.differences[0].before), QStringLiteral("5"));
    EXPECT_EQ(FileText(fMemTime1, *last.value.differences[0].after), QStringLiteral("6"));
    EXPECT_EQ(last.value.differences[1].field, fNetworkName);

    const Result<VersionDiff> oneTwo = inv->DiffVersions(kNorth, 1, 2);
    ASSERT_TRUE(oneTwo.Ok()) << oneTwo.error.toStdString();
    EXPECT_EQ(oneTwo.value.differences.size(), 2u);
    const Result<VersionDiff> oneLatest = inv->DiffVersions(kNorth, 1, std::nullopt);
    EXPECT_EQ(oneLatest.value.after.info.version, 3);
    // Versions 1 and 3 are compared directly, not step by step: the name went to "Main gate" and
    // back, so only the tag memory is left as a difference.
    EXPECT_EQ(oneLatest.value.differences.size(), 1u);

    const Result<VersionDiff> readers = inv->DiffReaders(kNorth, kSouth);
    ASSERT_TRUE(readers.Ok()) << readers.error.toStdString();
    // The latest versions are compared by their values alone. Serial numbers and times of reading
    // differ between the two readers and do not count.
    EXPECT_TRUE(readers.value.differences.empty());

    // Each of these lacks one side: North has no version 9, South has a single version and so none
    // before the latest, and the twin was never recorded.
    EXPECT_FALSE(inv->DiffVersions(kNorth, 1, 9).Ok());
    EXPECT_FALSE(inv->DiffVersions(kSouth, std::nullopt, std::nullopt).Ok());
    EXPECT_FALSE(inv->DiffReaders(kNorth, kNorthTwin).Ok());
}

TEST_P(InventoryTest, AStoredVersionExportsAsTheFileThatWasRead) {
    auto inv = Open();
    ASSERT_TRUE(inv);
    // Kept in a variable because Config stamps the current time. A second call would give another
    // time of reading, and the text compared below would not be the same.
    const ReaderConfig first = Config(kNorth, 35);
    ASSERT_TRUE(inv->RecordConfiguration(first, "read").Ok());
    ASSERT_TRUE(inv->RecordConfiguration(Config(kNorth, 50), "apply").Ok());

    const Result<StoredVersion> v1 = inv->Version(kNorth, 1);
    ASSERT_TRUE(v1.Ok()) << v1.error.toStdString();
    // The whole text must match, with the section about the reader. Parsing it again shows that
    // the stored text is also a complete, valid file.
    EXPECT_EQ(v1.value.text, WriteConfigText(first));
    const ParsedFile back = ParseConfigText(v1.value.text);
    ASSERT_TRUE(back.Ok()) << back.ProblemsText().toStdString();
    EXPECT_EQ(back.config.values, first.values);
    // Without a number the latest version is meant, here the second.
    EXPECT_EQ(inv->Version(kNorth).value.info.version, 2);
    EXPECT_FALSE(inv->Version(kNorth, 3).Ok());
    EXPECT_FALSE(inv->Version(kSouth).Ok());
}

TEST_P(InventoryTest, FindMatchesTheLatestConfigurationsAsTheFileReadsValues) {
    auto inv = Open();
    ASSERT_TRUE(inv);
    // North's latest value is 50 and South's is 35. North's older 35 stays in the history and must
    // not be found by a search for 3.5.
    ASSERT_TRUE(inv->RecordConfiguration(Config(kNorth, 35), "read").Ok());
    ASSERT_TRUE(inv->RecordConfiguration(Config(kNorth, 50), "apply").Ok());
    ASSERT_TRUE(inv->RecordConfiguration(Config(kSouth, 35), "read").Ok());

    struct Case {
        // All conditions of a case have to hold for the same reader.
        QStringList conditions;
        std::vector<Serial> found;
    };
    const Case cases[] = {
        {{"channel1.tag_memory_s=5"}, {kNorth}},
        {{"channel1.tag_memory_s = 5.0"}, {kNorth}}, // as the file would read it
        {{"CHANNEL1.TAG_MEMORY_S=3.5"}, {kSouth}},   // not North's older version
        {{"network.name=North gate", "channel1.active=YES"}, {kNorth, kSouth}},
        {{"network.name=North gate", "channel1.tag_memory_s=3.5"}, {kSouth}},
        {{"network.reader_ip=192.168.0.199"}, {}},
    };
    for (const Case& c : cases) {
        const Result<std::vector<ReaderRow>> found = inv->Find(c.conditions);
        // A sound condition that no reader meets is no error: the result is good and the list
        // empty, as for the address ending in 199.
        ASSERT_TRUE(found.Ok()) << found.error.toStdString();
        std::vector<Serial> serials;
        for (const ReaderRow& r : found.value)
            serials.push_back(r.serial);
        EXPECT_EQ(serials, c.found) << c.conditions.join(' ').toStdString();
    }
    // Each of these must be refused with a reason: no value given, a channel that does not exist,
    // a word that is not a mode, a negative time, and a line break that would make two settings of
    // one condition.
    for (const char* bad : {"channel1.tag_memory_s", "channel9.active=yes", "mode.mode=fast",
                            "channel1.tag_memory_s=-1", "network.name=a\nmode.mode=standard"}) {
        const Result<std::vector<ReaderRow>> found = inv->Find({QString::fromUtf8(bad)});
        EXPECT_FALSE(found.Ok()) << bad;
        EXPECT_FALSE(found.error.isEmpty()) << bad;
    }
}

TEST_P(InventoryTest, AReaderIsFoundByItsSerialOrByAReadOutTextThatNamesOnlyIt) {
    auto inv = Open();
    ASSERT_TRUE(inv);
    for (const Serial& s : {kNorth, kSouth, kNorthTwin})
        ASSERT_TRUE(inv->RecordConfiguration(Config(s), "read").Ok());

    struct Case {
        const char* text;
        // Without a value here, Lookup must fail for the text.
        std::optional<Serial> found;
    };
    // A full serial is seven bytes in hex and may be written with blanks, colons or nothing
    // between them, and with blanks around it. The read-out form is accepted only while a single
    // reader in the inventory shows it, so recording the twin is what makes North's text
    // ambiguous.
    const Case cases[] = {
        {"39 30 12 45 01 02 01", kNorth},
        {"39:30:12:46:01:02:01", kSouth},
        {" 39301245020101 ", kNorthTwin},
        {"393012450201", std::nullopt},         // six bytes
        {"103-46-123039", kSouth},              // read-out form, one reader
        {"103-45-123039", std::nullopt},        // two readers show this
        {"1ff-46-123039", std::nullopt},        // nobody
        {"39 30 12 45 01 02 07", std::nullopt}, // not in the inventory
        {"%1 %2", std::nullopt},
    };
    for (const Case& c : cases) {
        const Result<Serial> r = inv->Lookup(QString::fromUtf8(c.text));
        EXPECT_EQ(r.Ok(), c.found.has_value()) << c.text << ": " << r.error.toStdString();
        // The line above already reports a result that is good where it should fail, or the
        // reverse. The serials are compared only where both sides have one.
        if (c.found && r.Ok()) {
            EXPECT_EQ(r.value, *c.found) << c.text;
        }
    }
    const Result<Serial> twins = inv->Lookup(QStringLiteral("103-45-123039"));
    // An ambiguous text is answered with the full serials of both readers, so that the user can
    // repeat the request with the one that was meant.
    EXPECT_TRUE(twins.error.contains(QStringLiteral("39 30 12 45 01 02 01")))
        << twins.error.toStdString();
    EXPECT_TRUE(twins.error.contains(QStringLiteral("39 30 12 45 02 01 01")))
        << twins.error.toStdString();
}

// Both engines must give the same answers, so each case above runs on both, every time with an
// inventory of its own.
KLX_FLEET_ENGINES(InventoryTest);

} // namespace
} // namespace fleet_tests
