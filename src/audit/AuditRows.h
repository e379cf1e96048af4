// The transactions of the audit list, newest first, held as compact records:
// a week of traffic (millions of rows) fits, and adding a row at the top costs
// the same however many rows there are. Cell texts are made when asked for;
// each event text is kept once and rows refer to it, so a row keeps the text
// it was listed with.
#pragma once

#include "AuditLog.h"
#include "Controls.h"
#include "Klx45Dll.h"

#include <QHash>

#include <cstdint>
#include <vector>

class TAuditRows : public TListModel {
    Q_OBJECT

public:
    enum Column { colChannel, colDateTime, colTag, colEvent };

    using TListModel::TListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QString Text(int row, int column) const override;

    // Lists t at the top with its event text.
    void AddTransaction(const TTransactionRec& t, const QString& eventText);
    void Clear();

private:
    struct Record {
        std::uint32_t tag;
        std::uint32_t eventText; // index into texts_
        std::uint16_t year;
        std::uint8_t month, day, hour, minute, second, channel;
    };

    // Stored oldest first; row r is record n - 1 - r.
    std::vector<Record> records_;
    QStringList texts_;
    QHash<QString, std::uint32_t> textIndex_;
};
