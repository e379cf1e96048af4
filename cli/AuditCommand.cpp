/*
 * Takes transactions off one reader, one at a time, and passes each to an optional log file and to
 * standard output. Audit opens the log, starts the target and writes the CSV heading before its
 * first request, so that a failure there costs no transaction. Its loop then meets three kinds of
 * answer: an error, an empty answer with event code 0, or a transaction. Without --follow the
 * first error or empty answer ends the run; with it, both normally lead to a short pause and
 * another request.
 */
#include "AuditLog.h"
#include "CommandLine.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "Interrupt.h"
#include "Klx45Dll.h"
#include "RUtils.h"
#include "Sleep.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>

#include <CLI/CLI.hpp>

#include <map>
#include <memory>

namespace cli {
namespace {

// The pause after an empty answer; while the reader has transactions, they
// are asked for without a pause, so the reader's log never fills up.
constexpr unsigned kIdleMs = 20;
// A follow that has not reached the reader for this long gives up: the
// library connects again by itself, so a short outage only pauses it.
constexpr int kGiveUpMs = 10000;

// 2014-11-05T09:07:03, from the numbers as they are.
QString IsoTime(const TTransactionRec& t) {
    // The numbers do not pass through a date type, so an impossible date such as month 0 is
    // printed as 00 instead of being rejected.
    return QStringLiteral("%1-%2-%3T%4:%5:%6")
        .arg(t.Year, 4, 10, QLatin1Char('0'))
        .arg(t.Month, 2, 10, QLatin1Char('0'))
        .arg(t.Day, 2, 10, QLatin1Char('0'))
        .arg(t.Hour, 2, 10, QLatin1Char('0'))
        .arg(t.Minute, 2, 10, QLatin1Char('0'))
        .arg(t.Second, 2, 10, QLatin1Char('0'));
}

// Quotes a field just when it holds a comma or a quote, and doubles the quotes inside: gate "A",
// open becomes "gate ""A"", open". The text is taken by value because replace changes it in place.
QString CsvField(QString text) {
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')))
        return text;
    return QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
           QLatin1Char('"');
}

QString Line(AuditFormat format, const TTransactionRec& t, const QString& event) {
    // Tag code 0 means no tag: an empty field in CSV, null in JSON, and in text a dash padded to
    // 10 characters, so that the event does not move left.
    const QString tag = t.TagCode != 0 ? TagCodeText(t.TagCode) : QString();
    switch (format) {
    case AuditFormat::Csv:
        return QStringList{IsoTime(t), QString::number(t.Channel), tag,
                           QString::number(t.EventCode), CsvField(event)}
            .join(QLatin1Char(','));
    case AuditFormat::Jsonl:
        // The compact form has no line breaks, which one document a line depends on.
        return QString::fromUtf8(
            QJsonDocument(QJsonObject{{QStringLiteral("time"), IsoTime(t)},
                                      {QStringLiteral("channel"), int{t.Channel}},
                                      {QStringLiteral("tag"),
                                       t.TagCode != 0 ? QJsonValue(tag) : QJsonValue()},
                                      {QStringLiteral("event_code"), int{t.EventCode}},
                                      {QStringLiteral("event"), event}})
                .toJson(QJsonDocument::Compact));
    case AuditFormat::Text:
        break;
    }
    return TransactionTimeText(t) + QStringLiteral("  ") + QString::number(t.Channel) +
           QStringLiteral("  ") + (tag.isEmpty() ? QStringLiteral("-").leftJustified(10) : tag) +
           QStringLiteral("  ") + event;
}

} // namespace

ExitStatus Audit(const Target& target, const AuditOptions& options, const Io& io) {
    QFile log(options.log);
    // Opened before the reader is started, and for appending, so earlier entries stay. With no
    // file name the log stays closed, which isOpen tests later.
    if (!options.log.isEmpty() && !log.open(QIODevice::WriteOnly | QIODevice::Append)) {
        Message(io, QStringLiteral("%1: %2").arg(options.log, log.errorString()));
        return kExitFile;
    }
    if (!Start(target, io))
        return kExitNoAnswer;
    // Just the first address of the target is read.
    const std::uint16_t address = target.addresses.front();
    // Reading a transaction takes it off the reader: nothing is asked for
    // once standard output fails (the caller says so, exit 3).
    if (options.format == AuditFormat::Csv)
        io.out << "time,channel,tag,event_code,event\n";
    if (!OutputWritten(io))
        return kExitFile;
    DeviceStatus failing = dsOK; // said once per run of failures
    QDeadlineTimer unreached;
    while (!Interrupted()) {
        TTransactionRec t{};
        const DeviceStatus st = AskTransaction(address, &t);
        if (st != dsOK) {
            // A new message appears when the status changes: timeout, timeout, bad CRC gives two
            // messages, not three.
            if (st != failing)
                Message(io,
                        QStringLiteral("%1: %2").arg(ReaderLabel(target, address), StatusText(st)));
            // The limit runs from the first failure after a success and is not renewed when one
            // error turns into another. This must come before failing is overwritten.
            if (failing == dsOK)
                unreached.setRemainingTime(kGiveUpMs);
            failing = st;
            // Time alone does not end a follow: the current status must also be one that maps to
            // kExitNoAnswer. Other errors are retried however long they last.
            if (!options.follow || (ExitForStatus(st) == kExitNoAnswer && unreached.hasExpired()))
                return ExitForStatus(st);
            platform::Sleep(kIdleMs);
            continue;
        }
        // An empty answer also shows that the reader was reached, so it ends a run of failures
        // too.
        failing = dsOK;
        if (t.EventCode == 0) {
            // Pushes out what a burst of transactions left in the stream before the pause begins.
            io.out.flush();
            if (!options.follow)
                return kExitOk;
            platform::Sleep(kIdleMs);
            continue;
        }
        // The log first: it is the record that must not lose a transaction.
        const QString event = EventText(t.EventCode);
        if (log.isOpen()) {
            const QByteArray bytes = AuditLogLine(t, event).toUtf8();
            // The write may reach no further than the buffer of QFile, so a full disk can first
            // show in flush; both are tested. The run ends here rather than take more transactions
            // that could not be logged.
            if (log.write(bytes) != bytes.size() || !log.flush()) {
                Message(io, QStringLiteral("%1: %2").arg(options.log, log.errorString()));
                return kExitFile;
            }
        }
        io.out << Line(options.format, t, event) << '\n';
        // By now this transaction is in the log, if one is open; the check keeps the next one on
        // the reader.
        if (!OutputWritten(io))
            return kExitFile;
    }
    io.out.flush();
    // The loop condition fails just on an interrupt, so this is also how an undisturbed follow
    // ends.
    return kExitInterrupted;
}

void AddAudit(CLI::App& app, Invocation& run) {
    CLI::App* command =
        app.add_subcommand("audit", "Print one reader's transactions, taking them off the reader");
    struct Args {
        AuditOptions options;
        std::string format = "text";
        std::string log;
    };
    // The callback keeps this object alive after the function has returned; parsing fills it
    // first.
    auto args = std::make_shared<Args>();
    command->add_flag("--follow", args->options.follow,
                      "Go on printing them as they come until interrupted");
    command->add_option("--format", args->format, "text, csv or jsonl (one JSON document a line)")
        ->type_name("FORMAT");
    command->add_option("--log", args->log, "Append them to FILE in the audit log's format")
        ->type_name("FILE");
    auto connection = std::make_shared<ReaderOptions>(command, run);
    command->callback([&run, args, connection] {
        static const std::map<std::string, AuditFormat> kFormats = {
            {"text", AuditFormat::Text}, {"csv", AuditFormat::Csv}, {"jsonl", AuditFormat::Jsonl}};
        const auto format = kFormats.find(args->format);
        // Checked before the target is resolved, and also with JSON output, where a valid format
        // would be overridden anyway.
        if (format == kFormats.end())
            return run.Usage(QStringLiteral("--format: %1 is not text, csv or jsonl")
                                 .arg(QString::fromStdString(args->format)));
        const std::optional<Target> target = connection->Resolve(run);
        if (!target)
            return;
        // One JSON document per transaction: the stream cannot wait for its end.
        args->options.format = run.io.json ? AuditFormat::Jsonl : format->second;
        args->options.log = QString::fromStdString(args->log);
        run.status = Audit(*target, args->options, run.io);
    });
}
} // namespace cli
