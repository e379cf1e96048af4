/*
 * Serves the audit list from a vector kept in order of arrival and read from its end. Records hold
 * indexes into the shared texts, so Clear has to drop both together.
 */
#include "AuditRows.h"

#include "AuditLog.h"

int TAuditRows::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(records_.size());
}

QString TAuditRows::Text(int row, int column) const {
    // With three records, row 0 reads index 2 and row 2 reads index 0. The row must be below
    // rowCount, or the unsigned subtraction wraps.
    const Record& r = records_[records_.size() - 1 - static_cast<std::size_t>(row)];
    switch (column) {
    case colChannel:
        return QString::number(r.channel);
    case colDateTime: {
        TTransactionRec t{};
        t.Year = r.year;
        t.Month = r.month;
        t.Day = r.day;
        t.Hour = r.hour;
        t.Minute = r.minute;
        t.Second = r.second;
        return TransactionTimeText(t);
    }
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
        // The size before the append is the index the new text will get.
        found = textIndex_.insert(eventText, static_cast<std::uint32_t>(texts_.size()));
        texts_.append(eventText);
    }
    // The view is told of row 0 although the record goes to the back.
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
