/*
 * Carries out the commands that act on a single reader: its clock, factory reset, web password and
 * RS-485 address. The Add functions declare the subcommands with CLI11; each callback resolves a
 * target, sets up a Recorder and stores the action's exit status in run.status. An action that
 * writes calls Start, reads the serial, makes the device call, records the outcome whether good or
 * bad, and then has Checked turn the status into a message and an exit status. The serial must
 * come before the record, because Recorder::Record drops an event that has none.
 */
#include "ClockWords.h"
#include "CommandLine.h"
#include "CommandSupport.h"
#include "Commands.h"
#include "Interrupt.h"
#include "Klx45Dll.h"
#include "RUtils.h"
#include "Sleep.h"
#include "StrngUtils.h"

#include <CLI/CLI.hpp>

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace cli {
namespace {

// One byte of the buffer stays free for the terminating zero that SetPassword sends along.
constexpr int kMaxPasswordLength = KLX_PASSWORD_BUFFER - 1;
const QString kMomentFormat = QStringLiteral("yyyy-MM-ddTHH:mm:ss");

// Says what failed and answers its exit status; OK answers kExitOk.
ExitStatus Checked(const Io& io, const Target& target, const QString& what, DeviceStatus status) {
    if (status == dsOK)
        return kExitOk;
    // The arg() call with three strings fills all places in one pass, so a "%2" inside a label is
    // not taken for a place.
    Message(io, QStringLiteral("%1: %2: %3")
                    .arg(ReaderLabel(target, target.addresses.front()), what, StatusText(status)));
    return ExitForStatus(status);
}

void Report(const Io& io, const Target& target, QJsonObject json, const QString& text) {
    if (io.json) {
        // The action's fields are merged into the reader's key. insert overwrites, so a name
        // present in both ends with the action's value.
        QJsonObject doc = ReaderKey(target, target.addresses.front());
        for (auto it = json.begin(); it != json.end(); ++it)
            doc.insert(it.key(), it.value());
        PrintJson(io, doc);
    } else {
        io.out << text << '\n';
    }
}

// Echo off while a line is read from a terminal, so the password is not shown.
class NoEcho {
public:
    // on_ is true only when input is a terminal and its settings could be saved; otherwise there
    // is nothing to restore and the destructor leaves the terminal alone.
    explicit NoEcho(bool terminal) : on_(terminal && tcgetattr(STDIN_FILENO, &saved_) == 0) {
        if (!on_)
            return;
        termios quiet = saved_;
        quiet.c_lflag &= static_cast<tcflag_t>(~ECHO);
        // TCSAFLUSH also throws away input typed but not yet read, so keys pressed before the
        // prompt do not become part of the password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    ~NoEcho() {
        if (on_)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
    }
    // A copy would restore the terminal a second time, perhaps after someone else had changed it.
    NoEcho(const NoEcho&) = delete;
    NoEcho& operator=(const NoEcho&) = delete;

private:
    // Must stay declared before on_: members are initialized in this order, and the initializer of
    // on_ fills saved_ through tcgetattr. The other way round, the {} would wipe the saved
    // settings.
    termios saved_{};
    bool on_;
};

// A write's record; the web password is never part of it.
fleet::Event WriteEvent(const std::optional<fleet::Serial>& serial, fleet::EventKind kind,
                        DeviceStatus status, const QString& detail = QString()) {
    // status is filled only for a failure. An empty serial is allowed here; Recorder::Record then
    // writes nothing.
    fleet::Event e;
    e.serial = serial;
    e.kind = kind;
    e.succeeded = status == dsOK;
    if (status != dsOK)
        e.status = status;
    e.detail = detail;
    return e;
}

// Prompts only on a terminal, and on standard error, so that standard output holds results alone.
// Answers false when nothing could be read, as at the end of input; a last line without a newline
// still counts as read.
bool ReadLine(const Io& io, const char* prompt, std::string& line) {
    if (io.inIsTerminal) {
        io.err << prompt;
        io.err.flush();
    }
    const bool got = static_cast<bool>(std::getline(io.in, line));
    // With echo off the user's Enter does not show, so the prompt's line is ended here.
    if (io.inIsTerminal)
        io.err << '\n';
    // Input with CRLF line ends leaves a carriage return behind, which would otherwise become a
    // character of the password.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return got;
}

} // namespace

// Sync and Set write first and then fall through to the same reading that Show does, so the time
// reported is the one the reader gives back and not the one sent. A failed write returns before
// that reading.
ExitStatus Clock(const Target& target, ClockAction action, const QDateTime& moment, const Io& io,
                 Recorder& record) {
    if (!Start(target, io))
        return kExitNoAnswer;
    const std::uint16_t address = target.addresses.front();
    if (action != ClockAction::Show) {
        const std::optional<fleet::Serial> serial = record.ReadSerial(target, address);
        // Fractions of a second are dropped, as the words hold whole seconds.
        const QDateTime when = action == ClockAction::Sync ? platform::Now() : moment;
        // Both words are made from the one moment in when. Asking Now() once for the date and
        // again for the time could straddle midnight and be a day off.
        const DeviceStatus status =
            SetDateTime(address, TimeWord(when.date(), when.time()), DateWord(when.date()));
        // Recorded before the status is judged, so a refused write leaves an event too, with
        // succeeded false and its status.
        record.Record(
            target, address,
            WriteEvent(serial, fleet::EventKind::ClockSet, status, when.toString(kMomentFormat)));
        const ExitStatus set = Checked(io, target, QStringLiteral("setting the clock"), status);
        if (set != kExitOk)
            return set;
    }
    std::uint32_t timeWord = 0;
    std::uint32_t dateWord = 0;
    const ExitStatus read = Checked(io, target, QStringLiteral("reading the clock"),
                                    GetDateTime(address, &timeWord, &dateWord));
    if (read != kExitOk)
        return read;
    const QDateTime now = MomentOfWords(timeWord, dateWord);
    // The call can succeed and still bring words that form no date. The message then shows the raw
    // numbers, as there is no date text to print.
    if (!now.isValid()) {
        Message(io, QStringLiteral("%1: the clock answered no valid date and time (words %2 %3)")
                        .arg(ReaderLabel(target, address))
                        .arg(timeWord)
                        .arg(dateWord));
        return kExitRefused;
    }
    const QString text = now.toString(kMomentFormat);
    Report(io, target, {{QStringLiteral("clock"), text}}, text);
    return kExitOk;
}

// Goes on only after --yes or an answer of y or yes, in upper or lower case and with blanks around
// it allowed. Plain Enter, the end of input or another word resets nothing and still exits with
// kExitOk, since declining is not a failure.
ExitStatus Reset(const Target& target, bool confirmed, const Io& io, Recorder& record) {
    const QString label = ReaderLabel(target, target.addresses.front());
    if (!confirmed) {
        // Without a terminal there is nobody to ask, so a script has to give --yes. This is
        // settled before the reader is contacted.
        if (!io.inIsTerminal) {
            Message(io, QStringLiteral("reset asks for confirmation; give --yes to reset without"));
            return kExitUsage;
        }
        std::string answer;
        const QByteArray prompt =
            QStringLiteral("Reset %1 to its factory settings? [y/N] ").arg(label).toUtf8();
        const bool got = ReadLine(io, prompt.constData(), answer);
        // Looked at before the answer: a signal during the prompt may leave the answer empty,
        // which would otherwise pass for a "no" and exit with kExitOk.
        if (Interrupted())
            return kExitInterrupted;
        const QString word = QString::fromStdString(answer).trimmed().toLower();
        if (!got || (word != QLatin1String("y") && word != QLatin1String("yes"))) {
            Message(io, QStringLiteral("nothing reset"));
            return kExitOk;
        }
    }
    if (!Start(target, io))
        return kExitNoAnswer;
    const std::uint16_t address = target.addresses.front();
    const std::optional<fleet::Serial> serial = record.ReadSerial(target, address);
    const DeviceStatus status = ResetReaderParams(address);
    record.Record(target, address, WriteEvent(serial, fleet::EventKind::FactoryReset, status));
    const ExitStatus st = Checked(io, target, QStringLiteral("reset"), status);
    if (st == kExitOk)
        Report(io, target, {{QStringLiteral("reset"), true}},
               label + QStringLiteral(": factory settings restored"));
    return st;
}

// Reads one line and checks it before Start, so a password that is turned down leaves the reader
// untouched and exits with kExitUsage. The messages name the problem without quoting the password,
// and the recorded event carries no detail.
ExitStatus SetPassword(const Target& target, const Io& io, Recorder& record) {
    std::string line;
    bool got = false;
    {
        // Lives only for this block, so echo is back on before a message is printed or the reader
        // is called.
        const NoEcho quiet(io.inIsTerminal);
        got = ReadLine(io, "New web password: ", line);
    }
    QString password = QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size()));
    std::fill(line.begin(), line.end(), '\0');
    if (Interrupted()) {
        password.fill(QLatin1Char(' '));
        return kExitInterrupted;
    }
    QString problem;
    // The first problem found is the one reported. got is false at the end of input, which is
    // treated like an empty line: an empty password is not a way to clear the old one.
    if (!got || password.isEmpty())
        problem = QStringLiteral("no password on standard input; 'password clear' removes it");
    else if (password.size() > kMaxPasswordLength)
        problem =
            QStringLiteral("the password is longer than %1 characters").arg(kMaxPasswordLength);
    else if (!FitsInBytes(password))
        problem = QStringLiteral("the password holds a character the reader cannot store");
    else if (std::any_of(password.begin(), password.end(), [](QChar c) {
                 // The same ranges that Printable escapes, here without an exception for line
                 // ends; a tab is refused as well.
                 return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F);
             }))
        problem = QStringLiteral("the password holds a control character");
    if (!problem.isEmpty()) {
        Message(io, problem);
        return kExitUsage;
    }
    // Filled with zeros, so the byte after the last character copied is already the terminator.
    std::uint8_t buffer[KLX_PASSWORD_BUFFER] = {};
    // Each character is sent as the low byte of its code, so one with code 0xE9 becomes the single
    // byte E9 and not its two UTF-8 bytes. This leans on the FitsInBytes check above, as the cast
    // would silently cut a wider code. The length check keeps the index inside the buffer.
    for (qsizetype i = 0; i < password.size(); ++i)
        buffer[i] = static_cast<std::uint8_t>(password.at(i).unicode());
    // The terminating zero is counted: 8 characters give 9, and a password of kMaxPasswordLength
    // gives exactly KLX_PASSWORD_BUFFER.
    const auto count = static_cast<std::uint16_t>(password.size() + 1);
    password.fill(QLatin1Char(' '));
    // Holds when Start fails. That case does not return early, so that the buffer is still cleared
    // below.
    ExitStatus st = kExitNoAnswer;
    if (Start(target, io)) {
        const std::uint16_t address = target.addresses.front();
        const std::optional<fleet::Serial> serial = record.ReadSerial(target, address);
        const DeviceStatus status = SetWebPassword(address, buffer, count);
        record.Record(target, address,
                      WriteEvent(serial, fleet::EventKind::WebPasswordSet, status));
        st = Checked(io, target, QStringLiteral("setting the web password"), status);
    }
    std::memset(buffer, 0, sizeof buffer);
    if (st == kExitOk)
        Report(io, target, {{QStringLiteral("password"), QStringLiteral("set")}},
               ReaderLabel(target, target.addresses.front()) +
                   QStringLiteral(": web password set"));
    return st;
}

// Follows the same path as SetPassword once its input is checked. It asks for no confirmation,
// unlike Reset.
ExitStatus ClearPassword(const Target& target, const Io& io, Recorder& record) {
    if (!Start(target, io))
        return kExitNoAnswer;
    const std::uint16_t address = target.addresses.front();
    const std::optional<fleet::Serial> serial = record.ReadSerial(target, address);
    const DeviceStatus status = ClearWebPassword(address);
    record.Record(target, address,
                  WriteEvent(serial, fleet::EventKind::WebPasswordCleared, status));
    const ExitStatus st = Checked(io, target, QStringLiteral("clearing the web password"), status);
    if (st == kExitOk)
        Report(io, target, {{QStringLiteral("password"), QStringLiteral("cleared")}},
               ReaderLabel(target, target.addresses.front()) +
                   QStringLiteral(": web password cleared"));
    return st;
}

// Writes through the old address, then asks for the version at the new one. A refused write exits
// with the status Checked gives it; a write that was accepted but brings no answer at the new
// address exits with kExitMismatch, so a script can tell the two apart.
ExitStatus ChangeAddress(const Target& target, std::uint16_t newAddress, const Io& io,
                         Recorder& record) {
    if (!Start(target, io))
        return kExitNoAnswer;
    const std::uint16_t address = target.addresses.front();
    // Has to be read before the change, while the reader still answers at the old address.
    const std::optional<fleet::Serial> serial = record.ReadSerial(target, address);
    const DeviceStatus status = SetReaderAddr(address, newAddress);
    // Recorded under the old address, with the new one in the detail: a move from 5 to 9 is an
    // event for 5 with "address = 9". It tells of the write alone, so it does not wait for the
    // check below.
    record.Record(target, address,
                  WriteEvent(serial, fleet::EventKind::AddressChange, status,
                             QStringLiteral("address = %1").arg(newAddress)));
    const ExitStatus st =
        Checked(io, target, QStringLiteral("changing the RS-485 address"), status);
    if (st != kExitOk)
        return st;
    // The change is verified: the reader must answer at its new address.
    TReaderVersion version{};
    const DeviceStatus check = GetVersion(newAddress, &version);
    if (check != dsOK) {
        Message(io, QStringLiteral("%1: does not answer at its new address %2: %3")
                        .arg(ReaderLabel(target, address))
                        .arg(newAddress)
                        .arg(StatusText(check)));
        return kExitMismatch;
    }
    Report(io, target, {{QStringLiteral("new_address"), newAddress}},
           QStringLiteral("%1: now at RS-485 address %2")
               .arg(ReaderLabel(target, address))
               .arg(newAddress));
    return kExitOk;
}

// ---------------------------------------------------------------- the command line

void AddClock(CLI::App& app, Invocation& run) {
    CLI::App* clock = app.add_subcommand("clock", "Show or set one reader's clock");
    // Exactly one of show, sync and set must follow; "clock" alone is an error.
    clock->require_subcommand(1, 1);
    const auto add = [&](const char* name, const char* what, ClockAction action) {
        CLI::App* command = clock->add_subcommand(name, what);
        // The callback runs during parsing, long after add has returned. CLI11 keeps a reference
        // to the string, so it lives on the heap and the callback's copy of the pointer keeps it
        // alive. The same goes for the option objects below, while run is held by reference and
        // must outlive the parsing.
        auto moment = std::make_shared<std::string>();
        if (action == ClockAction::Set)
            command
                ->add_option("TIME", *moment,
                             "Local date and time, 2026-12-15T09:30:00; with a zone (Z, +01:00) "
                             "that moment in local time")
                ->required();
        auto connection = std::make_shared<ReaderOptions>(command, run);
        auto recording = std::make_shared<RecordOptions>(command);
        command->callback([&run, action, moment, connection, recording] {
            QDateTime when;
            if (action == ClockAction::Set) {
                // A blank between date and time is accepted by making it a T, so "2026-12-15
                // 09:30:00" works when quoted. With a Z at the end, that moment becomes 10:30 on a
                // computer one hour ahead of UTC.
                when = QDateTime::fromString(
                    QString::fromStdString(*moment).replace(QLatin1Char(' '), QLatin1Char('T')),
                    Qt::ISODate);
                // Ends the callback before a target is resolved, so a mistyped time never gets as
                // far as a reader.
                if (!when.isValid())
                    return run.Usage(QStringLiteral("clock set: not a date and time: %1 (give "
                                                    "2026-12-15T09:30:00)")
                                         .arg(QString::fromStdString(*moment)));
                // The reader keeps local time: a moment given in a zone or with an
                // offset is that moment here.
                when = when.toLocalTime();
            }
            if (const std::optional<Target> target = connection->Resolve(run)) {
                // Show changes nothing, so it gets a recorder that is off, whatever --db says.
                Recorder record = action == ClockAction::Show
                                      ? Recorder()
                                      : recording->Open(run.io, connection->SettingsFile());
                run.status = Clock(*target, action, when, run.io, record);
            }
        });
    };
    add("show", "Show the reader's date and time", ClockAction::Show);
    add("sync", "Set the reader's clock to this computer's", ClockAction::Sync);
    add("set", "Set the reader's clock to TIME", ClockAction::Set);
}

void AddReset(CLI::App& app, Invocation& run) {
    CLI::App* command = app.add_subcommand("reset", "Restore one reader's factory settings");
    // Shared for the same reason as the strings of the other commands: the flag is written while
    // parsing, after this function has returned.
    auto yes = std::make_shared<bool>(false);
    command->add_flag("--yes", *yes, "Do not ask");
    auto connection = std::make_shared<ReaderOptions>(command, run);
    auto recording = std::make_shared<RecordOptions>(command);
    command->callback([&run, yes, connection, recording] {
        if (const std::optional<Target> target = connection->Resolve(run)) {
            Recorder record = recording->Open(run.io, connection->SettingsFile());
            run.status = Reset(*target, *yes, run.io, record);
        }
    });
}

void AddPassword(CLI::App& app, Invocation& run) {
    CLI::App* password = app.add_subcommand("password", "Set or clear one reader's web password");
    password->require_subcommand(1, 1);
    // SetPassword and ClearPassword take the same parameters, so one generic lambda can register
    // both and hand the function on to the callback.
    const auto add = [&](const char* name, const char* what, auto function) {
        CLI::App* command = password->add_subcommand(name, what);
        auto connection = std::make_shared<ReaderOptions>(command, run);
        auto recording = std::make_shared<RecordOptions>(command);
        command->callback([&run, connection, recording, function] {
            if (const std::optional<Target> target = connection->Resolve(run)) {
                Recorder record = recording->Open(run.io, connection->SettingsFile());
                run.status = function(*target, run.io, record);
            }
        });
    };
    // The password is not an option of the command, as arguments show up in process lists and
    // shell history.
    add("set", "Set the web password read from standard input", SetPassword);
    add("clear", "Remove the web password", ClearPassword);
}

void AddAddress(CLI::App& app, Invocation& run) {
    CLI::App* command = app.add_subcommand("address", "Change one reader's RS-485 address");
    // Kept as text and parsed in the callback, so that a bad value gets this program's own message
    // instead of a conversion error from CLI11.
    auto newAddress = std::make_shared<std::string>();
    command->add_option("NEW", *newAddress, "The new address, 1 to 254")->required();
    auto connection = std::make_shared<ReaderOptions>(command, run);
    auto recording = std::make_shared<RecordOptions>(command);
    command->callback([&run, newAddress, connection, recording] {
        // Checked before the target is resolved; ChangeAddress relies on getting an address
        // already in range.
        const std::optional<std::uint16_t> to = ParseAddress(*newAddress);
        if (!to)
            return run.Usage(QStringLiteral("NEW: not an address from 1 to 254: %1")
                                 .arg(QString::fromStdString(*newAddress)));
        if (const std::optional<Target> target = connection->Resolve(run)) {
            Recorder record = recording->Open(run.io, connection->SettingsFile());
            run.status = ChangeAddress(*target, *to, run.io, record);
        }
    });
}
} // namespace cli
