#include "CommandSupport.h"

#include "Interrupt.h"

#include <QJsonValue>

namespace cli {

ExitStatus ExitForStatus(unsigned status) {
    return status == dsTimeout || status == dsInterfaceError ? kExitNoAnswer : kExitRefused;
}

QString ReaderLabel(const Target& target, std::uint16_t address) {
    return QStringLiteral("reader ") +
           (target.ethernet ? target.readerIp : QString::number(address));
}

QJsonObject ReaderKey(const Target& target, std::uint16_t address) {
    if (target.ethernet)
        return {{QStringLiteral("reader_ip"), target.readerIp}};
    return {{QStringLiteral("address"), address}};
}

QString KeyOf(reader::Field field) {
    const reader::FieldInfo& info = reader::Info(field);
    return QLatin1String(info.section) + QLatin1Char('.') + QLatin1String(info.key);
}

QJsonValue ValueJson(reader::Field field, const std::optional<reader::Value>& value) {
    return value ? QJsonValue(reader::FileText(field, *value)) : QJsonValue();
}

QString ValueText(reader::Field field, const std::optional<reader::Value>& value) {
    return value ? reader::FileText(field, *value) : QStringLiteral("-");
}

ExitStatus ReadFailureExit(const reader::ReadResult& read) {
    if (read.stopped)
        return kExitInterrupted;
    for (const reader::CallResult& c : read.Failures())
        if (c.made)
            return ExitForStatus(c.status);
    return kExitNoAnswer;
}

bool Start(const Target& target, const Io& io) {
    if (StartLibrary(target))
        return true;
    Message(io, QStringLiteral("the device library did not start on the %1 interface")
                    .arg(target.ethernet ? QStringLiteral("Ethernet") : QStringLiteral("RS-485")));
    return false;
}

} // namespace cli
