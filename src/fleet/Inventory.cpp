/*
 * Records go to SQL inside one session transaction, and queries turn result rows back into plain
 * structs by column position. A configuration, check or commissioning runs through Seen, Latest
 * and StoreIfChanged: the reader's row is made or refreshed, its stored configuration fetched, and
 * a new version added when the values differ. The column fleet_readers.latest_version ties the
 * tables together: it is 0 while nothing is stored and must move in the same transaction as the
 * row added to fleet_versions. Queries first check that they run on the opening thread. Their rows
 * are read through the session's Last(), so a loop takes what it needs before the next statement
 * runs.
 */
#include "Inventory.h"

#include "ConfigValues.h"
#include "ReaderConfigFile.h"
#include "Schema.h"
#include "SqlSession.h"

#include <QElapsedTimer>
#include <QSysInfo>
#include <QTimeZone>

#include <algorithm>

#include <pwd.h>
#include <unistd.h>

namespace fleet {

using namespace reader;

namespace {

// UTC with milliseconds gives a fixed width of 24 characters, which Time() depends on to read by
// position. The fixed width also makes the stored texts sort in time order.
QString Now() {
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// The stored form is always Now()'s, "2026-12-15T10:20:27.123Z": read by
// position, as a list of thousands of readers reads three of them a row.
QDateTime Time(const QVariant& v) {
    const QString t = v.toString();
    // Builds the number digit by digit: for "2026" from position 0, n goes 2, 20, 202, 2026.
    const auto number = [&](int from, int digits) {
        int n = 0;
        for (int i = from; i < from + digits; ++i) {
            const int d = t.at(i).digitValue();
            // -1 marks a character that is no digit. In a month, day or time field it makes the
            // date or time invalid, so the general parser below gets the text instead.
            if (d < 0)
                return -1;
            n = n * 10 + d;
        }
        return n;
    };
    // The length is tested first, which keeps the at() calls here and in number() within the text.
    if (t.size() == 24 && t.at(10) == QLatin1Char('T') && t.at(23) == QLatin1Char('Z')) {
        const QDate date(number(0, 4), number(5, 2), number(8, 2));
        const QTime time(number(11, 2), number(14, 2), number(17, 2), number(20, 3));
        // Digits alone are not enough: month 13 or hour 25 passes number() but is refused here.
        if (date.isValid() && time.isValid())
            return QDateTime(date, time, QTimeZone::utc());
    }
    // Slower path for text in another ISO form. Empty or unreadable text comes out as an invalid
    // QDateTime, not as an error.
    return QDateTime::fromString(t, Qt::ISODateWithMs).toUTC();
}

// The stored form of a serial: 14 hex digits.
Serial Unpacked(const QVariant& v) {
    // fromHex skips characters that are not hex, so the byte count is checked before copying. Text
    // of another length leaves the serial zeroed and the copy never runs past the array.
    const QByteArray bytes = QByteArray::fromHex(v.toString().toLatin1());
    Serial s{};
    if (bytes.size() == static_cast<qsizetype>(s.size()))
        std::copy(bytes.begin(), bytes.end(), s.begin());
    return s;
}

// The inverse of Unpacked(), and the form bound to the serial columns. Key lookups compare text,
// so a serial bound with its spaces would match no row.
QString Packed(const Serial& serial) {
    return SerialHex(serial).remove(QLatin1Char(' '));
}

// Takes the effective user, the one the process acts as. getpwuid returns storage that later calls
// may overwrite, so the name is copied into a QString at once. An account without a passwd entry
// is recorded by its number, such as "1000".
QString LoginName() {
    if (const passwd* pw = getpwuid(geteuid()); pw != nullptr && pw->pw_name != nullptr)
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(geteuid());
}

// Values 2 and 5 give "2.5". An unknown firmware gives a null string, which Text() makes empty and
// Seen() then takes as "keep what is stored".
QString Firmware(const Identity& id) {
    return id.firmware ? QStringLiteral("%1.%2").arg((*id.firmware)[0]).arg((*id.firmware)[1])
                       : QString();
}

// Qt binds a null QString as SQL NULL. Seen() compares with '', and NULL = '' is not true in SQL,
// so a NULL would take the ELSE branch and overwrite the stored value.
QVariant Text(const QString& s) {
    return s.isNull() ? QVariant(QString(QLatin1String(""))) : QVariant(s);
}

// A null that still carries the type int, bound where an event has no status or no version.
QVariant NullInt() {
    return QVariant(QMetaType::fromType<int>());
}

// The order is a contract with ReadReader(), which reads positions 0 to 12. Find() appends the
// configuration as column 13, so a column added here moves that index too. The statements using
// this list must give fleet_readers the alias r.
const QString kReaderColumns =
    QStringLiteral("r.serial, r.serial_text, r.model, r.firmware, r.first_seen, r.last_seen, "
                   "r.last_connection, r.site, r.gate, r.note, r.latest_version, r.last_check_at, "
                   "r.last_check_drift");

// Reads the row the query currently stands on, so next() must have succeeded before the call.
ReaderRow ReadReader(const QSqlQuery& q) {
    ReaderRow r;
    r.serial = Unpacked(q.value(0));
    r.serialText = q.value(1).toString();
    r.model = q.value(2).toString();
    r.firmware = q.value(3).toString();
    r.firstSeen = Time(q.value(4));
    r.lastSeen = Time(q.value(5));
    r.lastConnection = q.value(6).toString();
    r.site = q.value(7).toString();
    r.gate = q.value(8).toString();
    r.note = q.value(9).toString();
    r.latestVersion = q.value(10).toInt();
    // A NULL check time leaves lastCheck unset, which keeps "never checked" apart from "checked,
    // no drift", stored as 0.
    if (!q.value(11).isNull())
        r.lastCheck = LastCheck{Time(q.value(11)), q.value(12).toInt() != 0};
    return r;
}

QString NoReader(const Serial& serial) {
    return QStringLiteral("no reader with serial %1 in the fleet inventory").arg(SerialHex(serial));
}

bool HasNul(const QString& s) {
    return s.contains(QChar(0));
}

} // namespace

// ------------------------------------------------------------------ opening

Inventory::Inventory(std::unique_ptr<SqlSession> session)
    : s_(std::move(session)), login_(LoginName()), host_(QSysInfo::machineHostName()) {}

// Defined here because the header only forward-declares SqlSession, and unique_ptr needs the
// complete type to delete it.
Inventory::~Inventory() = default;

// Connects, brings the schema up to date, then hands the session to the new Inventory. A failure
// at either step returns its error and no object.
Result<std::unique_ptr<Inventory>> Inventory::Open(const Location& location) {
    using R = Result<std::unique_ptr<Inventory>>;
    Result<std::unique_ptr<SqlSession>> session = SqlSession::Connect(location);
    if (!session.Ok())
        return R::Failed(session.error);
    // Attempts count from 1, each with its own timer. WaitToRetry decides from the attempt number
    // and the time it took whether to go round again; when it declines, the caller gets the error
    // of the attempt just made.
    for (int attempt = 1;; ++attempt) {
        QElapsedTimer took;
        took.start();
        const Outcome schema = PrepareSchema(*session.value);
        if (schema.Ok())
            break;
        if (!session.value->WaitToRetry(attempt, took.elapsed()))
            return R::Failed(schema.error);
    }
    // The constructor is private, so std::make_unique could not call it.
    return R::Of(std::unique_ptr<Inventory>(new Inventory(std::move(session.value))));
}

const Location& Inventory::Where() const {
    return s_->Where();
}

// ------------------------------------------------------------------ records

namespace {

// The reader's row, made when first seen; model, firmware and connection
// change only when this sighting knows them.
bool Seen(SqlSession& s, const SeenReader& r, const QString& now) {
    // "excluded" is the row the INSERT proposed. On a conflict, serial_text, first_seen, the three
    // labels and latest_version are not in the SET list and keep their stored values. now is bound
    // twice, for first_seen and last_seen. RecordEvent passes an empty model and firmware, so an
    // event refreshes last_seen without erasing either.
    return s.Run(
        QStringLiteral(
            "INSERT INTO fleet_readers (serial, serial_text, model, firmware, first_seen, "
            "last_seen, last_connection, site, gate, note, latest_version) VALUES (?, ?, ?, ?, ?, "
            "?, ?, '', '', '', 0) ON CONFLICT (serial) DO UPDATE SET model = CASE WHEN "
            "excluded.model = '' THEN fleet_readers.model ELSE excluded.model END, firmware = "
            "CASE WHEN excluded.firmware = '' THEN fleet_readers.firmware ELSE excluded.firmware "
            "END, last_seen = excluded.last_seen, last_connection = CASE WHEN "
            "excluded.last_connection = '' THEN fleet_readers.last_connection ELSE "
            "excluded.last_connection END"),
        {Packed(r.serial), SerialReadOutText(r.serial), Text(r.model), Text(r.firmware), now, now,
         Text(r.connection)});
}

// Dereferences the serial unchecked, so the caller must make sure it is set: RecordConfiguration
// and RecordCheck refuse a configuration without one, and RecordCommissioning fills it in.
SeenReader FromConfig(const ReaderConfig& config) {
    const Identity& id = config.identity;
    return {*id.serial, id.model, Firmware(id),
            id.connection ? ConnectionText(*id.connection) : QString()};
}

// The latest stored version's configuration; version 0 when none.
bool Latest(SqlSession& s, const Serial& serial, int* version, ReaderConfig* config) {
    if (!s.Run(QStringLiteral("SELECT latest_version FROM fleet_readers WHERE serial = ?"),
               {Packed(serial)}))
        return false;
    *version = s.Scalar(0).toInt();
    // Having nothing stored is not a failure: the call returns true and leaves *config as the
    // caller made it. False is kept for a statement that failed.
    if (*version == 0)
        return true;
    if (!s.Run(QStringLiteral("SELECT config FROM fleet_versions WHERE serial = ? AND version = ?"),
               {Packed(serial), *version}))
        return false;
    const ParsedFile parsed = ParseConfigText(s.Scalar().toString().toUtf8());
    *config = parsed.config;
    return true;
}

} // namespace

// Now() is called inside the lambda, so a transaction that runs again stamps the time of that run.
Outcome Inventory::RecordSeen(const SeenReader& reader) {
    return s_->Transaction([&] { return Seen(*s_, reader, Now()); });
}

namespace {

// Inside a transaction: the version after the latest, when the values differ.
bool StoreIfChanged(SqlSession& s, const ReaderConfig& config, const QString& cause,
                    const QString& login, const QString& host, const QString& now,
                    RecordedVersion* out, ReaderConfig* previous = nullptr) {
    // Seen() has to come first: it makes the row whose latest_version Latest() reads, 0 for a new
    // reader, and which the UPDATE at the end changes.
    const Serial serial = *config.identity.serial;
    int latest = 0;
    ReaderConfig stored;
    if (!Seen(s, FromConfig(config), now) || !Latest(s, serial, &latest, &stored))
        return false;
    // Handed out before anything is inserted, so RecordCheck can compare against the configuration
    // as it was. With no stored version this is a default ReaderConfig.
    if (previous != nullptr)
        *previous = stored;
    // Just the values are compared, so a change in the identity alone adds no version. The test
    // for latest > 0 matters for a new reader: stored is then a default object, and a
    // configuration equal to it must still become version 1.
    if (latest > 0 && stored.values == config.values) {
        *out = {latest, false};
        return true;
    }
    *out = {latest + 1, true};
    // With version 3 stored and different values, this inserts version 4 and sets latest_version
    // to 4. Both statements share the caller's transaction; a latest_version without its row would
    // break the lookups that join on it.
    return s.Run(QStringLiteral("INSERT INTO fleet_versions (serial, version, recorded_at, login, "
                                "host, cause, config) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                 {Packed(serial), latest + 1, now, Text(login), Text(host), Text(cause),
                  QString::fromUtf8(WriteConfigText(config))}) &&
           s.Run(QStringLiteral("UPDATE fleet_readers SET latest_version = ? WHERE serial = ?"),
                 {latest + 1, Packed(serial)});
}

// Runs inside the caller's transaction. version is the reader's latest one at the time of the
// event, or 0 for none, which is stored as NULL.
bool InsertEvent(SqlSession& s, const Event& e, const QString& login, const QString& host,
                 const QString& now, int version) {
    if (!s.Run(QStringLiteral("SELECT MAX(id) FROM fleet_events")))
        return false;
    // MAX over an empty table is NULL and counts as 0, so the first event gets id 1.
    const int id = s.Scalar(0).toInt() + 1;
    return s.Run(
        QStringLiteral("INSERT INTO fleet_events (id, serial, connection, recorded_at, login, "
                       "host, kind, succeeded, status, detail, verification, version) VALUES (?, "
                       "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {id, e.serial ? QVariant(Packed(*e.serial)) : QVariant(QMetaType::fromType<QString>()),
         Text(e.connection), now, Text(login), Text(host), EventKindName(e.kind),
         e.succeeded ? 1 : 0, e.status ? QVariant(*e.status) : NullInt(), Text(e.detail),
         Text(e.verification), version > 0 ? QVariant(version) : NullInt()});
}

QString NoSerial() {
    return QStringLiteral("the configuration names no serial number, so it belongs to no reader");
}

} // namespace

// The serial is checked before the transaction opens, because StoreIfChanged dereferences it.
// StoreIfChanged assigns out afresh on success, so a run that is repeated leaves nothing of the
// earlier one behind.
Result<RecordedVersion> Inventory::RecordConfiguration(const ReaderConfig& config,
                                                       const QString& cause) {
    if (!config.identity.serial)
        return Result<RecordedVersion>::Failed(NoSerial());
    RecordedVersion out;
    const Outcome o = s_->Transaction(
        [&] { return StoreIfChanged(*s_, config, cause, login_, host_, Now(), &out); });
    return o.Ok() ? Result<RecordedVersion>::Of(out) : Result<RecordedVersion>::Failed(o.error);
}

Outcome Inventory::RecordEvent(const Event& event) {
    return s_->Transaction([&] {
        // One time serves both the reader's last_seen and the event's recorded_at, so the two
        // agree exactly.
        const QString now = Now();
        int version = 0;
        // An event without a serial touches no reader row and is stored with a NULL serial and
        // version. With a serial, Latest() is called for the version number; the configuration it
        // also reads is dropped.
        if (event.serial) {
            ReaderConfig unused;
            if (!Seen(*s_, {*event.serial, QString(), QString(), event.connection}, now) ||
                !Latest(*s_, *event.serial, &version, &unused))
                return false;
        }
        return InsertEvent(*s_, event, login_, host_, now, version);
    });
}

namespace {

// One line per difference, in the form "channel1.tag_memory_s: 5 -> 10", with "(none)" for the
// side that holds no value. No drift gives an empty text.
QString DriftText(const std::vector<Difference>& drift) {
    QStringList lines;
    for (const Difference& d : drift) {
        const FieldInfo& info = Info(d.field);
        lines << QStringLiteral("%1.%2: %3 -> %4")
                     .arg(QString::fromLatin1(info.section), QString::fromLatin1(info.key),
                          d.before ? FileText(d.field, *d.before) : QStringLiteral("(none)"),
                          d.after ? FileText(d.field, *d.after) : QStringLiteral("(none)"));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace

// Compares, stores and logs in one transaction, so a check's event, its new version and the
// reader's last_check columns are committed together or not at all.
Result<CheckResult> Inventory::RecordCheck(const ReaderConfig& config) {
    if (!config.identity.serial)
        return Result<CheckResult>::Failed(NoSerial());
    CheckResult out;
    const Outcome o = s_->Transaction([&] {
        const QString now = Now();
        ReaderConfig previous;
        // The lambda may run more than once. Without this reset, drift found by an abandoned run
        // could remain in the result.
        out = CheckResult();
        if (!StoreIfChanged(*s_, config, QStringLiteral("check"), login_, host_, now, &out.recorded,
                            &previous))
            return false;
        // Tells whether there was a version to compare with. A first read gives version 1, added:
        // not known. The same values again give version 1, not added: known. Changed values give
        // version 2, added: known.
        out.known = out.recorded.version > 1 || !out.recorded.added;
        // For an unknown reader, previous is a default object, and comparing with it would report
        // the whole first configuration as drift.
        if (out.known)
            out.drift = Differences(previous, config);
        Event e;
        e.serial = config.identity.serial;
        e.connection =
            config.identity.connection ? ConnectionText(*config.identity.connection) : QString();
        e.kind = EventKind::Check;
        e.detail = DriftText(out.drift);
        // The event names the version that holds after the check, so with drift it is the newly
        // added one. A first check stores last_check_drift as 0.
        return InsertEvent(*s_, e, login_, host_, now, out.recorded.version) &&
               s_->Run(QStringLiteral("UPDATE fleet_readers SET last_check_at = ?, "
                                      "last_check_drift = ? WHERE serial = ?"),
                       {now, out.drift.empty() ? 0 : 1, Packed(*config.identity.serial)});
    });
    return o.Ok() ? Result<CheckResult>::Of(out) : Result<CheckResult>::Failed(o.error);
}

// Builds the SET list and its values side by side. The column names are literals from this method
// and the label texts are bound, so no label text becomes part of the SQL.
Outcome Inventory::SetLabels(const Serial& serial, const Labels& labels) {
    QStringList sets;
    QVariantList values;
    // An unset label is left out and keeps its stored value, while a set but empty one clears it.
    // With site and note given, the list reads "site = ?, note = ?".
    const auto add = [&](const char* column, const std::optional<QString>& value) {
        if (!value)
            return;
        sets << QLatin1String(column) + QStringLiteral(" = ?");
        values << Text(*value);
    };
    add("site", labels.site);
    add("gate", labels.gate);
    add("note", labels.note);
    for (const std::optional<QString>* v : {&labels.site, &labels.gate, &labels.note})
        if (*v && HasNul(**v))
            return Outcome::Failed(QStringLiteral("a label holds a NUL character"));
    // Nothing to change counts as success and does not look at whether the reader exists. An empty
    // SET list would not be valid SQL.
    if (sets.isEmpty())
        return {};
    // The serial goes last because its placeholder, in the WHERE clause, follows those of the
    // labels.
    values << Packed(serial);
    return s_->Transaction([&] {
        if (!s_->Run(QStringLiteral("UPDATE fleet_readers SET ") + sets.join(QStringLiteral(", ")) +
                         QStringLiteral(" WHERE serial = ?"),
                     values))
            return false;
        // An UPDATE that matches no row is no SQL error, so an unknown serial has to be detected
        // from the row count.
        return s_->Last().numRowsAffected() > 0 || s_->Refuse(NoReader(serial));
    });
}

namespace {

// The same text form as Now(), so Time() can read it by position. An invalid time becomes empty
// text, which Commissionings() turns back into an invalid QDateTime.
QString StoredTime(const QDateTime& t) {
    return t.isValid() ? t.toUTC().toString(Qt::ISODateWithMs) : QString(QLatin1String(""));
}

// 64 hex digits, or empty for a commissioning whose report was not saved.
std::optional<QString> Sha256Text(const QString& text) {
    // Surrounding space and upper case are accepted and normalised. An empty text returns a set
    // optional holding an empty string; nullopt means the text is not a digest and the caller must
    // refuse it.
    const QString hex = text.trimmed().toLower();
    if (hex.isEmpty())
        return hex;
    // The ranges are spelled out because QChar::isDigit also accepts digits of other scripts.
    const bool digits = std::all_of(hex.begin(), hex.end(), [](QChar ch) {
        return (ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) ||
               (ch >= QLatin1Char('a') && ch <= QLatin1Char('f'));
    });
    return digits && hex.size() == 64 ? std::optional<QString>(hex) : std::nullopt;
}

// Steps are numbered from 1 in list order: three steps get 1, 2 and 3. number is the commissioning
// they belong to. The first failed insert returns false, which fails the caller's transaction and
// with it the steps already written.
bool InsertSteps(SqlSession& s, const QString& serial, int number,
                 const std::vector<CommissioningStep>& steps) {
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const CommissioningStep& step = steps[i];
        if (!s.Run(QStringLiteral("INSERT INTO fleet_commissioning_steps (serial, number, step, "
                                  "kind, channel, result, reason, started, finished) VALUES (?, "
                                  "?, ?, ?, ?, ?, ?, ?, ?)"),
                   {serial, number, static_cast<int>(i + 1), StepKindName(step.kind), step.channel,
                    StepResultName(step.result), Text(step.reason), StoredTime(step.started),
                    StoredTime(step.finished)}))
            return false;
    }
    return true;
}

} // namespace

// The digest, the texts and the serial are checked before the transaction opens, so bad input
// changes nothing in the inventory.
Result<int> Inventory::RecordCommissioning(const Commissioning& c, const QString& pdfSha256) {
    using R = Result<int>;
    const std::optional<QString> sha = Sha256Text(pdfSha256);
    if (!sha)
        return R::Failed(QStringLiteral("the report's SHA-256 is not 64 hexadecimal digits"));
    for (const QString* text : {&c.site, &c.gate, &c.installer})
        if (HasNul(*text))
            return R::Failed(QStringLiteral("a commissioning's text holds a NUL character"));
    // A copy, because c is const and StoreIfChanged needs a serial in the configuration. A missing
    // one is filled in from c below; a different one is refused, since the version would be filed
    // under the wrong reader.
    ReaderConfig config = c.config;
    if (config.identity.serial && *config.identity.serial != c.serial)
        return R::Failed(QStringLiteral("the commissioning of %1 holds the configuration of %2")
                             .arg(SerialHex(c.serial), SerialHex(*config.identity.serial)));
    config.identity.serial = c.serial;
    // Made once, outside the lambda, so a transaction that runs again stores the same text.
    const QString document = QString::fromUtf8(CommissioningToJsonText(c));
    int number = 0;
    const Outcome o = s_->Transaction([&] {
        const QString now = Now();
        const QString serial = Packed(c.serial);
        RecordedVersion version;
        // The reader is seen twice: here with the commissioning's own model and firmware, then
        // within StoreIfChanged with those of the configuration's identity, which win where they
        // are not empty.
        if (!Seen(*s_, {c.serial, c.model, c.firmware, QString()}, now) ||
            !StoreIfChanged(*s_, config, QStringLiteral("commissioning"), login_, host_, now,
                            &version) ||
            !s_->Run(
                QStringLiteral("SELECT MAX(number) FROM fleet_commissionings WHERE serial = ?"),
                {serial}))
            return false;
        // Two records at once take the same number: the second clashes on
        // the key and runs again.
        number = s_->Scalar(0).toInt() + 1;
        // version.version is the version just added, or the existing latest one when the values
        // had not changed. The steps repeat the same serial and number, by which Commissionings()
        // counts them.
        return s_->Run(QStringLiteral("INSERT INTO fleet_commissionings (serial, number, "
                                      "finished_at, recorded_at, login, host, version, language, "
                                      "site, gate, installer, pdf_sha256, document) VALUES (?, ?, "
                                      "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {serial, number, StoredTime(c.at), now, Text(login_), Text(host_),
                        version.version, static_cast<qint64>(c.language), Text(c.site),
                        Text(c.gate), Text(c.installer), Text(*sha), document}) &&
               InsertSteps(*s_, serial, number, c.steps);
    });
    return o.Ok() ? R::Of(number) : R::Failed(o.error);
}

// ------------------------------------------------------------------ queries

namespace {

QString Unusable() {
    return QStringLiteral("the fleet inventory was used from a thread that did not open it");
}

} // namespace

Result<Serial> Inventory::Lookup(const QString& text) {
    using R = Result<Serial>;
    if (!s_->OnOwnThread())
        return R::Failed(Unusable());
    // Text that parses as a hex serial is looked up by key alone and not tried as a read-out text.
    // Other text is trimmed and upper-cased before it is compared with serial_text.
    const std::optional<Serial> hex = ParseSerialHex(text);
    const bool ok =
        hex ? s_->Run(QStringLiteral("SELECT serial FROM fleet_readers WHERE serial = ?"),
                      {Packed(*hex)})
            : s_->Run(QStringLiteral("SELECT serial FROM fleet_readers WHERE serial_text = ? "
                                     "ORDER BY serial"),
                      {text.trimmed().toUpper()});
    if (!ok)
        return R::Failed(s_->Error());
    QStringList found;
    // All matches are collected, because several serials can share one read-out text and the error
    // below lists them.
    while (s_->Last().next())
        found << SerialHex(Unpacked(s_->Last().value(0)));
    s_->FinishAll();
    if (found.size() == 1)
        return R::Of(*ParseSerialHex(found.front()));
    if (found.isEmpty())
        return R::Failed(QStringLiteral("no reader %1 in the fleet inventory").arg(text.trimmed()));
    // All three texts go in through one arg() call. Chained calls would replace a "%2" that the
    // user typed into the first text.
    return R::Failed(
        QStringLiteral("%1 names %2 readers (%3): give the serial's 7 bytes in hex")
            .arg(text.trimmed(), QString::number(found.size()), found.join(QStringLiteral(", "))));
}

// No site lists all readers. An empty but set site is a real filter: it finds the readers whose
// site label is empty.
Result<std::vector<ReaderRow>> Inventory::List(const std::optional<QString>& site) {
    using R = Result<std::vector<ReaderRow>>;
    if (!s_->OnOwnThread())
        return R::Failed(Unusable());
    const QString sql = QStringLiteral("SELECT ") + kReaderColumns +
                        QStringLiteral(" FROM fleet_readers r") +
                        (site ? QStringLiteral(" WHERE r.site = ?") : QString()) +
                        QStringLiteral(" ORDER BY r.site, r.gate, r.serial");
    if (!s_->Run(sql, site ? QVariantList{Text(*site)} : QVariantList{}))
        return R::Failed(s_->Error());
    std::vector<ReaderRow> rows;
    while (s_->Last().next())
        rows.push_back(ReadReader(s_->Last()));
    s_->FinishAll();
    return R::Of(std::move(rows));
}

namespace {

// Finishes its statement before returning, so the caller can go straight on to the next one. A
// serial without a row is turned into an error through Refuse, and callers report both kinds of
// failure from Error().
bool ReadRow(SqlSession& s, const Serial& serial, ReaderRow* row) {
    if (!s.Run(QStringLiteral("SELECT ") + kReaderColumns +
                   QStringLiteral(" FROM fleet_readers r WHERE r.serial = ?"),
               {Packed(serial)}))
        return false;
    const bool found = s.Last().next();
    if (found)
        *row = ReadReader(s.Last());
    s.FinishAll();
    return found || s.Refuse(NoReader(serial));
}

// Expects version, recorded_at, login, host and cause as columns 0 to 4. Version() selects the
// configuration after them, as column 5.
VersionRow ReadVersion(const QSqlQuery& q) {
    return {q.value(0).toInt(), Time(q.value(1)), q.value(2).toString(), q.value(3).toString(),
            q.value(4).toString()};
}

} // namespace

// Reads the reader's row first, so an unknown serial gives an error and not an empty history. A
// known reader with no versions or events gives empty lists.
Result<ReaderHistory> Inventory::Show(const Serial& serial) {
    using R = Result<ReaderHistory>;
    if (!s_->OnOwnThread())
        return R::Failed(Unusable());
    ReaderHistory h;
    if (!ReadRow(*s_, serial, &h.reader))
        return R::Failed(s_->Error());
    if (!s_->Run(QStringLiteral("SELECT version, recorded_at, login, host, cause FROM "
                                "fleet_versions WHERE serial = ? ORDER BY version DESC"),
                 {Packed(serial)}))
        return R::Failed(s_->Error());
    while (s_->Last().next())
        h.versions.push_back(ReadVersion(s_->Last()));
    if (!s_->Run(QStringLiteral("SELECT id, recorded_at, login, host, connection, kind, "
                                "succeeded, status, detail, verification, version FROM "
                                "fleet_events WHERE serial = ? ORDER BY id DESC"),
                 {Packed(serial)}))
        return R::Failed(s_->Error());
    while (s_->Last().next()) {
        const QSqlQuery& q = s_->Last();
        EventRow e;
        e.id = q.value(0).toInt();
        e.recordedAt = Time(q.value(1));
        e.login = q.value(2).toString();
        e.host = q.value(3).toString();
        e.connection = q.value(4).toString();
        e.kind = q.value(5).toString();
        e.succeeded = q.value(6).toInt() != 0;
        // Status stays unset when NULL, so a stored status of 0 remains distinct from none.
        if (!q.value(7).isNull())
            e.status = q.value(7).toInt();
        e.detail = q.value(8).toString();
        e.verification = q.value(9).toString();
        // A NULL version reads as 0, meaning no configuration was stored when the event was
        // recorded.
        e.version = q.value(10).toInt();
        h.events.push_back(e);
    }
    s_->FinishAll();
    return R::Of(std::move(h));
}

Result<StoredVersion> Inventory::Version(const Serial& serial, int version) {
    using R = Result<StoredVersion>;
    if (!s_->OnOwnThread())
        return R::Failed(Unusable());
    ReaderRow row;
    if (!ReadRow(*s_, serial, &row))
        return R::Failed(s_->Error());
    // With latest_version 5, version 0 asks for 5 and version 3 for 3. If nothing is stored, the
    // next check returns before wanted is used.
    const int wanted = version == 0 ? row.latestVersion : version;
    if (row.latestVersion == 0)
        return R::Failed(QStringLiteral("no configuration of %1 is stored").arg(SerialHex(serial)));
    if (!s_->Run(QStringLiteral("SELECT version, recorded_at, login, host, cause, config FROM "
                                "fleet_versions WHERE serial = ? AND version = ?"),
                 {Packed(serial), wanted}))
        return R::Failed(s_->Error());
    if (!s_->Last().next()) {
        s_->FinishAll();
        return R::Failed(QStringLiteral("%1 has no version %2 (versions 1 to %3 are stored)")
                             .arg(SerialHex(serial), QString::number(wanted),
                                  QString::number(row.latestVersion)));
    }
    StoredVersion v;
    v.serial = serial;
    // The info and the text are copied out of the current row before FinishAll ends the statement.
    v.info = ReadVersion(s_->Last());
    v.text = s_->Last().value(5).toString().toUtf8();
    s_->FinishAll();
    // The stored text is parsed again on each load. A text with problems fails the call, with the
    // version and the parser's findings in the message.
    const ParsedFile parsed = ParseConfigText(v.text);
    if (!parsed.Ok())
        return R::Failed(
            QStringLiteral("version %1 of %2 does not read as a configuration: %3")
                .arg(QString::number(wanted), SerialHex(serial), parsed.ProblemsText()));
    v.config = parsed.config;
    return R::Of(std::move(v));
}

namespace {

// Takes both results by value so the loaded versions can be moved into the answer. If both failed,
// the error of the first is reported.
Result<VersionDiff> Between(Result<StoredVersion> before, Result<StoredVersion> after) {
    if (!before.Ok())
        return Result<VersionDiff>::Failed(before.error);
    if (!after.Ok())
        return Result<VersionDiff>::Failed(after.error);
    VersionDiff d;
    // Has to come before the two moves below, which empty the configurations being compared.
    d.differences = Differences(before.value.config, after.value.config);
    d.before = std::move(before.value);
    d.after = std::move(after.value);
    return Result<VersionDiff>::Of(std::move(d));
}

} // namespace

Result<VersionDiff> Inventory::DiffVersions(const Serial& serial, std::optional<int> before,
                                            std::optional<int> after) {
    if (!before) {
        const Result<StoredVersion> latest = Version(serial);
        if (!latest.Ok())
            return Result<VersionDiff>::Failed(latest.error);
        if (latest.value.info.version < 2)
            return Result<VersionDiff>::Failed(
                QStringLiteral("only one configuration of %1 is stored").arg(SerialHex(serial)));
        // Versions are numbered from 1 without gaps, so the one before the latest exists once
        // there are two. With 5 as the latest, this picks 4, and an absent after becomes 0 below,
        // which Version() reads as 5.
        before = latest.value.info.version - 1;
    }
    return Between(Version(serial, *before), Version(serial, after.value_or(0)));
}

Result<VersionDiff> Inventory::DiffReaders(const Serial& first, const Serial& second) {
    return Between(Version(first), Version(second));
}

Result<std::vector<ReaderRow>> Inventory::Find(const QStringList& conditions) {
    using R = Result<std::vector<ReaderRow>>;
    if (!s_->OnOwnThread())
        return R::Failed(Unusable());
    // All conditions are parsed before the query runs, so one that does not parse fails the whole
    // search.
    std::vector<Condition> wanted;
    for (const QString& text : conditions) {
        const Result<Condition> c = ParseCondition(text);
        if (!c.Ok())
            return R::Failed(c.error);
        wanted.push_back(c.value);
    }
    // The join matches on latest_version, so a reader still at 0, with no stored configuration, is
    // not in the result.
    if (!s_->Run(QStringLiteral("SELECT ") + kReaderColumns +
                 QStringLiteral(", v.config FROM fleet_readers r JOIN fleet_versions v ON "
                                "v.serial = r.serial AND v.version = r.latest_version ORDER BY "
                                "r.site, r.gate, r.serial")))
        return R::Failed(s_->Error());
    std::vector<ReaderRow> rows;
    while (s_->Last().next()) {
        // Column 13 is v.config, right after the thirteen columns of kReaderColumns.
        const ParsedFile parsed = ParseConfigText(s_->Last().value(13).toString().toUtf8());
        // All conditions must hold. With none given, all_of is true and each reader with a stored
        // configuration is returned.
        const bool matches = std::all_of(wanted.begin(), wanted.end(), [&](const Condition& c) {
            return parsed.config.Get(c.field) == c.value;
        });
        if (matches)
            rows.push_back(ReadReader(s_->Last()));
    }
    s_->FinishAll();
    return R::Of(std::move(rows));
}

Result<std::vector<CommissioningRow>> Inventory::Commissionings(const Serial& serial) {
    using R = Result<std::vector<CommissioningRow>>;
    if (!s_->OnOwnThread())
        return R::Failed(Unusable());
    ReaderRow reader;
    if (!ReadRow(*s_, serial, &reader))
        return R::Failed(s_->Error());
    // A subquery that counts one commissioning's steps with one result. The %1 is filled with
    // names from StepResultName, not with outside text. It refers to the alias c of the outer
    // statement, so it works only inside that one.
    const QString count =
        QStringLiteral("(SELECT COUNT(*) FROM fleet_commissioning_steps s WHERE s.serial = "
                       "c.serial AND s.number = c.number AND s.result = '%1')");
    if (!s_->Run(QStringLiteral("SELECT c.number, c.finished_at, c.recorded_at, c.login, c.host, "
                                "c.version, c.language, c.site, c.gate, c.installer, "
                                "c.pdf_sha256, ") +
                     count.arg(StepResultName(StepResult::Passed)) + QStringLiteral(", ") +
                     count.arg(StepResultName(StepResult::Failed)) + QStringLiteral(", ") +
                     count.arg(StepResultName(StepResult::Skipped)) +
                     QStringLiteral(" FROM fleet_commissionings c WHERE c.serial = ? ORDER BY "
                                    "c.number DESC"),
                 {Packed(serial)}))
        return R::Failed(s_->Error());
    std::vector<CommissioningRow> rows;
    while (s_->Last().next()) {
        const QSqlQuery& q = s_->Last();
        CommissioningRow r;
        r.number = q.value(0).toInt();
        // Empty text is what StoredTime() writes for an invalid time, so it is given back as one
        // without trying to parse it.
        r.at = q.value(1).toString().isEmpty() ? QDateTime() : Time(q.value(1));
        r.recordedAt = Time(q.value(2));
        r.login = q.value(3).toString();
        r.host = q.value(4).toString();
        r.version = q.value(5).toInt();
        // Goes through a 64-bit integer because an unsigned 32-bit value above 2147483647 does not
        // fit an int.
        r.language = static_cast<std::uint32_t>(q.value(6).toLongLong());
        r.site = q.value(7).toString();
        r.gate = q.value(8).toString();
        r.installer = q.value(9).toString();
        r.pdfSha256 = q.value(10).toString();
        // The three counts follow the eleven plain columns in the order they were appended to the
        // statement: passed, failed, skipped.
        r.passed = q.value(11).toInt();
        r.failed = q.value(12).toInt();
        r.skipped = q.value(13).toInt();
        rows.push_back(r);
    }
    s_->FinishAll();
    return R::Of(std::move(rows));
}

Result<Commissioning> Inventory::LoadCommissioning(const Serial& serial, int number) {
    using R = Result<Commissioning>;
    if (!s_->OnOwnThread())
        return R::Failed(Unusable());
    ReaderRow reader;
    if (!ReadRow(*s_, serial, &reader))
        return R::Failed(s_->Error());
    if (!s_->Run(QStringLiteral("SELECT MAX(number) FROM fleet_commissionings WHERE serial = ?"),
                 {Packed(serial)}))
        return R::Failed(s_->Error());
    // MAX over no rows is NULL and reads as 0. Numbers start at 1, so 0 means the reader has no
    // commissioning.
    const int latest = s_->Scalar(0).toInt();
    if (latest == 0)
        return R::Failed(QStringLiteral("no commissioning of %1 is stored").arg(SerialHex(serial)));
    const int wanted = number == 0 ? latest : number;
    if (!s_->Run(QStringLiteral("SELECT document FROM fleet_commissionings WHERE serial = ? AND "
                                "number = ?"),
                 {Packed(serial), wanted}))
        return R::Failed(s_->Error());
    const bool found = s_->Last().next();
    // The text is copied out before FinishAll ends the statement, and found is kept separately so
    // that a missing row is told apart from an empty document.
    const QByteArray document = found ? s_->Last().value(0).toString().toUtf8() : QByteArray();
    s_->FinishAll();
    if (!found)
        return R::Failed(
            QStringLiteral("%1 has no commissioning %2 (1 to %3 are stored)")
                .arg(SerialHex(serial), QString::number(wanted), QString::number(latest)));
    // Rebuilds the commissioning from its stored JSON text, not from the step rows, which serve
    // the counts in Commissionings().
    Result<Commissioning> c = CommissioningFromJsonText(document);
    if (!c.Ok())
        return R::Failed(QStringLiteral("commissioning %1 of %2 does not read: %3")
                             .arg(QString::number(wanted), SerialHex(serial), c.error));
    return c;
}

} // namespace fleet
