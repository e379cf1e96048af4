#include "AuditRows.h"

#include "RUtils.h"

namespace {

QString TimeText(int year, int month, int day, int hour, int minute, int second) {
    const QChar dash = QLatin1Char('-');
    const QChar colon = QLatin1Char(':');
    return ZeroPad(day, 2) + dash + ZeroPad(month, 2) + dash + ZeroPad(year % 100, 2) +
           QLatin1Char(' ') + ZeroPad(hour, 2) + colon + ZeroPad(minute, 2) + colon +
           ZeroPad(second, 2);
}

} // namespace

QString TransactionTimeText(const TTransactionRec& t) {
    return TimeText(t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second);
}

QString TagCodeText(std::uint32_t tag) {
    return QStringLiteral("0x") +
           QString::number(tag, 16).toUpper().rightJustified(8, QLatin1Char('0'));
}

int TAuditRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(records_.size());
}

QString TAuditRows::Text(int row, int column) const {
    const Record& r = records_[records_.size() - 1 - static_cast<std::size_t>(row)];
    switch (column) {
    case colChannel:
        return QString::number(r.channel);
    case colDateTime:
        return TimeText(r.year, r.month, r.day, r.hour, r.minute, r.second);
    case colTag:
        return r.tag != 0 ? TagCodeText(r.tag) : QString();
    case colEvent:
        return texts_.at(r.eventText);
    default:
        return {};
    }
}

void TAuditRows::AddTransaction(const TTransactionRec& t, const QString& eventText) {
    auto found = textIndex_.constFind(eventText);
    if (found == textIndex_.cend()) {
        found = textIndex_.insert(eventText, static_cast<std::uint32_t>(texts_.size()));
        texts_.append(eventText);
    }
    beginInsertRows(QModelIndex(), 0, 0);
    records_.push_back(
        {t.TagCode, *found, t.Year, t.Month, t.Day, t.Hour, t.Minute, t.Second, t.Channel});
    endInsertRows();
}

void TAuditRows::Clear() {
    beginResetModel();
    records_.clear();
    records_.shrink_to_fit();
    texts_.clear();
    textIndex_.clear();
    endResetModel();
}
