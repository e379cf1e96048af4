#include "FleetRecorder.h"

#include "Location.h"
#include "PrivateModule.h"
#include "Settings.h"
#include "StrngUtils.h"

#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace {

FleetRecorder* theRecorder = nullptr;

// Closing waits this long for records still queued; a server that does not
// answer must not keep the program from ending.
constexpr unsigned long kStopWaitMs = 5000;

// Records of the start-up (the first read-out) wait this long after the
// main window shows, so that opening the inventory is never part of it.
constexpr int kHeldStartMs = 2000;

} // namespace

// Lets the worker hand results to the interface thread only while the
// recorder lives.
struct FleetRecorder::Gate {
    QMutex mutex;
    FleetRecorder* target = nullptr;

    void Deliver(std::function<void(FleetRecorder&)> fn) {
        const QMutexLocker lock(&mutex);
        if (target != nullptr)
            QMetaObject::invokeMethod(
                target, [recorder = target, fn = std::move(fn)] { fn(*recorder); },
                Qt::QueuedConnection);
    }
};

// Lives on the worker thread and owns its connection, opened on first use
// and again after a failure (a server that restarted drops its connections).
// The inventory module is opened there too, so that Qt SQL loads at the first
// need and off the interface thread. Where the inventory and the module are
// comes from the interface thread before the worker starts: the program's
// paths and settings are not the worker's to read.
class FleetRecorder::Worker : public QObject {
public:
    explicit Worker(fleet::Result<fleet::Location> where)
        : where_(std::move(where)), module_(QString::fromLatin1(kFleetStoreModuleFile)) {}

    FleetStore* Open(QString* error) {
        if (store_)
            return store_.get();
        if (!where_.Ok()) {
            *error = where_.error;
            return nullptr;
        }
        const KlxOpenFleetStore open =
            module_.Load() ? module_.Resolve<KlxOpenFleetStore>(kFleetStoreEntry) : nullptr;
        if (open == nullptr) {
            *error = module_.Error();
            return nullptr;
        }
        store_.reset(open(KLX_VERSION, &where_.value, error));
        return store_.get();
    }

    void Drop() { store_.reset(); }

private:
    const fleet::Result<fleet::Location> where_;
    common::PrivateModule module_;
    std::unique_ptr<FleetStore> store_;
};

FleetRecorder::FleetRecorder(QString settingsFile, QObject* parent)
    : QObject(parent), settingsFile_(std::move(settingsFile)), gate_(std::make_shared<Gate>()) {
    gate_->target = this;
    theRecorder = this;
}

FleetRecorder::~FleetRecorder() {
    if (theRecorder == this)
        theRecorder = nullptr;
    {
        const QMutexLocker lock(&gate_->mutex);
        gate_->target = nullptr;
    }
    // Never started: nothing was opened, and nothing is opened now.
    if (thread_ == nullptr)
        return;
    // Behind every record still queued: the connection closes on its own thread.
    Worker* worker = worker_;
    QMetaObject::invokeMethod(
        worker_,
        [worker] {
            worker->Drop();
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    if (thread_->wait(kStopWaitMs)) {
        delete worker_;
        delete thread_;
        return;
    }
    // Given up: a server that answers again lets the worker end, and both
    // go then; one that never does goes with the program.
    connect(thread_, &QThread::finished, worker_, &QObject::deleteLater);
    connect(thread_, &QThread::finished, thread_, &QObject::deleteLater);
}

FleetRecorder* FleetRecorder::Instance() {
    return theRecorder;
}

void FleetRecorder::Shown() {
    shown_ = true;
    if (!held_.empty())
        QTimer::singleShot(kHeldStartMs, this, &FleetRecorder::Begin);
}

// The first real need: the worker starts with where the inventory is, and
// takes what was held, in order.
void FleetRecorder::Begin() {
    if (thread_ != nullptr)
        return;
    worker_ = new Worker(fleet::ChooseLocation(QString(), settingsFile_));
    thread_ = new QThread;
    thread_->setObjectName(QStringLiteral("fleet inventory"));
    worker_->moveToThread(thread_);
    thread_->start(QThread::LowPriority);
    std::vector<std::function<void(Worker&)>> held;
    held.swap(held_);
    for (std::function<void(Worker&)>& task : held)
        Dispatch(std::move(task));
}

void FleetRecorder::Dispatch(std::function<void(Worker&)> task) {
    if (thread_ == nullptr) {
        held_.push_back(std::move(task));
        if (shown_)
            Begin();
        return;
    }
    Worker* worker = worker_;
    QMetaObject::invokeMethod(
        worker_, [worker, task = std::move(task)] { task(*worker); }, Qt::QueuedConnection);
}

// ---------------------------------------------------------------- records

QString FleetRecorder::Connection() const {
    return fleet::ConnectionText(
        reader::Connection{ethernet_, StripSpaces(AppSettings.ReaderIp), AppSettings.Rs485Addr});
}

void FleetRecorder::ConnectionStarted(bool ethernet) {
    ethernet_ = ethernet;
    serial_.reset();
}

void FleetRecorder::ReadOut(const std::optional<fleet::Serial>& serial, const QString& firmware) {
    serial_ = serial;
    if (!serial)
        return;
    const fleet::SeenReader seen{*serial, QString(), firmware, Connection()};
    Post([seen](FleetStore& inventory) { return inventory.RecordSeen(seen); });
}

void FleetRecorder::ConfigurationRead(const reader::ReaderConfig& config, const QString& cause) {
    if (!config.identity.serial)
        return;
    serial_ = *config.identity.serial;
    Post([config, cause](FleetStore& inventory) -> fleet::Outcome {
        return inventory.RecordConfiguration(config, cause);
    });
}

void FleetRecorder::Write(fleet::EventKind kind, std::uint16_t status, const QString& detail,
                          const QString& verification) {
    WriteFor(serial_, kind, status, detail, verification);
}

void FleetRecorder::WriteFor(const std::optional<fleet::Serial>& serial, fleet::EventKind kind,
                             std::uint16_t status, const QString& detail,
                             const QString& verification) {
    fleet::Event event;
    event.serial = serial;
    event.connection = Connection();
    event.kind = kind;
    event.succeeded = status == 0;
    if (status != 0)
        event.status = status;
    event.detail = detail;
    event.verification = verification;
    Post([event](FleetStore& inventory) { return inventory.RecordEvent(event); });
}

void FleetRecorder::Commissioned(const fleet::Commissioning& c, const QString& pdfSha256) {
    Post([c, pdfSha256](FleetStore& inventory) -> fleet::Outcome {
        return inventory.RecordCommissioning(c, pdfSha256);
    });
}

void FleetRecorder::Post(std::function<fleet::Outcome(FleetStore&)> record) {
    const std::shared_ptr<Gate> gate = gate_;
    Dispatch([gate, record = std::move(record)](Worker& worker) {
        QString error;
        FleetStore* inventory = worker.Open(&error);
        if (inventory != nullptr) {
            const fleet::Outcome done = record(*inventory);
            if (done.Ok()) {
                gate->Deliver([](FleetRecorder& r) { r.Succeeded(); });
                return;
            }
            error = done.error;
            worker.Drop();
        }
        gate->Deliver([error](FleetRecorder& r) { r.Failed(error); });
    });
}

void FleetRecorder::Failed(const QString& why) {
    lastError_ = why;
    if (told_)
        return;
    told_ = true;
    emit Unreachable();
}

void FleetRecorder::Succeeded() {
    lastError_.clear();
    told_ = false;
    emit Recorded();
}

// ---------------------------------------------------------------- queries

// The window is a real need: it starts the worker even before the main
// window has shown.
void FleetRecorder::Ask(QObject* context, Query query) {
    const std::shared_ptr<Gate> gate = gate_;
    const QPointer<QObject> receiver(context);
    Dispatch([gate, receiver, query = std::move(query)](Worker& worker) {
        QString error;
        FleetStore* inventory = worker.Open(&error);
        std::function<void()> answer = query(inventory, &error);
        if (!error.isEmpty())
            worker.Drop();
        gate->Deliver([receiver, answer = std::move(answer)](FleetRecorder&) {
            if (receiver)
                answer();
        });
    });
    Begin();
}

std::uint16_t RecordWrite(fleet::EventKind kind, std::uint16_t status, const QString& detail) {
    if (FleetRecorder* recorder = FleetRecorder::Instance())
        recorder->Write(kind, status, detail);
    return status;
}

void RecordRead(const reader::ReadResult& read, const QString& cause) {
    FleetRecorder* recorder = FleetRecorder::Instance();
    if (recorder != nullptr && read.Complete())
        recorder->ConfigurationRead(read.config, cause);
}

namespace {

QString FieldKey(reader::Field field) {
    const reader::FieldInfo& info = reader::Info(field);
    return QString::fromLatin1(info.section) + QLatin1Char('.') + QString::fromLatin1(info.key);
}

QString ValueText(reader::Field field, const std::optional<reader::Value>& value) {
    return value ? reader::FileText(field, *value) : QStringLiteral("(none)");
}

// One "section.key = value" a line for the groups written without failure.
QString WrittenText(const reader::ReaderConfig& wanted, const reader::ApplyResult& result) {
    QStringList lines;
    for (const reader::WriteResult& w : result.written) {
        if (w.status != 0)
            continue;
        for (reader::Field f : reader::FieldsOf(w.group))
            if (wanted.Has(f))
                lines << FieldKey(f) + QStringLiteral(" = ") + ValueText(f, wanted.Get(f));
    }
    return lines.join(QLatin1Char('\n'));
}

QString VerificationText(const reader::ApplyResult& result) {
    if (!result.after)
        return QStringLiteral("not read back");
    if (result.Verified())
        return QStringLiteral("verified");
    QStringList lines;
    for (const reader::Difference& d : result.mismatches)
        lines << QStringLiteral("%1: file %2, reader %3")
                     .arg(FieldKey(d.field), ValueText(d.field, d.before),
                          ValueText(d.field, d.after));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

void RecordApply(const reader::ReaderConfig& wanted, const reader::ApplyResult& result) {
    FleetRecorder* recorder = FleetRecorder::Instance();
    if (recorder == nullptr || result.written.empty())
        return;
    const std::optional<fleet::Serial> serial = recorder->KnownSerial();
    if (result.after)
        RecordRead(*result.after, QStringLiteral("apply"));
    const std::uint16_t status = result.WriteFailed() ? result.written.back().status : 0;
    recorder->WriteFor(serial, fleet::EventKind::Apply, status, WrittenText(wanted, result),
                       VerificationText(result));
}
