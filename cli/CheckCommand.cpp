// klx45r check: each reader read and compared with its latest stored
// version, so that a monitoring system learns which reader was changed
// behind the inventory's back, and what.
#include "CommandLine.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "Interrupt.h"
#include "Recording.h"

#include <QJsonArray>

#include <CLI/CLI.hpp>

#include <memory>

namespace cli {
namespace {

using namespace reader;

// Given to ReadConfiguration as its progress callback. It answers false once an interrupt is
// pending, and CheckOne then looks at read.stopped to tell a halted read from a failed one.
bool KeepGoing(const Progress&) {
    return !Interrupted();
}

// The outcome of one reader, printed by either ToJson or PrintText. An unset exit means that the
// reader was not tried; CheckOne sets it on every path. The error is filled only for failed and
// interrupted, the drift only for drifted.
struct ReaderCheck {
    QString result; // unchanged, drifted, new, not_recorded, failed, interrupted, not_tried
    QString serial;
    std::optional<ExitStatus> exit;
    QString error;
    std::vector<Difference> drift;
};

// Reads one reader and has the recorder compare the result. Check dereferences exit without
// testing it, so a new return path here has to set it too.
ReaderCheck CheckOne(const Target& target, std::uint16_t address, Recorder& record) {
    ReaderCheck c;
    const ReadResult read = ReadConfiguration(target.ConnectionTo(address), KeepGoing);
    if (!read.Complete()) {
        c.exit = ReadFailureExit(read);
        c.result = read.stopped ? QStringLiteral("interrupted") : QStringLiteral("failed");
        c.error = read.stopped ? QStringLiteral("interrupted") : ReadFailureText(read);
        return c;
    }
    // The serial is dereferenced without a test, so this has to stay behind the Complete() check
    // above.
    c.serial = fleet::SerialHex(*read.config.identity.serial);
    // Only drift changes this afterwards: new and not_recorded leave the reader's own status at 0.
    c.exit = kExitOk;
    const std::optional<fleet::CheckResult> found = record.Check(target, address, read.config);
    if (!found)
        c.result = QStringLiteral("not_recorded");
    else if (!found->known)
        c.result = QStringLiteral("new");
    else if (found->drift.empty())
        c.result = QStringLiteral("unchanged");
    else {
        c.result = QStringLiteral("drifted");
        c.drift = found->drift;
        c.exit = kExitDifferent;
    }
    return c;
}

// The keys are the same for every result, so a script need not test for them: a missing serial,
// error or exit status is null, and no drift is an empty array.
QJsonObject ToJson(const Target& target, std::uint16_t address, const ReaderCheck& c) {
    QJsonObject j = ReaderKey(target, address);
    j.insert(QStringLiteral("serial"), c.serial.isEmpty() ? QJsonValue() : QJsonValue(c.serial));
    j.insert(QStringLiteral("result"), c.result);
    QJsonArray drift;
    for (const Difference& d : c.drift)
        drift.append(QJsonObject{{QStringLiteral("key"), KeyOf(d.field)},
                                 {QStringLiteral("stored"), ValueJson(d.field, d.before)},
                                 {QStringLiteral("reader"), ValueJson(d.field, d.after)}});
    j.insert(QStringLiteral("drift"), drift);
    j.insert(QStringLiteral("error"), c.error.isEmpty() ? QJsonValue() : QJsonValue(c.error));
    j.insert(QStringLiteral("exit_status"),
             c.exit ? QJsonValue(static_cast<int>(*c.exit)) : QJsonValue());
    return j;
}

void PrintText(const Io& io, const Target& target, std::uint16_t address, const ReaderCheck& c) {
    QString line = ReaderLabel(target, address);
    if (!c.serial.isEmpty())
        line += QStringLiteral(" (%1)").arg(c.serial);
    line += QStringLiteral(": ") + c.result;
    if (!c.error.isEmpty())
        line += QStringLiteral(": ") + c.error;
    io.out << Printable(line) << '\n';
    if (!c.drift.empty()) {
        Table table;
        table.Add({QStringLiteral("KEY"), QStringLiteral("STORED"), QStringLiteral("READER")});
        for (const Difference& d : c.drift)
            table.Add({KeyOf(d.field), Printable(ValueText(d.field, d.before)),
                       Printable(ValueText(d.field, d.after))});
        table.Print(io.out, QStringLiteral("  "));
    }
    // Flushed for each reader, so that its lines show while the next one is still being read.
    io.out.flush();
}

} // namespace

// Checks the addresses in turn and folds their results into one exit status; one failing reader
// does not end the loop.
ExitStatus Check(const Target& target, const Io& io, Recorder& record) {
    if (!Start(target, io))
        return kExitNoAnswer;
    // A reader that failed says more than one that drifted.
    ExitStatus exit = kExitOk;
    int drifted = 0;
    QJsonArray readers;
    for (const std::uint16_t address : target.addresses) {
        ReaderCheck c;
        // After an interrupt the remaining readers are still listed, as not_tried. The interrupted
        // status replaces even an earlier failure.
        if (Interrupted()) {
            c.result = QStringLiteral("not_tried");
            exit = kExitInterrupted;
        } else {
            c = CheckOne(target, address, record);
            if (c.exit == kExitDifferent)
                ++drifted;
            // The first failure stays. If reader 3 drifted (1), reader 5 did not answer (4) and
            // reader 7 refused (5), the status goes 1, 4 and remains 4.
            if (*c.exit != kExitOk && (exit == kExitOk || exit == kExitDifferent))
                exit = *c.exit;
        }
        if (io.json)
            readers.append(ToJson(target, address, c));
        else
            PrintText(io, target, address, c);
    }
    if (exit == kExitInterrupted)
        Message(io, QStringLiteral("interrupted"));
    if (io.json)
        PrintJson(io, {{QStringLiteral("readers"), readers}, {QStringLiteral("drifted"), drifted}});
    else
        io.out << QStringLiteral("Checked %1 reader(s), %2 drifted\n")
                      .arg(target.addresses.size())
                      .arg(drifted);
    return exit;
}

void AddCheck(CLI::App& app, Invocation& run) {
    CLI::App* command = app.add_subcommand(
        "check", "Compare readers with their latest configuration in the fleet inventory");
    // CLI11 writes into this string while parsing, after AddCheck has returned; the callback's
    // shared pointers keep it and the options alive until then.
    auto db = std::make_shared<std::string>();
    AddDbOption(command, *db);
    auto connection = std::make_shared<ReaderOptions>(command, run);
    command->callback([&run, db, connection] {
        // True allows several addresses. When nothing comes back, Resolve has already set the
        // status.
        if (const std::optional<Target> target = connection->Resolve(run, true)) {
            Recorder record(run.io, QString::fromStdString(*db), connection->SettingsFile());
            run.status = Check(*target, run.io, record);
        }
    });
}

} // namespace cli
