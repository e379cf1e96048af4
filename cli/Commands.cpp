/*
 * Runs scan, info, read and diff, and registers them on the command line. Each Add function binds
 * its options to shared storage and sets a callback, which validates them, resolves the target and
 * stores the function's result as the run's status. Info, Read and Diff start the library and then
 * go through ReadReader, which reports a failed read itself; Scan asks addresses one by one
 * instead. Text goes out as rows or tables, JSON as one document, and messages go through Io.
 */
#include "Commands.h"

#include "CommandLine.h"
#include "CommandSupport.h"
#include "Interrupt.h"
#include "Klx45Dll.h"
#include "RUtils.h"
#include "ReaderConfigFile.h"
#include "ReaderSearch.h"

#include <QJsonArray>

#include <CLI/CLI.hpp>

#include <memory>

namespace cli {
namespace {

using namespace reader;

// The progress callback of ReadConfiguration: false once an interrupt is pending.
bool KeepGoing(const Progress&) {
    return !Interrupted();
}

// A read of one reader; says what failed.
ReadResult ReadReader(const Target& target, const Io& io) {
    // Takes the first address without a test, so the list must not be empty. Further addresses
    // would be ignored; the callbacks rule them out by resolving without `many`.
    const std::uint16_t address = target.addresses.front();
    ReadResult read = ReadConfiguration(target.ConnectionTo(address), KeepGoing);
    if (read.stopped)
        Message(io, QStringLiteral("interrupted"));
    else if (!read.Complete())
        Message(io, ReaderLabel(target, address) + QStringLiteral(": ") + ReadFailureText(read));
    // A partial result is returned too, so callers have to test it before they rely on a value.
    return read;
}

// Joins the two numbers with a dot, 1 and 4 giving "1.4"; empty when the firmware was not read.
QString Firmware(const Identity& id) {
    return id.firmware ? QStringLiteral("%1.%2").arg((*id.firmware)[0]).arg((*id.firmware)[1])
                       : QString();
}

// What the main window's read-out shows of the reader's values.
constexpr Field kInfoFields[] = {fMode,     fActive1,  fMemTime1, fDumping1, fActive2,
                                 fMemTime2, fDumping2, fReaderIp, fHostIp};

} // namespace

namespace {

// The exit status a scan's answer gives; time-outs and readers found are OK.
ExitStatus ScanExit(const AddressAnswer& a) {
    // A damaged answer counts as no answer, although something replied. Refused leaves the switch
    // for the return below it.
    switch (a.presence) {
    case Presence::Absent:
    case Presence::Found:
        return kExitOk;
    case Presence::Damaged:
    case Presence::InterfaceFailed:
        return kExitNoAnswer;
    case Presence::Refused:
        break;
    }
    return kExitRefused;
}

} // namespace

// Asks each address of the range in rising order, both ends included. Text rows appear as readers
// answer, while JSON is collected and printed once at the end. A reader with a bad answer does not
// end the scan, but an interface failure or an interrupt does.
ExitStatus Scan(const ScanOptions& options, const Io& io) {
    if (!Start(Target{}, io))
        return kExitNoAnswer;
    // The progress line needs a terminal that understands the erase sequence, and is left out with
    // --json.
    const bool progress = io.errIsTerminal && !io.json;
    QJsonArray found;
    // Text: each reader as it answers, in columns as wide as the header's.
    const auto row = [&](const QString& address, const QString& firmware, const QString& status) {
        // Goes back to the first column and erases the progress line, which would otherwise run
        // into the row when both streams share a terminal.
        if (progress)
            io.err << "\r\033[K";
        // The firmware is padded only when a status follows, so that rows of healthy readers have
        // no trailing blanks.
        io.out << Printable(address.leftJustified(9) +
                            (status.isEmpty() ? firmware : firmware.leftJustified(10) + status))
               << '\n';
        io.out.flush();
    };
    if (!io.json)
        row(QStringLiteral("ADDRESS"), QStringLiteral("FIRMWARE"), QString());
    ExitStatus exit = kExitOk;
    bool interrupted = false;
    bool ended = false;
    for (int a = options.from; a <= options.to && !ended; ++a) {
        if (Interrupted()) {
            interrupted = true;
            break;
        }
        if (progress) {
            io.err << QStringLiteral("\rAsking address %1 of %2..%3")
                          .arg(a)
                          .arg(options.from)
                          .arg(options.to);
            io.err.flush();
        }
        const AddressAnswer answer = AskAddress(static_cast<std::uint16_t>(a));
        // Keeps the first bad answer: damaged at address 3 (4) and refused at 7 (5) end as 4.
        if (exit == kExitOk)
            exit = ScanExit(answer);
        const QString status = StatusWord(answer.status);
        // Without the interface no later address could answer either. The loop condition sees
        // `ended` and stops after this round.
        if (answer.presence == Presence::InterfaceFailed) {
            if (progress)
                io.err << "\r\033[K";
            Message(io, QStringLiteral("address %1: %2; the scan ends here").arg(a).arg(status));
            ended = true;
        }
        if (!answer.Present())
            continue;
        // False for a reader that is present but gave no usable version. It is still listed, with
        // "-" or null as firmware and the status word telling why.
        const bool whole = answer.presence == Presence::Found;
        const QString firmware =
            whole ? QStringLiteral("%1.%2").arg(answer.firmware[0]).arg(answer.firmware[1])
                  : QString();
        found.append(
            QJsonObject{{QStringLiteral("address"), a},
                        {QStringLiteral("firmware"), whole ? QJsonValue(firmware) : QJsonValue()},
                        {QStringLiteral("status"), status}});
        if (!io.json)
            row(QString::number(a), whole ? firmware : QStringLiteral("-"),
                whole ? QString() : status);
        if (!whole)
            Message(io, QStringLiteral("address %1 answered %2").arg(a).arg(status));
    }
    if (progress)
        io.err << "\r\033[K";
    if (interrupted)
        Message(io, QStringLiteral("interrupted; the addresses asked so far are listed"));
    if (io.json) {
        // "complete" tells whether the whole range was asked. A damaged or refused answer leaves
        // it true; an interrupt or interface failure makes it false.
        QJsonObject doc{{QStringLiteral("readers"), found},
                        {QStringLiteral("complete"), !interrupted && !ended}};
        // A scan that went wrong still prints the readers it found, so the error is put into the
        // same document instead of replacing it.
        if (exit != kExitOk || interrupted) {
            doc.insert(QStringLiteral("error"), io.messages.join(QStringLiteral("; ")));
            doc.insert(QStringLiteral("exit_status"),
                       static_cast<int>(interrupted ? kExitInterrupted : exit));
        }
        PrintJson(io, doc);
    }
    return interrupted ? kExitInterrupted : exit;
}

// Shows what could be read even when some values failed: in text these rows hold "-" and the exit
// status tells of the failure.
ExitStatus Info(const Target& target, const Io& io) {
    if (!Start(target, io))
        return kExitNoAnswer;
    const std::uint16_t address = target.addresses.front();
    const ReadResult read = ReadReader(target, io);
    const ReaderConfig& c = read.config;
    const Identity& id = c.identity;
    QJsonObject doc = ReaderKey(target, address);
    Table table;
    // Fills the JSON document and the text table together, so that both carry the same keys.
    const auto add = [&](const QString& key, const QJsonValue& value) {
        doc.insert(key, value);
        table.Add({key, value.isNull() ? QStringLiteral("-") : value.toVariant().toString()});
    };
    add(QStringLiteral("model"), id.model.isEmpty() ? QJsonValue() : QJsonValue(id.model));
    add(QStringLiteral("firmware"), id.firmware ? QJsonValue(Firmware(id)) : QJsonValue());
    add(QStringLiteral("serial"),
        id.serial ? QJsonValue(SerialToText(id.serial->data())) : QJsonValue());
    add(QStringLiteral("mac"), id.mac ? QJsonValue(MacToText(id.mac->data())) : QJsonValue());
    add(QStringLiteral("rs485_address"),
        id.rs485Address ? QJsonValue(*id.rs485Address) : QJsonValue());
    // Nested under "values" in JSON, but plain further rows in the table.
    QJsonObject values;
    for (const Field f : kInfoFields) {
        values.insert(KeyOf(f), ValueJson(f, c.Get(f)));
        table.Add({KeyOf(f), ValueText(f, c.Get(f))});
    }
    doc.insert(QStringLiteral("values"), values);
    // A document of what could not be read would be nulls: a failure is
    // printed as one (by the caller).
    if (!read.Complete() && io.json)
        return ReadFailureExit(read);
    if (io.json)
        PrintJson(io, doc);
    else
        table.Print(io.out);
    return read.Complete() ? kExitOk : ReadFailureExit(read);
}

// The destination is tested before the library starts, so a bad path costs no reading. After that
// the order is read, record, save.
ExitStatus Read(const Target& target, const QString& file, const Io& io, Recorder& record) {
    if (!CheckDestination(file, io))
        return kExitFile;
    if (!Start(target, io))
        return kExitNoAnswer;
    const std::uint16_t address = target.addresses.front();
    const ReadResult read = ReadReader(target, io);
    // A file of part of the configuration would apply only that part later;
    // nothing is saved unless every value was read.
    if (!read.Complete()) {
        Message(io, QStringLiteral("nothing saved"));
        return ReadFailureExit(read);
    }
    // Comes before the file is written, so a failing save does not keep the read-out from the
    // recorder.
    record.Configuration(target, address, read.config, QStringLiteral("read"));
    // Standard output then holds the configuration alone; the line that confirms the save is left
    // out so that the text can be piped on.
    if (file == QLatin1String("-")) {
        const QByteArray text = WriteConfigText(read.config);
        io.out.write(text.constData(), static_cast<std::streamsize>(text.size()));
        return kExitOk;
    }
    QString error;
    if (!SaveConfigFile(file, read.config, &error)) {
        Message(io, QStringLiteral("cannot write %1: %2").arg(file, error));
        return kExitFile;
    }
    if (io.json) {
        QJsonObject doc = ReaderKey(target, address);
        doc.insert(QStringLiteral("file"), file);
        PrintJson(io, doc);
    } else {
        io.out << QStringLiteral("Saved the configuration of %1 to %2\n")
                      .arg(ReaderLabel(target, address), file);
    }
    return kExitOk;
}

// Loads the file first, so that a bad one is refused without touching the reader.
ExitStatus Diff(const Target& target, const QString& file, bool network, const Io& io) {
    const std::optional<ReaderConfig> wanted = LoadConfig(file, io);
    if (!wanted)
        return kExitFile;
    if (!Start(target, io))
        return kExitNoAnswer;
    const std::uint16_t address = target.addresses.front();
    const ReadResult read = ReadReader(target, io);
    // An incomplete read is not fatal in itself: the comparison goes on unless it was stopped or
    // Unreadable names something for this file and network choice. ReadReader has already reported
    // the failure.
    if (read.stopped || !Unreadable(read, *wanted, network).empty())
        return ReadFailureExit(read);
    QJsonArray differences;
    Table table;
    table.Add({QStringLiteral("KEY"), QStringLiteral("READER"), QStringLiteral("FILE")});
    // The reader is the first argument, so `before` is the reader's value and `after` the file's.
    // In the check command, `after` is the reader's.
    for (const Difference& d : Compare(read.config, *wanted)) {
        // Without --network these differences are dropped entirely, so they do not affect the exit
        // status either.
        if (!network && IsNetworkGroup(Info(d.field).group))
            continue;
        differences.append(QJsonObject{{QStringLiteral("key"), KeyOf(d.field)},
                                       {QStringLiteral("reader"), ValueJson(d.field, d.before)},
                                       {QStringLiteral("file"), ValueJson(d.field, d.after)}});
        table.Add({KeyOf(d.field), ValueText(d.field, d.before), ValueText(d.field, d.after)});
    }
    if (io.json) {
        QJsonObject doc = ReaderKey(target, address);
        doc.insert(QStringLiteral("different"), !differences.isEmpty());
        doc.insert(QStringLiteral("differences"), differences);
        PrintJson(io, doc);
    } else if (differences.isEmpty()) {
        io.out << QStringLiteral("No differences\n");
    } else {
        table.Print(io.out);
    }
    return differences.isEmpty() ? kExitOk : kExitDifferent;
}

// ---------------------------------------------------------------- the command line

void AddScan(CLI::App& app, Invocation& run) {
    CLI::App* command = app.add_subcommand("scan", "Find the readers on the RS-485 bus");
    // Kept as text so that ParseAddress judges the input and the message can quote it as typed.
    struct Range {
        std::string from = "1";
        std::string to = "254";
    };
    auto range = std::make_shared<Range>();
    command->add_option("--from", range->from, "First address asked")
        ->type_name("N")
        ->capture_default_str();
    command->add_option("--to", range->to, "Last address asked")
        ->type_name("N")
        ->capture_default_str();
    AddJsonFlag(command, run);
    command->callback([&run, range] {
        const std::optional<std::uint16_t> from = ParseAddress(range->from);
        const std::optional<std::uint16_t> to = ParseAddress(range->to);
        // Names the option at fault with its value: "--to 300" gives "--to: not an address from 1
        // to 254: 300". When both are bad, --from is named.
        if (!from || !to)
            return run.Usage(QStringLiteral("%1: not an address from 1 to 254: %2")
                                 .arg(from ? QStringLiteral("--to") : QStringLiteral("--from"),
                                      QString::fromStdString(from ? range->to : range->from)));
        // Equal ends are allowed and ask a single address.
        if (*from > *to)
            return run.Usage(QStringLiteral("scan: --from must not be above --to"));
        run.status = Scan({*from, *to}, run.io);
    });
}

void AddInfo(CLI::App& app, Invocation& run) {
    CLI::App* command = app.add_subcommand("info", "Show one reader's identity and read-out");
    auto connection = std::make_shared<ReaderOptions>(command, run);
    command->callback([&run, connection] {
        if (const std::optional<Target> target = connection->Resolve(run))
            run.status = Info(*target, run.io);
    });
}

void AddRead(CLI::App& app, Invocation& run) {
    CLI::App* command = app.add_subcommand("read", "Save one reader's configuration to a file");
    auto file = std::make_shared<std::string>();
    command->add_option("-o,--output", *file, "The configuration file to write; - standard output")
        ->required()
        ->type_name("FILE");
    auto connection = std::make_shared<ReaderOptions>(command, run);
    auto recording = std::make_shared<RecordOptions>(command);
    command->callback([&run, file, connection, recording] {
        // Tested before the connection is resolved, because no choice of reader could make the two
        // outputs fit on one stream.
        if (*file == "-" && run.io.json)
            return run.Usage(QStringLiteral(
                "read -o - writes the file to standard output; --json cannot share it"));
        if (const std::optional<Target> target = connection->Resolve(run)) {
            // Opened only once the target is known, so a bad connection option never gets as far
            // as the recorder.
            Recorder record = recording->Open(run.io, connection->SettingsFile());
            run.status = Read(*target, QString::fromStdString(*file), run.io, record);
        }
    });
}

void AddDiff(CLI::App& app, Invocation& run) {
    CLI::App* command =
        app.add_subcommand("diff", "Show what differs between one reader and a configuration file");
    struct Args {
        std::string file;
        bool network = false;
    };
    // The callback shares ownership, which keeps the storage valid when CLI11 writes to it after
    // AddDiff has returned.
    auto args = std::make_shared<Args>();
    command->add_option("FILE", args->file, "The configuration file; - standard input")->required();
    command->add_flag("--network", args->network, "Compare the network settings too");
    auto connection = std::make_shared<ReaderOptions>(command, run);
    command->callback([&run, args, connection] {
        if (const std::optional<Target> target = connection->Resolve(run))
            run.status = Diff(*target, QString::fromStdString(args->file), args->network, run.io);
    });
}
} // namespace cli
