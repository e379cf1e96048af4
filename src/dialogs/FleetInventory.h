// The fleet inventory window: the readers set up so far, each reader's
// history of configuration versions and events, two configurations side by
// side, labels edited in place and a stored version exported to a file.
// Modeless; every query runs on the recorder's worker, so a database that
// answers slowly or not at all never holds the window up.
#pragma once

#include "Controls.h"
#include "FleetRecorder.h"
#include "Forms.h"

#include <QStringList>

#include <optional>
#include <vector>

class QTableWidget;
class QTableWidgetItem;

class TfrmFleetInventory : public TForm {
    Q_OBJECT

public:
    TfrmFleetInventory(FleetRecorder& recorder, QWidget* parent = nullptr);

    // Shows the window, or brings it to the front, and reads the inventory.
    void ShowInventory();

    // Columns of tblReaders, in order.
    enum ReaderColumn { colSerial, colSite, colGate, colNote, colFirmware, colLastSeen, colCheck };

    TLabel *lblSite, *lblReaders, *lblHistory, *lblCompare, *lblState;
    TComboBox* cbxSite;
    QTableWidget *tblReaders, *tblHistory, *tblCompare;
    TButton *btnRefresh, *btnCompare, *btnExport, *btnClose;

private:
    QTableWidget* CreateTable(const char* name, int columns, QTableWidget* table);
    void FormShow();
    void ShowHeaders();
    void Say(const QString& text);

    void Refresh();
    void ShowReaders(const std::vector<fleet::ReaderRow>& rows, const QStringList& sites);
    void cbxSiteChange();
    std::optional<fleet::Serial> SerialOfRow(int row) const;
    std::vector<fleet::Serial> SelectedReaders() const;
    void tblReadersSelectionChanged();
    void ShowHistory(const fleet::ReaderHistory& history);
    void tblReadersItemChanged(QTableWidgetItem* item);
    std::vector<int> SelectedVersions() const;
    void btnCompareClick();
    void ShowComparison(const fleet::VersionDiff& diff);
    void btnExportClick();
    void Export(const fleet::StoredVersion& version, const QString& fileName);

    FleetRecorder& recorder_;
    bool filling_ = false;     // the tables are being filled: no edits, no selections
    bool refreshHeld_ = false; // a refresh came while a label was typed
    int readersTicket_ = 0, historyTicket_ = 0; // answers to older requests are dropped
    std::optional<fleet::Serial> shown_;        // the reader whose history is shown
};
