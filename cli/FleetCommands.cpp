// klx45r fleet ...: the fleet inventory's readers, their history, labels,
// diffs, stored configurations and a search over them. Everything from the
// database is outside text: escaped before it reaches a terminal.
#include "AppPaths.h"
#include "CommandLine.h"
#include "CommandSupport.h"
#include "PrivateModule.h"
#include "ReaderConfigFile.h"
#include "Recording.h"
#include "ReportModule.h"

#include <QJsonArray>
#include <QSaveFile>

#include <CLI/CLI.hpp>

#include <memory>

namespace cli {
namespace {

using namespace reader;

// The table form of a moment: the PC's local time, or "-" when the value is invalid. WhenJson
// gives the same moment in UTC, so text and JSON for one event can show different hours.
QString When(const QDateTime& moment) {
    return moment.isValid() ? moment.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                            : QStringLiteral("-");
}

// JSON carries UTC in ISO form, so a script's result does not depend on the time zone of the PC it
// runs on. An invalid moment becomes null rather than an empty string.
QJsonValue WhenJson(const QDateTime& moment) {
    return moment.isValid() ? QJsonValue(moment.toUTC().toString(Qt::ISODate)) : QJsonValue();
}

// Stored text for a table cell. The "-" keeps an empty value visible in its column; other text
// goes through Printable, which is how the tables here escape what the database holds.
QString Cell(const QString& text) {
    return text.isEmpty() ? QStringLiteral("-") : Printable(text);
}

// Three states, not two: a reader that was never compared is "unchecked" and must not read as
// "ok". The test has to come first, because `lastCheck` is dereferenced right after it.
QString DriftWord(const fleet::ReaderRow& r) {
    if (!r.lastCheck)
        return QStringLiteral("unchecked");
    return r.lastCheck->drift ? QStringLiteral("drift") : QStringLiteral("ok");
}

// One reader as list, find and show answer it; PrintHistory adds its arrays to this same object,
// so a key changed here changes in all three. Text goes in as stored, without Printable, because
// that escaping is for terminals. For a reader never checked, both `last_check` and `drift` are
// null, which a script can tell from false.
QJsonObject ReaderJson(const fleet::ReaderRow& r) {
    return {{QStringLiteral("serial"), fleet::SerialHex(r.serial)},
            {QStringLiteral("serial_text"), r.serialText},
            {QStringLiteral("model"), r.model},
            {QStringLiteral("firmware"), r.firmware},
            {QStringLiteral("site"), r.site},
            {QStringLiteral("gate"), r.gate},
            {QStringLiteral("note"), r.note},
            {QStringLiteral("first_seen"), WhenJson(r.firstSeen)},
            {QStringLiteral("last_seen"), WhenJson(r.lastSeen)},
            {QStringLiteral("last_connection"), r.lastConnection},
            {QStringLiteral("latest_version"), r.latestVersion},
            {QStringLiteral("last_check"), r.lastCheck ? WhenJson(r.lastCheck->at) : QJsonValue()},
            {QStringLiteral("drift"), r.lastCheck ? QJsonValue(r.lastCheck->drift) : QJsonValue()}};
}

// Shared by list and find. With no rows the JSON still has an empty `readers` array and the table
// still has its heading row, so finding nothing is a result and not an error.
void PrintReaders(const Io& io, const std::vector<fleet::ReaderRow>& rows) {
    if (io.json) {
        QJsonArray readers;
        for (const fleet::ReaderRow& r : rows)
            readers.append(ReaderJson(r));
        PrintJson(io, {{QStringLiteral("readers"), readers}});
        return;
    }
    Table table;
    table.Add({QStringLiteral("SERIAL"), QStringLiteral("SITE"), QStringLiteral("GATE"),
               QStringLiteral("FIRMWARE"), QStringLiteral("LAST SEEN"), QStringLiteral("CHECK")});
    for (const fleet::ReaderRow& r : rows)
        table.Add({fleet::SerialHex(r.serial), Cell(r.site), Cell(r.gate), Cell(r.firmware),
                   When(r.lastSeen), DriftWord(r)});
    table.Print(io.out);
}

// What every fleet command does first: open the inventory, name the reader.
class Fleet {
public:
    // Opening can fail, and a constructor cannot answer that, so the failure is kept in two
    // places: the run's status becomes kExitFile and `inventory_` stays null. Callers test the
    // object, or go through Reader, before they use it.
    Fleet(Invocation& run, const std::string& db) : run_(run) {
        inventory_ = OpenInventory(QString::fromStdString(db), QString(), run.io);
        if (!inventory_)
            run_.status = kExitFile;
    }
    // There is no null check here: a callback may use the arrow only after the bool test or after
    // Reader has answered a serial.
    fleet::Inventory* operator->() const { return inventory_.get(); }
    explicit operator bool() const { return inventory_ != nullptr; }

    // The reader `text` names; nothing after saying why, or when the
    // inventory did not open.
    std::optional<fleet::Serial> Reader(const std::string& text) {
        // This check lets a callback construct Fleet and ask for the reader at once, with a single
        // test on the serial. The status was already set by the constructor, so nothing more is
        // reported here.
        if (!inventory_)
            return std::nullopt;
        const fleet::Result<fleet::Serial> found = inventory_->Lookup(QString::fromStdString(text));
        if (found.Ok())
            return found.value;
        Failed(found);
        return std::nullopt;
    }
    // An inventory call that failed: said, and the run's status.
    void Failed(const fleet::Outcome& o) {
        // Takes the common Outcome, so that a failed Result of whatever value type can be handed
        // in. It returns void, which is why the callbacks can report and leave in one statement
        // with `return inventory.Failed(...)`.
        Message(run_.io, o.error);
        run_.status = kExitFile;
    }

private:
    // Held by reference: the status written through it is the one the program exits with. A Fleet
    // lives only for the length of one callback.
    Invocation& run_;
    std::unique_ptr<fleet::Inventory> inventory_;
};

// This registers the command; the work is done in the callback, which CLI11 runs while it parses
// the command line, after this function has returned. `run` is captured by reference and so must
// outlive the parsing.
void AddList(CLI::App* fleetCommand, Invocation& run) {
    CLI::App* command = fleetCommand->add_subcommand(
        "list", "The readers of the inventory with site, gate, firmware, last seen and drift");
    struct Args {
        std::string db, site;
    };
    // The options store into these strings by reference, and the callback reads them later, so
    // they cannot be locals of this function. The callback's copy of the shared pointer keeps them
    // alive as long as the command itself. The other commands below do the same.
    auto args = std::make_shared<Args>();
    AddDbOption(command, args->db);
    CLI::Option* site = command->add_option("--site", args->site, "Only this site's readers");
    AddJsonFlag(command, run);
    command->callback([&run, args, site] {
        Fleet inventory(run, args->db);
        if (!inventory)
            return;
        // The option's count decides, not its text: without --site the filter is nullopt and
        // covers all sites, while a --site given with an empty value passes an empty string on as
        // the filter.
        const auto rows = inventory->List(
            site->count() > 0 ? std::optional<QString>(QString::fromStdString(args->site))
                              : std::nullopt);
        if (!rows.Ok())
            return inventory.Failed(rows);
        PrintReaders(run.io, rows.value);
    });
}

// One entry of show's `commissionings` array. `pdf_sha256` is null when no hash is stored, where
// the table says "not saved". The cast turns `language` into an integer type that QJsonValue has a
// constructor for.
QJsonObject CommissioningJson(const fleet::CommissioningRow& c) {
    return {{QStringLiteral("number"), c.number},
            {QStringLiteral("at"), WhenJson(c.at)},
            {QStringLiteral("recorded_at"), WhenJson(c.recordedAt)},
            {QStringLiteral("login"), c.login},
            {QStringLiteral("host"), c.host},
            {QStringLiteral("version"), c.version},
            {QStringLiteral("language"), static_cast<qint64>(c.language)},
            {QStringLiteral("site"), c.site},
            {QStringLiteral("gate"), c.gate},
            {QStringLiteral("installer"), c.installer},
            {QStringLiteral("pdf_sha256"),
             c.pdfSha256.isEmpty() ? QJsonValue() : QJsonValue(c.pdfSha256)},
            {QStringLiteral("passed"), c.passed},
            {QStringLiteral("failed"), c.failed},
            {QStringLiteral("skipped"), c.skipped}};
}

// Used for the text form alone; PrintHistory builds the JSON form itself. The blank line before
// the title separates this section from the events above it, and the rows are indented under the
// title.
void PrintCommissionings(const Io& io, const std::vector<fleet::CommissioningRow>& rows) {
    io.out << "\nCOMMISSIONINGS\n";
    Table table;
    table.Add({QStringLiteral("NUMBER"), QStringLiteral("AT"), QStringLiteral("INSTALLER"),
               QStringLiteral("VERSION"), QStringLiteral("PASSED"), QStringLiteral("FAILED"),
               QStringLiteral("SKIPPED"), QStringLiteral("REPORT")});
    for (const fleet::CommissioningRow& c : rows)
        table.Add({QString::number(c.number), When(c.at), Cell(c.installer),
                   QString::number(c.version), QString::number(c.passed), QString::number(c.failed),
                   QString::number(c.skipped),
                   c.pdfSha256.isEmpty() ? QStringLiteral("not saved")
                                         : QStringLiteral("sha256 ") + Printable(c.pdfSha256)});
    table.Print(io.out, QStringLiteral("  "));
}

// Both forms show the same history. The JSON form is built completely and printed as a single
// document; the text form prints four parts one after the other: identity, versions, events,
// commissionings.
void PrintHistory(const Io& io, const fleet::ReaderHistory& h,
                  const std::vector<fleet::CommissioningRow>& commissionings) {
    if (io.json) {
        QJsonArray versions;
        for (const fleet::VersionRow& v : h.versions)
            versions.append(QJsonObject{{QStringLiteral("version"), v.version},
                                        {QStringLiteral("recorded_at"), WhenJson(v.recordedAt)},
                                        {QStringLiteral("login"), v.login},
                                        {QStringLiteral("host"), v.host},
                                        {QStringLiteral("cause"), v.cause}});
        // Two fields can be null here. `status` is null when the event carries none, and `version`
        // is null unless it is above zero, so an event tied to no stored version does not appear
        // to point at a version 0.
        QJsonArray events;
        for (const fleet::EventRow& e : h.events)
            events.append(QJsonObject{
                {QStringLiteral("recorded_at"), WhenJson(e.recordedAt)},
                {QStringLiteral("login"), e.login},
                {QStringLiteral("host"), e.host},
                {QStringLiteral("connection"), e.connection},
                {QStringLiteral("kind"), e.kind},
                {QStringLiteral("succeeded"), e.succeeded},
                {QStringLiteral("status"), e.status ? QJsonValue(*e.status) : QJsonValue()},
                {QStringLiteral("detail"), e.detail},
                {QStringLiteral("verification"), e.verification},
                {QStringLiteral("version"), e.version > 0 ? QJsonValue(e.version) : QJsonValue()}});
        // Starts from the reader's own object, so the identity fields sit at the top level beside
        // the three arrays, with the same keys a script already knows from list.
        QJsonObject doc = ReaderJson(h.reader);
        doc.insert(QStringLiteral("versions"), versions);
        doc.insert(QStringLiteral("events"), events);
        QJsonArray done;
        for (const fleet::CommissioningRow& c : commissionings)
            done.append(CommissioningJson(c));
        doc.insert(QStringLiteral("commissionings"), done);
        PrintJson(io, doc);
        return;
    }
    const fleet::ReaderRow& r = h.reader;
    Table identity;
    identity.Add({QStringLiteral("serial"), fleet::SerialHex(r.serial)});
    identity.Add({QStringLiteral("serial_text"), Cell(r.serialText)});
    identity.Add({QStringLiteral("model"), Cell(r.model)});
    identity.Add({QStringLiteral("firmware"), Cell(r.firmware)});
    identity.Add({QStringLiteral("site"), Cell(r.site)});
    identity.Add({QStringLiteral("gate"), Cell(r.gate)});
    identity.Add({QStringLiteral("note"), Cell(r.note)});
    identity.Add({QStringLiteral("first_seen"), When(r.firstSeen)});
    identity.Add({QStringLiteral("last_seen"), When(r.lastSeen)});
    identity.Add({QStringLiteral("last_connection"), Cell(r.lastConnection)});
    identity.Add({QStringLiteral("check"), DriftWord(r)});
    identity.Print(io.out);
    io.out << "\nVERSIONS\n";
    Table versions;
    versions.Add({QStringLiteral("VERSION"), QStringLiteral("RECORDED"), QStringLiteral("BY"),
                  QStringLiteral("CAUSE")});
    // Login and host are escaped one by one and joined with "@", so a version with neither
    // recorded shows "-@-" instead of a lone "@".
    for (const fleet::VersionRow& v : h.versions)
        versions.Add({QString::number(v.version), When(v.recordedAt),
                      Cell(v.login) + QLatin1Char('@') + Cell(v.host), Cell(v.cause)});
    versions.Print(io.out, QStringLiteral("  "));
    io.out << "\nEVENTS\n";
    Table events;
    events.Add({QStringLiteral("RECORDED"), QStringLiteral("BY"), QStringLiteral("EVENT"),
                QStringLiteral("RESULT"), QStringLiteral("DETAIL")});
    for (const fleet::EventRow& e : h.events) {
        // The result cell grows in up to three parts. A failed event with a status and a
        // verification reads "failed (word), verification"; a plain success stays "ok".
        QString result = e.succeeded ? QStringLiteral("ok") : QStringLiteral("failed");
        if (e.status)
            result +=
                QStringLiteral(" (%1)").arg(StatusWord(static_cast<std::uint16_t>(*e.status)));
        // `result` goes into the table without Cell, so the stored part of it has to be escaped
        // here.
        if (!e.verification.isEmpty())
            result += QStringLiteral(", ") + Printable(e.verification);
        // A detail of several lines must fit one table row: "a" and "b" on two lines become "a;
        // b". This is done on a copy and before Cell, so the line breaks are already separators
        // when Printable sees the text. The JSON form keeps the detail as stored.
        QString detail = e.detail;
        detail.replace(QLatin1Char('\n'), QStringLiteral("; "));
        events.Add({When(e.recordedAt), Cell(e.login) + QLatin1Char('@') + Cell(e.host),
                    Cell(e.kind), result, Cell(detail)});
    }
    events.Print(io.out, QStringLiteral("  "));
    PrintCommissionings(io, commissionings);
}

void AddShow(CLI::App* fleetCommand, Invocation& run) {
    CLI::App* command = fleetCommand->add_subcommand(
        "show", "One reader's identity, labels, configuration versions and events");
    struct Args {
        std::string db, serial;
    };
    auto args = std::make_shared<Args>();
    command->add_option("SERIAL", args->serial, "The reader's serial number")->required();
    AddDbOption(command, args->db);
    AddJsonFlag(command, run);
    command->callback([&run, args] {
        Fleet inventory(run, args->db);
        // No separate test of `inventory` is needed: Reader answers nothing when the inventory did
        // not open.
        const std::optional<fleet::Serial> serial = inventory.Reader(args->serial);
        if (!serial)
            return;
        const fleet::Result<fleet::ReaderHistory> history = inventory->Show(*serial);
        if (!history.Ok())
            return inventory.Failed(history);
        // Both queries are finished before anything is printed, so a failure in the second one
        // leaves no half history on the output.
        const auto commissionings = inventory->Commissionings(*serial);
        if (!commissionings.Ok())
            return inventory.Failed(commissionings);
        PrintHistory(run.io, history.value, commissionings.value);
    });
}

void AddLabel(CLI::App* fleetCommand, Invocation& run) {
    CLI::App* command = fleetCommand->add_subcommand("label", "Set a reader's site, gate or note");
    struct Args {
        std::string db, serial, site, gate, note;
    };
    auto args = std::make_shared<Args>();
    command->add_option("SERIAL", args->serial, "The reader's serial number")->required();
    AddDbOption(command, args->db);
    CLI::Option* site = command->add_option("--site", args->site, "The site the reader is at");
    CLI::Option* gate = command->add_option("--gate", args->gate, "The gate it guards");
    CLI::Option* note = command->add_option("--note", args->note, "A note")->type_name("TEXT");
    AddJsonFlag(command, run);
    command->callback([&run, args, site, gate, note] {
        // Tells an option that was not given (nullopt) from one given with an empty value (an
        // empty string), so SetLabels can treat the two differently. The string alone could not
        // show this, since it is empty in both cases.
        const auto given = [](const CLI::Option* o, const std::string& v) {
            return o->count() > 0 ? std::optional<QString>(QString::fromStdString(v))
                                  : std::nullopt;
        };
        const fleet::Labels labels{given(site, args->site), given(gate, args->gate),
                                   given(note, args->note)};
        // Asks whether an option was given, not whether it has text, so `--note ""` passes. It
        // stands before the inventory is opened: a line that asks for nothing is a usage error
        // even when the database cannot be opened.
        if (!labels.site && !labels.gate && !labels.note)
            return run.Usage(QStringLiteral("fleet label: give --site, --gate or --note"));
        Fleet inventory(run, args->db);
        const std::optional<fleet::Serial> serial = inventory.Reader(args->serial);
        if (!serial)
            return;
        const fleet::Outcome set = inventory->SetLabels(*serial, labels);
        if (!set.Ok())
            return inventory.Failed(set);
        if (run.io.json)
            PrintJson(run.io, {{QStringLiteral("serial"), fleet::SerialHex(*serial)},
                               {QStringLiteral("labelled"), true}});
        else
            run.io.out << QStringLiteral("Labelled %1\n").arg(fleet::SerialHex(*serial));
    });
}

// The whole text has to be a decimal number above zero that fits an int: "12" gives 12, while "0",
// "-3", "12a" and "99999999999" give nothing. Fleet diff relies on this to tell versions from
// serials, so loosening it would change which arguments count as serials.
std::optional<int> VersionNumber(const std::string& text) {
    bool ok = false;
    const int n = QString::fromStdString(text).toInt(&ok);
    return ok && n > 0 ? std::optional<int>(n) : std::nullopt;
}

// `before` and `after` are the names of the two sides. They become values in the JSON and column
// headings in the table, where they are used as they come, without Printable.
void PrintDiff(const Io& io, const fleet::VersionDiff& d, const QString& before,
               const QString& after) {
    if (io.json) {
        // The values keep their JSON form here, through ValueJson; the table below shows them as
        // escaped text, through ValueText.
        QJsonArray differences;
        for (const Difference& x : d.differences)
            differences.append(QJsonObject{{QStringLiteral("key"), KeyOf(x.field)},
                                           {QStringLiteral("before"), ValueJson(x.field, x.before)},
                                           {QStringLiteral("after"), ValueJson(x.field, x.after)}});
        PrintJson(io, {{QStringLiteral("before"), before},
                       {QStringLiteral("after"), after},
                       {QStringLiteral("different"), !differences.isEmpty()},
                       {QStringLiteral("differences"), differences}});
        return;
    }
    // Text output says so in words, where the JSON answers `different` false with an empty array.
    // The exit status is left to the caller.
    if (d.differences.empty()) {
        io.out << QStringLiteral("No differences\n");
        return;
    }
    Table table;
    table.Add({QStringLiteral("KEY"), before, after});
    for (const Difference& x : d.differences)
        table.Add({KeyOf(x.field), Printable(ValueText(x.field, x.before)),
                   Printable(ValueText(x.field, x.after))});
    table.Print(io.out);
}

// What a fleet command that writes one stored thing checks before it opens
// the inventory.
struct NumberedOutput {
    const char* command; // "export"
    const char* writes;  // "file"
    const char* option;  // "--version"
    const char* noun;    // "version"
};

// The number asked for (0: the latest), when the line asks for something
// that can be written where it says; nothing after saying why not.
std::optional<int> CheckNumberedOutput(Invocation& run, const QString& file,
                                       const std::string& number, const NumberedOutput& names) {
    // Standard output can hold either the written bytes or the JSON answer. Mixed, neither could
    // be read back, so the pair is refused as a usage error.
    if (file == QLatin1String("-") && run.io.json) {
        run.Usage(QStringLiteral("fleet %1 -o - writes the %2 to standard output; --json cannot "
                                 "share it")
                      .arg(QLatin1String(names.command), QLatin1String(names.writes)));
        return std::nullopt;
    }
    // "0" is the default the commands put in their arguments and stands for the latest. It needs
    // its own case because VersionNumber refuses zero. The comparison is on the exact text, so
    // "00" falls through to VersionNumber and is refused.
    const std::optional<int> n = number == "0" ? std::optional<int>(0) : VersionNumber(number);
    if (!n) {
        run.Usage(QStringLiteral("%1: not a %2 number: %3")
                      .arg(QLatin1String(names.option), QLatin1String(names.noun),
                           QString::fromStdString(number)));
        return std::nullopt;
    }
    // Comes after the two usage checks, so a bad command line is reported as such before the
    // destination matters. The callers run all of this before they open the inventory, so an
    // unusable destination is known before a configuration is loaded or a report drawn.
    if (!CheckDestination(file, run.io)) {
        run.status = kExitFile;
        return std::nullopt;
    }
    return n;
}

// Names one side of a diff, such as the serial followed by "v3". The number comes from the version
// that was loaded, so the heading shows the real one even when the command line gave none.
QString VersionName(const fleet::StoredVersion& v) {
    return QStringLiteral("%1 v%2").arg(fleet::SerialHex(v.serial)).arg(v.info.version);
}

void AddFleetDiff(CLI::App* fleetCommand, Invocation& run) {
    CLI::App* command = fleetCommand->add_subcommand(
        "diff", "Two versions of one reader, or the latest of two readers, value by value");
    struct Args {
        std::string db, serial;
        std::vector<std::string> others;
    };
    auto args = std::make_shared<Args>();
    command->add_option("SERIAL", args->serial, "The reader's serial number")->required();
    command
        ->add_option("V1 V2|OTHER_SERIAL", args->others,
                     "Versions of the reader (the one before the latest and the latest when none "
                     "given), or another reader's serial")
        ->expected(0, 2);
    AddDbOption(command, args->db);
    AddJsonFlag(command, run);
    command->callback([&run, args] {
        // The words after the serial are sorted by form alone. None, "3" or "3 5" are versions;
        // one word that is not a version number is another reader's serial; a mix such as "3 X"
        // leaves one version for two words and is refused below. A single word that reads as a
        // positive int is therefore a version and not a serial.
        std::vector<int> versions;
        for (const std::string& o : args->others)
            if (const std::optional<int> v = VersionNumber(o))
                versions.push_back(*v);
        // The size test also makes the later `others.front()` valid.
        const bool twoReaders = args->others.size() == 1 && versions.empty();
        if (!twoReaders && versions.size() != args->others.size())
            return run.Usage(
                QStringLiteral("fleet diff: give version numbers or one other serial"));
        Fleet inventory(run, args->db);
        const std::optional<fleet::Serial> serial = inventory.Reader(args->serial);
        if (!serial)
            return;
        fleet::Result<fleet::VersionDiff> diff;
        if (twoReaders) {
            const std::optional<fleet::Serial> other = inventory.Reader(args->others.front());
            if (!other)
                return;
            diff = inventory->DiffReaders(*serial, *other);
        } else {
            // Turns a version that was not given into nullopt and leaves the choice of a default
            // to DiffVersions. With "3" alone the call gets 3 and nullopt; with no versions it
            // gets nullopt twice.
            const auto at = [&](std::size_t i) {
                return i < versions.size() ? std::optional<int>(versions[i]) : std::nullopt;
            };
            diff = inventory->DiffVersions(*serial, at(0), at(1));
        }
        if (!diff.Ok())
            return inventory.Failed(diff);
        PrintDiff(run.io, diff.value, VersionName(diff.value.before),
                  VersionName(diff.value.after));
        // Reached only when the comparison itself worked, so status 1 means "different", while
        // failures have already left with another status. Scripts can test it without reading the
        // output.
        run.status = diff.value.differences.empty() ? kExitOk : kExitDifferent;
    });
}

void AddExport(CLI::App* fleetCommand, Invocation& run) {
    CLI::App* command = fleetCommand->add_subcommand(
        "export", "Write a stored configuration as a reader-configuration file");
    struct Args {
        std::string db, serial, file, version = "0";
    };
    auto args = std::make_shared<Args>();
    command->add_option("SERIAL", args->serial, "The reader's serial number")->required();
    command->add_option("--version", args->version, "The version; the latest when not given")
        ->type_name("N");
    command
        ->add_option("-o,--output", args->file,
                     "The configuration file to write; - standard output")
        ->required()
        ->type_name("FILE");
    AddDbOption(command, args->db);
    AddJsonFlag(command, run);
    command->callback([&run, args] {
        const QString file = QString::fromStdString(args->file);
        // The braces fill NumberedOutput in the order of its fields: command, what it writes,
        // option, noun. All four end up in the messages, so the order matters.
        const std::optional<int> version = CheckNumberedOutput(
            run, file, args->version, {"export", "file", "--version", "version"});
        if (!version)
            return;
        Fleet inventory(run, args->db);
        const std::optional<fleet::Serial> serial = inventory.Reader(args->serial);
        if (!serial)
            return;
        // Zero is passed on for the latest version; the number actually loaded comes back in
        // `info.version`.
        const fleet::Result<fleet::StoredVersion> stored = inventory->Version(*serial, *version);
        if (!stored.Ok())
            return inventory.Failed(stored);
        // Standard output gets the stored text byte for byte, with no added line break. The file
        // below is written from the parsed `config` by SaveConfigFile instead, so the two need not
        // match byte for byte.
        if (file == QLatin1String("-")) {
            run.io.out.write(stored.value.text.constData(),
                             static_cast<std::streamsize>(stored.value.text.size()));
            return;
        }
        QString error;
        if (!SaveConfigFile(file, stored.value.config, &error)) {
            Message(run.io, QStringLiteral("cannot write %1: %2").arg(file, error));
            run.status = kExitFile;
            return;
        }
        // Reports the loaded version's own number, because `*version` is still 0 when the latest
        // was asked for.
        if (run.io.json)
            PrintJson(run.io, {{QStringLiteral("serial"), fleet::SerialHex(*serial)},
                               {QStringLiteral("version"), stored.value.info.version},
                               {QStringLiteral("file"), file}});
        else
            run.io.out << QStringLiteral("Saved version %1 of %2 to %3\n")
                              .arg(stored.value.info.version)
                              .arg(fleet::SerialHex(*serial), file);
    });
}

void AddFind(CLI::App* fleetCommand, Invocation& run) {
    CLI::App* command = fleetCommand->add_subcommand(
        "find", "The readers whose latest configuration holds every KEY=VALUE");
    struct Args {
        std::string db;
        std::vector<std::string> conditions;
    };
    auto args = std::make_shared<Args>();
    command->add_option("KEY=VALUE", args->conditions, "channel1.tag_memory_s=5")->required();
    AddDbOption(command, args->db);
    AddJsonFlag(command, run);
    command->callback([&run, args] {
        Fleet inventory(run, args->db);
        if (!inventory)
            return;
        QStringList conditions;
        for (const std::string& c : args->conditions)
            conditions << QString::fromStdString(c);
        // The conditions go on as typed, so their meaning and their errors belong to Find. A
        // failure it reports ends as kExitFile through Failed, not as a usage error.
        const auto rows = inventory->Find(conditions);
        if (!rows.Ok())
            return inventory.Failed(rows);
        PrintReaders(run.io, rows.value);
    });
}

// What the report module handed back.
struct Drawn {
    // Set by TakePdf during the draw call. It is of use only while `message` is empty.
    QByteArray pdf;
    // Doubles as the failure mark: AddReport treats any text here as "not drawn", even if a PDF
    // was handed over too.
    QString message;
};

// Called back by the module, with the `Drawn` from DrawReport as `context`. The bytes are copied,
// so the result does not depend on the module's buffer after the call.
void TakePdf(void* context, const char* data, std::size_t size) {
    static_cast<Drawn*>(context)->pdf = QByteArray(data, static_cast<qsizetype>(size));
}

void TakeMessage(void* context, const char* data, std::size_t size) {
    static_cast<Drawn*>(context)->message = QString::fromUtf8(data, static_cast<qsizetype>(size));
}

// The report's PDF, drawn by the module that brings Qt Gui; the module's
// own sentence, or why it did not open, when not drawn.
Drawn DrawReport(const fleet::Commissioning& c) {
    Drawn drawn;
    // Local to this function, so the module object lasts through the draw call and is gone when
    // the result is returned. What leaves here must therefore be copies, as the two Take functions
    // make them.
    common::PrivateModule module{QString::fromLatin1(kReportModuleFile)};
    // Resolve is tried only after a successful Load; either failure leaves a null pointer, and one
    // check covers both. Taking the type from the declared function keeps the call below in step
    // with its signature.
    const auto draw =
        module.Load() ? module.Resolve<decltype(&klx45r_draw_commissioning_report)>(kReportEntry)
                      : nullptr;
    if (draw == nullptr) {
        drawn.message = module.Error();
        return drawn;
    }
    const QByteArray json = fleet::CommissioningToJsonText(c);
    const QByteArray language = platform::LanguageFile().toUtf8();
    // The JSON is passed with its size, the language file as a zero-ended string without one. The
    // own sentence is filled in only when the module failed without a message, so a non-zero
    // result never leaves `message` empty and the caller cannot take it for a drawn report.
    if (draw(json.constData(), static_cast<std::size_t>(json.size()), language.constData(), TakePdf,
             TakeMessage, &drawn) != 0 &&
        drawn.message.isEmpty())
        drawn.message = QStringLiteral("the report was not drawn");
    return drawn;
}

// The whole file or none: a file that was there stays as it was.
bool WriteWhole(const QString& path, const QByteArray& bytes, QString* error) {
    // QSaveFile writes to a temporary file and puts it in the target's place on commit. Leaving
    // without a commit drops the temporary file and the target is not touched.
    QSaveFile file(path);
    // The order counts: each step runs only if the one before it worked, and a short write counts
    // as a failure, so a cut-off PDF is never committed. `error` is written without a check and
    // must not be null.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

void AddReport(CLI::App* fleetCommand, Invocation& run) {
    CLI::App* command = fleetCommand->add_subcommand(
        "report", "Draw a recorded commissioning's report as PDF, in its own language");
    struct Args {
        std::string db, serial, file, number = "0";
    };
    auto args = std::make_shared<Args>();
    command->add_option("SERIAL", args->serial, "The reader's serial number")->required();
    command
        ->add_option("--commissioning", args->number,
                     "The commissioning's number; the latest when not given")
        ->type_name("N");
    command->add_option("-o,--output", args->file, "The PDF file to write; - standard output")
        ->required()
        ->type_name("FILE");
    AddDbOption(command, args->db);
    AddJsonFlag(command, run);
    command->callback([&run, args] {
        const QString file = QString::fromStdString(args->file);
        const std::optional<int> number = CheckNumberedOutput(
            run, file, args->number, {"report", "PDF", "--commissioning", "commissioning"});
        if (!number)
            return;
        Fleet inventory(run, args->db);
        const std::optional<fleet::Serial> serial = inventory.Reader(args->serial);
        if (!serial)
            return;
        const fleet::Result<fleet::Commissioning> c =
            inventory->LoadCommissioning(*serial, *number);
        if (!c.Ok())
            return inventory.Failed(c);
        // Needed for the messages at the end: when the latest was asked for, `*number` is 0 and
        // the real number has to come from the list.
        const auto rows = inventory->Commissionings(*serial);
        if (!rows.Ok())
            return inventory.Failed(rows);
        // Takes the front row as the latest, so it counts on that order from Commissionings and on
        // a list that is not empty once a commissioning has been loaded. With `--commissioning 3`
        // it is simply 3.
        const int shown = *number != 0 ? *number : rows.value.front().number;
        const Drawn drawn = DrawReport(c.value);
        // This test comes before both ways of writing, so a failed drawing neither creates nor
        // replaces a file and sends nothing to standard output.
        if (!drawn.message.isEmpty()) {
            Message(run.io, QStringLiteral("the report of %1 was not drawn: %2")
                                .arg(fleet::SerialHex(*serial), drawn.message));
            run.status = kExitFile;
            return;
        }
        // The PDF is binary, so it is written by size, and the callback returns before a
        // confirmation could follow it into the same stream.
        if (file == QLatin1String("-")) {
            run.io.out.write(drawn.pdf.constData(), static_cast<std::streamsize>(drawn.pdf.size()));
            return;
        }
        QString error;
        if (!WriteWhole(file, drawn.pdf, &error)) {
            Message(run.io, QStringLiteral("cannot write %1: %2").arg(file, error));
            run.status = kExitFile;
            return;
        }
        if (run.io.json)
            PrintJson(run.io, {{QStringLiteral("serial"), fleet::SerialHex(*serial)},
                               {QStringLiteral("commissioning"), shown},
                               {QStringLiteral("file"), file}});
        else
            run.io.out << QStringLiteral("Saved the report of commissioning %1 of %2 to %3\n")
                              .arg(QString::number(shown), fleet::SerialHex(*serial), file);
    });
}

} // namespace

void AddFleet(CLI::App& app, Invocation& run) {
    CLI::App* fleetCommand =
        app.add_subcommand("fleet", "The fleet inventory: readers, their history and labels");
    // Exactly one subcommand: a bare `fleet` is a parse error, not a run that does nothing.
    fleetCommand->require_subcommand(1, 1);
    // All the functions share one signature, which is what lets the braced list deduce a type; a
    // new command needs the same signature and a place in this list.
    for (const auto add : {AddList, AddShow, AddLabel, AddFleetDiff, AddExport, AddFind, AddReport})
        add(fleetCommand, run);
}

} // namespace cli
