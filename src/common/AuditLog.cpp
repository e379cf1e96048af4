/*
 * Formats transactions for display and logging, and appends finished lines to a file that is
 * opened anew for each line.
 */
#include "AuditLog.h"

#include "RUtils.h"

#include <QFile>

QString TransactionTimeText(const TTransactionRec& t) {
    const QChar dash = QLatin1Char('-');
    const QChar colon = QLatin1Char(':');
    // Only the last two digits of the year are kept: 2024 prints as 24.
    return ZeroPad(t.Day, 2) + dash + ZeroPad(t.Month, 2) + dash + ZeroPad(t.Year % 100, 2) +
           QLatin1Char(' ') + ZeroPad(t.Hour, 2) + colon + ZeroPad(t.Minute, 2) + colon +
           ZeroPad(t.Second, 2);
}

QString TagCodeText(std::uint32_t tag) {
    return QStringLiteral("0x") +
           QString::number(tag, 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

QString AuditLogLine(const TTransactionRec& t, const QString& eventText) {
    const QChar tab = QLatin1Char('\t');
    return TransactionTimeText(t) + tab + QString::number(t.Channel) + tab +
           TagCodeText(t.TagCode) + tab + eventText + QStringLiteral("\r\n");
}

bool AppendAuditLogLine(const QString& fileName, const QString& line) {
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    const QByteArray bytes = line.toUtf8();
    // Compares UTF-8 bytes, not characters. The flush pushes out buffered data, so that a failure
    // there reaches the answer too.
    return file.write(bytes) == bytes.size() && file.flush();
}
