/*
 * Writes one configuration file to a list of readers, one after another, and reports how each of
 * them ended. Apply loads the file and starts the target before it touches a reader; each address
 * then goes through DryRun, which reads and compares, or ApplyOne, which writes and reads back.
 * Both condense their work into an Outcome, which ToJson or PrintText turns into output. The
 * recorder is fed through callbacks that run before the result is judged, so a run that fails
 * reaches it too. A single exit status is carried through the loop and decides whether later
 * readers are still tried.
 */
#include "CommandLine.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "Interrupt.h"
#include "RUtils.h"
#include "ReaderConfigFile.h"

#include <QJsonArray>

#include <CLI/CLI.hpp>

#include <functional>
#include <memory>

namespace cli {
namespace {

using namespace reader;

// One reader's part of the run.
struct Outcome {
    QString result; // changed, unchanged, would_change, failed, interrupted, not_tried
    std::optional<ExitStatus> exit; // none: not tried
    QString error;
    QJsonArray values; // written, or with --dry-run to be written
    // The text form of the values: key and value after a write, but key, reader's value and file's
    // value with --dry-run.
    Table valueTable;
    QJsonArray mismatches;
    QJsonValue verification; // verified, mismatch; null when nothing was read back
};

// The values come from the file, not from the reader, so this is called just for groups whose
// write returned dsOK. JSON and table are filled in step and list the same fields.
void AddGroupValues(Outcome& o, Group g, const ReaderConfig& wanted) {
    for (const Field f : FieldsOf(g)) {
        o.values.append(QJsonObject{{QStringLiteral("key"), KeyOf(f)},
                                    {QStringLiteral("value"), ValueJson(f, wanted.Get(f))}});
        o.valueTable.Add({KeyOf(f), ValueText(f, wanted.Get(f))});
    }
}

// Derives the result word from the exit status, so that an interruption is counted apart from
// failures in the summary.
Outcome Failed(ExitStatus exit, const QString& error) {
    Outcome o;
    o.result = exit == kExitInterrupted ? QStringLiteral("interrupted") : QStringLiteral("failed");
    o.exit = exit;
    o.error = error;
    return o;
}

Outcome ReadFailed(const ReadResult& read) {
    return Failed(ReadFailureExit(read),
                  read.stopped ? QStringLiteral("interrupted") : ReadFailureText(read));
}

// Handed to the reading and applying calls as their progress callback. The progress itself is
// ignored; returning false is how an interrupt reaches a run in the middle of a reader.
bool KeepGoing(const Progress&) {
    return !Interrupted();
}

// Only the values that differ, each with the reader's value beside the file's.
Outcome DryRun(const Connection& c, const ApplyOptions& options, const ReaderConfig& wanted,
               const std::function<void(const ReadResult&)>& recordRead) {
    const ReadResult read = ReadConfiguration(c, KeepGoing);
    // Recorded before the check below; the callback itself decides whether the read is complete
    // enough to keep.
    recordRead(read);
    // A read with gaps is no failure by itself: it counts as one when it was stopped, or when
    // Unreadable reports something for this file and this choice of network settings.
    if (read.stopped || !Unreadable(read, wanted, options.network).empty())
        return ReadFailed(read);
    Outcome o;
    o.exit = kExitOk;
    o.result = GroupsToWrite(read.config, wanted, options.network).empty()
                   ? QStringLiteral("unchanged")
                   : QStringLiteral("would_change");
    for (const Difference& d : Compare(read.config, wanted)) {
        // Compare is not told about --network, so network differences are dropped here; without
        // this the list would show values that were not asked to be applied.
        if (!options.network && IsNetworkGroup(Info(d.field).group))
            continue;
        o.values.append(QJsonObject{{QStringLiteral("key"), KeyOf(d.field)},
                                    {QStringLiteral("reader"), ValueJson(d.field, d.before)},
                                    {QStringLiteral("value"), ValueJson(d.field, d.after)}});
        o.valueTable.Add(
            {KeyOf(d.field), ValueText(d.field, d.before), ValueText(d.field, d.after)});
    }
    return o;
}

// The apply's records: its read, what it wrote with the read-back, and the
// event, all under the serial that read got.
void RecordApply(Recorder& record, const Target& target, std::uint16_t address,
                 const ApplyResult& r, const ReaderConfig& wanted) {
    // The state before the writes, kept even when nothing had to be written. A partial read is not
    // stored.
    if (r.before.Complete())
        record.Configuration(target, address, r.before.config, QStringLiteral("apply"));
    // No write was attempted, so there is no event. The list also holds a failed attempt, which is
    // why each status is tested below.
    if (r.written.empty())
        return;
    if (r.after && r.after->Complete())
        record.Configuration(target, address, r.after->config, QStringLiteral("apply"));
    fleet::Event e;
    // A read that missed the serial but had what the writes needed.
    e.serial = r.before.config.identity.serial ? r.before.config.identity.serial
                                               : record.ReadSerial(target, address);
    e.kind = fleet::EventKind::Apply;
    // Accepted writes are not enough: if the read-back differs or is missing, the event counts as
    // not succeeded.
    e.succeeded = OutcomeOf(r) == ApplyOutcome::Verified;
    // A failed write is the last entry of the list, so its status stands for the run.
    if (r.WriteFailed())
        e.status = r.written.back().status;
    QStringList lines;
    // Lists what the reader accepted. If two groups were written and the third was refused, the
    // detail has the fields of the first two, one "key = value" a line.
    for (const WriteResult& w : r.written)
        if (w.status == dsOK)
            for (const Field f : FieldsOf(w.group))
                lines << KeyOf(f) + QStringLiteral(" = ") + ValueText(f, wanted.Get(f));
    e.detail = lines.join(QLatin1Char('\n'));
    // Without a read-back the field keeps its default. One with gaps gives "not verified" even if
    // the values it did get agree; a complete one with 2 differences gives "2 value(s) read back
    // different".
    if (r.after)
        e.verification =
            !r.after->Complete() ? QStringLiteral("not verified")
            : r.mismatches.empty()
                ? QStringLiteral("verified")
                : QStringLiteral("%1 value(s) read back different").arg(r.mismatches.size());
    record.Record(target, address, e);
}

Outcome ApplyOne(const Connection& c, const ApplyOptions& options, const ReaderConfig& wanted,
                 const std::function<void(const ApplyResult&)>& recordApply) {
    const ApplyResult r = ApplyConfiguration(c, wanted, options.network, KeepGoing);
    recordApply(r);
    Outcome o;
    o.exit = kExitOk;
    // Collected before the outcome is judged, so that a run that fails halfway still reports what
    // has already changed on the reader.
    for (const WriteResult& w : r.written)
        if (w.status == dsOK)
            AddGroupValues(o, w.group, wanted);
    // Copies three fields instead of assigning the whole Outcome, which would throw away the
    // values collected above.
    const auto fail = [&o](ExitStatus exit, const QString& error) {
        const Outcome failed = Failed(exit, error);
        o.result = failed.result;
        o.exit = failed.exit;
        o.error = failed.error;
    };
    switch (OutcomeOf(r)) {
    // Both are judged by the read that precedes the writes, so a new Outcome replaces the one
    // begun here.
    case ApplyOutcome::ReadStopped:
    case ApplyOutcome::Unreadable:
        return ReadFailed(r.before);
    case ApplyOutcome::Unchanged:
        o.result = QStringLiteral("unchanged");
        break;
    case ApplyOutcome::WriteFailed:
        fail(ExitForStatus(r.written.back().status),
             QStringLiteral("writing %1: %2")
                 .arg(GroupName(r.written.back().group), StatusText(r.written.back().status)));
        break;
    // Some groups may be written by now; their values stay in the Outcome next to the result
    // "interrupted".
    case ApplyOutcome::WriteStopped:
    case ApplyOutcome::VerifyStopped:
        fail(kExitInterrupted, QStringLiteral("interrupted"));
        break;
    // Dereferencing r.after relies on this outcome arising just when a read-back was tried.
    case ApplyOutcome::VerifyFailed:
        fail(ReadFailureExit(*r.after),
             QStringLiteral("reading back: ") + ReadFailureText(*r.after));
        break;
    case ApplyOutcome::Mismatch:
        fail(kExitMismatch,
             QStringLiteral("%1 value(s) read back different").arg(r.mismatches.size()));
        o.verification = QStringLiteral("mismatch");
        // In a Difference, before is what the reader returned and after is what the file wanted.
        for (const Difference& d : r.mismatches)
            o.mismatches.append(
                QJsonObject{{QStringLiteral("key"), KeyOf(d.field)},
                            {QStringLiteral("reader"), ValueJson(d.field, d.before)},
                            {QStringLiteral("file"), ValueJson(d.field, d.after)}});
        break;
    // The exit status stays kExitOk from the start of the function, as it does for Unchanged.
    case ApplyOutcome::Verified:
        o.result = QStringLiteral("changed");
        o.verification = QStringLiteral("verified");
        break;
    }
    return o;
}

QJsonObject ToJson(const Target& target, std::uint16_t address, const Outcome& o) {
    QJsonObject j = ReaderKey(target, address);
    j.insert(QStringLiteral("result"), o.result);
    // Tells whether the reader accepted any values, not whether the run succeeded: one group
    // written and the next refused gives result "failed" with changed true. A dry run also fills
    // values, hence the test for "would_change".
    j.insert(QStringLiteral("changed"), !o.values.isEmpty() &&
                                            o.result != QLatin1String("would_change") &&
                                            o.result != QLatin1String("unchanged"));
    j.insert(QStringLiteral("values"), o.values);
    j.insert(QStringLiteral("verification"), o.verification);
    if (!o.mismatches.isEmpty())
        j.insert(QStringLiteral("mismatches"), o.mismatches);
    j.insert(QStringLiteral("error"), o.error.isEmpty() ? QJsonValue() : QJsonValue(o.error));
    // Null for a reader that was not tried, which keeps it apart from a real status 0.
    j.insert(QStringLiteral("exit_status"),
             o.exit ? QJsonValue(static_cast<int>(*o.exit)) : QJsonValue());
    return j;
}

void PrintText(const Io& io, const Target& target, std::uint16_t address, const Outcome& o) {
    QString line = ReaderLabel(target, address) + QStringLiteral(": ") + o.result;
    if (!o.error.isEmpty())
        line += QStringLiteral(": ") + o.error;
    io.out << Printable(line) << '\n';
    o.valueTable.Print(io.out, QStringLiteral("  "));
    // Each reader can take a while, so its lines are pushed out before the next one starts.
    io.out.flush();
}

// The file's reader IP would go to every reader of the list.
bool OneReaderIpForMany(const Target& target, const ApplyOptions& options,
                        const ReaderConfig& wanted) {
    // A single reader may get the address from the file, and without --network the address is not
    // applied.
    return options.network && target.addresses.size() > 1 && wanted.Has(fReaderIp);
}

} // namespace

// The checks that need no reader come first: an unreadable file or a usage error returns before
// any connection is started.
ExitStatus Apply(const Target& target, const ApplyOptions& options, const Io& io,
                 Recorder& record) {
    const std::optional<ReaderConfig> wanted = LoadConfig(options.file, io);
    if (!wanted)
        return kExitFile;
    if (OneReaderIpForMany(target, options, *wanted)) {
        Message(io, QStringLiteral("apply --network: the file's network.reader_ip would go to all "
                                   "%1 readers; apply the network settings to one reader at a time")
                        .arg(target.addresses.size()));
        return kExitUsage;
    }
    if (!Start(target, io))
        return kExitNoAnswer;
    // Keeps the first failure, which later ones do not replace; an interruption does. With
    // --keep-going, readers ending in success, no answer and mismatch give the status of the no
    // answer.
    ExitStatus exit = kExitOk;
    QJsonArray readers;
    QMap<QString, int> counts;
    for (const std::uint16_t address : target.addresses) {
        Outcome o;
        // The loop runs on instead of breaking off, so that the remaining readers still appear in
        // the output and the summary. An interrupt stops the work even with --keep-going.
        if (Interrupted() || (exit != kExitOk && !options.keepGoing)) {
            o.result = QStringLiteral("not_tried");
            // The interrupt may have come between two readers, where no Outcome carries it.
            if (Interrupted())
                exit = kExitInterrupted;
        } else {
            const Connection c = target.ConnectionTo(address);
            o = options.dryRun ? DryRun(c, options, *wanted,
                                        [&](const ReadResult& read) {
                                            if (read.Complete())
                                                record.Configuration(target, address, read.config,
                                                                     QStringLiteral("read"));
                                        })
                               : ApplyOne(c, options, *wanted, [&](const ApplyResult& r) {
                                     RecordApply(record, target, address, r, *wanted);
                                 });
            // Both DryRun and ApplyOne set o.exit on every path, so it can be dereferenced here.
            if (exit == kExitOk || o.exit == kExitInterrupted)
                exit = *o.exit;
        }
        ++counts[o.result];
        if (io.json)
            readers.append(ToJson(target, address, o));
        else
            PrintText(io, target, address, o);
    }
    if (exit == kExitInterrupted)
        Message(io, QStringLiteral("interrupted"));
    // Fixes the order in the summary. The words must match those put into Outcome::result; a word
    // absent here would be counted but not shown.
    const QStringList kinds = {QStringLiteral("changed"),      QStringLiteral("unchanged"),
                               QStringLiteral("would_change"), QStringLiteral("failed"),
                               QStringLiteral("interrupted"),  QStringLiteral("not_tried")};
    if (io.json) {
        QJsonObject summary;
        // JSON keeps the zero counts, so its keys are the same for every run; the text below drops
        // them, as in "Summary: 2 changed, 1 failed".
        for (const QString& k : kinds)
            summary.insert(k, counts.value(k));
        PrintJson(io, {{QStringLiteral("dry_run"), options.dryRun},
                       {QStringLiteral("readers"), readers},
                       {QStringLiteral("summary"), summary}});
    } else {
        QStringList parts;
        for (const QString& k : kinds)
            if (counts.value(k) > 0)
                parts << QStringLiteral("%1 %2").arg(counts.value(k)).arg(k);
        io.out << QStringLiteral("Summary: %1\n").arg(parts.join(QStringLiteral(", ")));
    }
    return exit;
}

void AddApply(CLI::App& app, Invocation& run) {
    CLI::App* command = app.add_subcommand(
        "apply", "Write a configuration file to readers, reader by reader, verifying each");
    struct Args {
        std::string file;
        ApplyOptions options;
    };
    // Shared, because the callback runs during parsing, after this function has returned, and the
    // options write into the same object.
    auto args = std::make_shared<Args>();
    command->add_option("FILE", args->file, "The configuration file; - standard input")->required();
    command->add_flag("--dry-run", args->options.dryRun,
                      "Show what would be written; write nothing");
    command->add_flag("--network", args->options.network,
                      "Apply the network settings too (one reader)");
    command->add_flag("--keep-going", args->options.keepGoing,
                      "Go on with the other readers after one fails");
    auto connection = std::make_shared<ReaderOptions>(command, run);
    auto recording = std::make_shared<RecordOptions>(command);
    // run is held by reference and must outlive the parsing. When no target is resolved, nothing
    // is applied and this callback leaves run.status alone.
    command->callback([&run, args, connection, recording] {
        if (const std::optional<Target> target = connection->Resolve(run, true)) {
            args->options.file = QString::fromStdString(args->file);
            Recorder record = recording->Open(run.io, connection->SettingsFile());
            run.status = Apply(*target, args->options, run.io, record);
        }
    });
}
} // namespace cli
