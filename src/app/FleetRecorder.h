// The desktop program's side of the fleet inventory: one worker thread with
// its own inventory connection, to which the windows post what they read and
// wrote. Posting never waits; a record that cannot be written is reported,
// never allowed to stop or undo the reader operation it describes.
#pragma once

#include "Commissioning.h"
#include "FleetStore.h"
#include "InventoryRecords.h"
#include "ReaderConfigDevice.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QThread;

class FleetRecorder : public QObject {
    Q_OBJECT

public:
    // settingsFile: where [FLEET] DATABASE is read; empty for the program's own.
    explicit FleetRecorder(QString settingsFile = QString(), QObject* parent = nullptr);
    ~FleetRecorder() override;

    // The program's recorder, or null where no main window made one.
    static FleetRecorder* Instance();

    // The main window has shown: from now on a record starts the worker.
    // Records made before wait, unopened, for that need, the inventory
    // window, or a short while after the main window shows.
    void Shown();

    // ------------------------------------------------ what the reader did
    // A (re)started connection: no serial is known on it yet.
    void ConnectionStarted(bool ethernet);
    // A read-out: the serial when it was read, then the reader was seen;
    // none forgets the serial, so later writes name the connection only.
    void ReadOut(const std::optional<fleet::Serial>& serial, const QString& firmware);
    // A complete read of the whole configuration ("save", "apply").
    void ConfigurationRead(const reader::ReaderConfig& config, const QString& cause);
    // A write to the reader on the current connection: status 0 is success.
    void Write(fleet::EventKind kind, std::uint16_t status, const QString& detail = QString(),
               const QString& verification = QString());
    // The serial read on the current connection, if any: a command that
    // reads the reader again after writing records its writes under this.
    std::optional<fleet::Serial> KnownSerial() const { return serial_; }
    void WriteFor(const std::optional<fleet::Serial>& serial, fleet::EventKind kind,
                  std::uint16_t status, const QString& detail = QString(),
                  const QString& verification = QString());

    // A finished commissioning, with the SHA-256 of its saved report (empty
    // when none was saved).
    void Commissioned(const fleet::Commissioning& c, const QString& pdfSha256);

    // ------------------------------------------------ the window's queries
    // Runs on the worker with the inventory, or null with *error saying why
    // it cannot be reached; a query that fails sets *error. The function it
    // answers runs on the interface thread while `context` lives.
    using Query = std::function<std::function<void()>(FleetStore* inventory, QString* error)>;
    void Ask(QObject* context, Query query);

    // Why the last record was not written; empty once one was again.
    QString LastError() const { return lastError_; }

signals:
    // A record was not written: the first failure after a success (or
    // since the start); the window says why when it asks the inventory.
    void Unreachable();
    // A record was written: what the window shows may have changed.
    void Recorded();

private:
    class Worker;
    struct Gate;

    QString Connection() const;
    void Begin();
    void Dispatch(std::function<void(Worker&)> task);
    void Post(std::function<fleet::Outcome(FleetStore&)> record);
    void Failed(const QString& why);
    void Succeeded();

    QString settingsFile_;
    QThread* thread_ = nullptr;
    Worker* worker_ = nullptr;
    // What was asked before the worker started, in order.
    std::vector<std::function<void(Worker&)>> held_;
    bool shown_ = false;
    std::shared_ptr<Gate> gate_;
    bool ethernet_ = false;
    std::optional<fleet::Serial> serial_;
    QString lastError_;
    bool told_ = false;
};

// A write made by a tool window, recorded by the program's recorder when
// there is one; answers `status`, so it wraps the call that wrote.
std::uint16_t RecordWrite(fleet::EventKind kind, std::uint16_t status,
                          const QString& detail = QString());

// A read of the whole configuration (`cause`: "save", "apply"); only a
// complete one is a version.
void RecordRead(const reader::ReadResult& read, const QString& cause);

// An apply of `wanted` that wrote anything: the event with what was written
// and the read-back's verdict, after the configuration read back.
void RecordApply(const reader::ReaderConfig& wanted, const reader::ApplyResult& result);
