#include "CommandSupport.h"
#include "Commands.h"
#include "Interrupt.h"
#include "RUtils.h"
#include "ReaderConfigFile.h"

#include <QJsonArray>

namespace cli {
namespace {

using namespace reader;

// One reader's part of the run.
struct Outcome {
    QString result; // changed, unchanged, would_change, failed, interrupted, not_tried
    ExitStatus exit = kExitOk;
    QString error;
    QJsonArray values; // written, or with --dry-run to be written
    Table valueTable;
    QJsonArray mismatches;
    QJsonValue verification; // verified, mismatch; null when nothing was read back
};

void AddGroupValues(Outcome& o, Group g, const ReaderConfig& wanted) {
    for (const Field f : FieldsOf(g)) {
        o.values.append(QJsonObject{{QStringLiteral("key"), KeyOf(f)},
                                    {QStringLiteral("value"), ValueJson(f, wanted.Get(f))}});
        o.valueTable.Add({KeyOf(f), ValueText(f, wanted.Get(f))});
    }
}

Outcome Failed(ExitStatus exit, const QString& error) {
    Outcome o;
    o.result = exit == kExitInterrupted ? QStringLiteral("interrupted") : QStringLiteral("failed");
    o.exit = exit;
    o.error = error;
    return o;
}

QString OneLine(QString text) {
    return text.replace(QLatin1Char('\n'), QStringLiteral("; "));
}

Outcome ReadFailed(const ReadResult& read) {
    return Failed(ReadFailureExit(read),
                  read.stopped ? QStringLiteral("interrupted") : OneLine(read.FailuresText()));
}

bool KeepGoing(const Progress&) {
    return !Interrupted();
}

Outcome DryRun(const Connection& c, const ApplyOptions& options, const ReaderConfig& wanted) {
    const ReadResult read = ReadConfiguration(c, KeepGoing);
    if (read.stopped || !Unreadable(read, wanted, options.network).empty())
        return ReadFailed(read);
    Outcome o;
    const std::vector<Group> planned = GroupsToWrite(read.config, wanted, options.network);
    o.result = planned.empty() ? QStringLiteral("unchanged") : QStringLiteral("would_change");
    for (const Group g : planned)
        AddGroupValues(o, g, wanted);
    return o;
}

Outcome ApplyOne(const Connection& c, const ApplyOptions& options, const ReaderConfig& wanted) {
    const ApplyResult r = ApplyConfiguration(c, wanted, options.network, KeepGoing);
    if (!r.unreadable.empty() || r.before.stopped)
        return ReadFailed(r.before);
    Outcome o;
    for (const WriteResult& w : r.written)
        if (w.status == dsOK)
            AddGroupValues(o, w.group, wanted);
    if (r.stopped && !r.after) {
        const Outcome failed = Failed(kExitInterrupted, QStringLiteral("interrupted"));
        o.result = failed.result;
        o.exit = failed.exit;
        o.error = failed.error;
    } else if (r.WriteFailed()) {
        o.result = QStringLiteral("failed");
        o.exit = ExitForStatus(r.written.back().status);
        o.error = QStringLiteral("writing %1: %2")
                      .arg(GroupName(r.written.back().group), StatusText(r.written.back().status));
    } else if (r.after && (r.after->stopped || !r.after->Complete())) {
        const Outcome failed = ReadFailed(*r.after);
        o.result = failed.result;
        o.exit = failed.exit;
        o.error = QStringLiteral("reading back: ") + failed.error;
    } else if (!r.mismatches.empty()) {
        o.result = QStringLiteral("failed");
        o.exit = kExitMismatch;
        o.error = QStringLiteral("%1 value(s) read back different").arg(r.mismatches.size());
        o.verification = QStringLiteral("mismatch");
        for (const Difference& d : r.mismatches)
            o.mismatches.append(
                QJsonObject{{QStringLiteral("key"), KeyOf(d.field)},
                            {QStringLiteral("reader"), ValueJson(d.field, d.before)},
                            {QStringLiteral("file"), ValueJson(d.field, d.after)}});
    } else {
        o.result = r.Unchanged() ? QStringLiteral("unchanged") : QStringLiteral("changed");
        if (r.after)
            o.verification = QStringLiteral("verified");
    }
    return o;
}

QJsonObject ToJson(const Target& target, std::uint16_t address, const Outcome& o) {
    QJsonObject j = ReaderKey(target, address);
    j.insert(QStringLiteral("result"), o.result);
    j.insert(QStringLiteral("changed"),
             !o.values.isEmpty() && o.result != QLatin1String("would_change"));
    j.insert(QStringLiteral("values"), o.values);
    j.insert(QStringLiteral("verification"), o.verification);
    if (!o.mismatches.isEmpty())
        j.insert(QStringLiteral("mismatches"), o.mismatches);
    j.insert(QStringLiteral("error"), o.error.isEmpty() ? QJsonValue() : QJsonValue(o.error));
    j.insert(QStringLiteral("exit_status"), static_cast<int>(o.exit));
    return j;
}

void PrintText(const Io& io, const Target& target, std::uint16_t address, const Outcome& o) {
    QString line = ReaderLabel(target, address) + QStringLiteral(": ") + o.result;
    if (!o.error.isEmpty())
        line += QStringLiteral(": ") + o.error;
    io.out << line << '\n';
    o.valueTable.Print(io.out, QStringLiteral("  "));
    io.out.flush();
}

} // namespace

ExitStatus Apply(const Target& target, const ApplyOptions& options, const Io& io) {
    const ParsedFile parsed = LoadConfigFile(options.file);
    if (!parsed.Ok()) {
        Message(io, options.file + QStringLiteral(": ") + parsed.ProblemsText());
        return kExitFile;
    }
    if (!Start(target, io))
        return kExitNoAnswer;
    ExitStatus exit = kExitOk;
    QJsonArray readers;
    QMap<QString, int> counts;
    for (const std::uint16_t address : target.addresses) {
        Outcome o;
        if (Interrupted() || (exit != kExitOk && !options.keepGoing)) {
            o.result = QStringLiteral("not_tried");
            if (Interrupted())
                exit = kExitInterrupted;
        } else {
            const Connection c = target.ConnectionTo(address);
            o = options.dryRun ? DryRun(c, options, parsed.config)
                               : ApplyOne(c, options, parsed.config);
            if (exit == kExitOk || o.exit == kExitInterrupted)
                exit = o.exit;
        }
        ++counts[o.result];
        if (io.json)
            readers.append(ToJson(target, address, o));
        else
            PrintText(io, target, address, o);
    }
    if (exit == kExitInterrupted)
        Message(io, QStringLiteral("interrupted"));
    const QStringList kinds = {QStringLiteral("changed"),      QStringLiteral("unchanged"),
                               QStringLiteral("would_change"), QStringLiteral("failed"),
                               QStringLiteral("interrupted"),  QStringLiteral("not_tried")};
    if (io.json) {
        QJsonObject summary;
        for (const QString& k : kinds)
            summary.insert(k, counts.value(k));
        PrintJson(io.out, {{QStringLiteral("dry_run"), options.dryRun},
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

} // namespace cli
