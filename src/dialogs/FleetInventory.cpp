/*
 * The window shows readers, the history of the one selected, and a comparison, all read through
 * recorder_.Ask. Each request hands over a work function, which uses the store and values captured
 * beforehand, and gets back a second function that updates the widgets. Since answers can come
 * late, readersTicket_ and historyTicket_ let only the latest request of their kind fill its
 * table. filling_ silences the table handlers during a rebuild, and refreshHeld_ puts a refresh
 * off while a label is being typed. shown_ names the reader whose history is on screen; Export,
 * and Compare for two versions, take their reader from it.
 */
#include "FleetInventory.h"

#include "LcUnitXE.h"
#include "StrngUtils.h"
#include "ToolWindow.h"
#include "TxtConst.h"

#include <QAbstractItemDelegate>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSaveFile>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// An invalid time gives an empty cell. The table sorts its cells as text, and with year first and
// fixed widths that order is also the order of local clock time.
QString TimeText(const QDateTime& t) {
    return t.isValid() ? t.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                       : QString();
}

// Table items are editable by default, so the flag is taken away unless asked for. In the readers'
// table this alone decides which columns open an editor.
QTableWidgetItem* Cell(const QString& text, bool editable = false) {
    auto* item = new QTableWidgetItem(text);
    if (!editable)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// A kind this program does not know is shown by its stored name instead of being dropped. For
// known kinds the enum's value is the index into the word list, so the two must keep the same
// order.
QString EventName(const QString& kind) {
    const std::optional<fleet::EventKind> known = fleet::EventKindFromName(kind);
    return known ? PickWord(ResText(SFleetEventKinds), static_cast<int>(*known)) : kind;
}

// Works on a copy, so the stored text keeps its line breaks. A two-line text "a", "b" becomes "a;
// b", which fits a table row that does not wrap.
QString OneLine(const QString& text) {
    return QString(text).replace(QLatin1Char('\n'), QStringLiteral("; "));
}

// The readers' table tells whether a label is being typed, so that a
// refresh never throws the typing away.
class TReadersTable : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    // state() is protected in Qt's item views, so only a derived class can ask for it.
    bool Editing() const { return state() == EditingState; }
};

// A label's editor is named by its column, so that a screen reader says
// what is being typed.
class TLabelDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        // The base class may return no editor, hence the check. The name is read from the header
        // at each opening, so it follows the titles ShowHeaders has set.
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (editor != nullptr)
            editor->setAccessibleName(
                index.model()->headerData(index.column(), Qt::Horizontal).toString());
        return editor;
    }
};

void Message(const QString& text, TMsgDlgType type) {
    platform::Application()->MessageDlg(text, type, mbOK);
}

// A history entry for the table: versions and events merged, newest first.
struct Entry {
    QDateTime at;
    int version = 0; // a version's number; 0 for an event
    int event = 0;   // an event's id; 0 for a version
    QString what, details, by, result;
};

// An entry of the history table as it stays across a refresh: its version
// or its event, never its row, which a newer entry shifts.
constexpr int kEventRole = Qt::UserRole + 1;

// Reads what ShowHistory stored on the cell of column 0; the other columns do not carry it.
// Version 3 gives (3, 0) and event 17 gives (0, 17), so a version and an event with the same
// number stay apart.
std::pair<int, int> EntryKey(const QTableWidgetItem* item) {
    return {item->data(Qt::UserRole).toInt(), item->data(kEventRole).toInt()};
}

// Turns both lists into one kind of row, then sorts them together. The number that does not apply
// is left 0, which is how the sort, EntryKey and SelectedVersions tell an event from a version.
std::vector<Entry> Entries(const fleet::ReaderHistory& h) {
    std::vector<Entry> out;
    for (const fleet::VersionRow& v : h.versions)
        out.push_back({v.recordedAt, v.version, 0,
                       FormatText(ResText(SFleetVersionEntry), {QString::number(v.version)}),
                       FormatText(ResText(SFleetVersionCause), {v.cause}),
                       v.login + QLatin1Char('@') + v.host, QString()});
    for (const fleet::EventRow& e : h.events) {
        QString details = OneLine(e.detail);
        // The separator is added only when there is something before it: detail "x" and
        // verification "y" give "x; y", while an empty detail gives just "y".
        if (!e.verification.isEmpty())
            details +=
                (details.isEmpty() ? QString() : QStringLiteral("; ")) + OneLine(e.verification);
        const QString result =
            e.succeeded
                ? ResText(SFleetEventDone)
                : FormatText(ResText(SFleetEventFailed),
                             {e.status ? PickWord(ResText(SStatusWords), *e.status) : QString()});
        out.push_back({e.recordedAt, 0, e.id, EventName(e.kind), details,
                       e.login + QLatin1Char('@') + e.host, result});
    }
    // Records queued while the worker was busy are written in one burst and
    // may share their moment: then the event is newer than the version it
    // led to, and a higher number or id is newer.
    const auto rank = [](const Entry& e) {
        // A smaller rank stands higher in the table, so numbers are negated. Events 8 and 9 and
        // version 4 of one moment rank (0,-8), (0,-9) and (1,-4), which puts event 9 first, then
        // event 8, then version 4.
        return e.version == 0 ? std::make_pair(0, -e.event) : std::make_pair(1, -e.version);
    };
    std::sort(out.begin(), out.end(), [&rank](const Entry& a, const Entry& b) {
        return a.at != b.at ? a.at > b.at : rank(a) < rank(b);
    });
    return out;
}

} // namespace

// ---------------------------------------------------------------- creation

TfrmFleetInventory::TfrmFleetInventory(FleetRecorder& recorder, QWidget* parent)
    : TForm(parent), recorder_(recorder) {
    setObjectName(QStringLiteral("frmFleetInventory"));
    setWindowFlag(Qt::Window);
    SetCaption(QStringLiteral("Fleet inventory"));
    SetDesignFont(QStringLiteral("Tahoma"), 8);
    resize(860, 640);

    cbxSite = new TComboBox(this);
    cbxSite->setObjectName(QStringLiteral("cbxSite"));
    lblSite = CreateInputLabel("lblSite", QStringLiteral("&Site:"), cbxSite);
    btnRefresh = CreateButton("btnRefresh", QStringLiteral("&Refresh"), this);
    // Must stay a TReadersTable: ShowReaders casts the pointer to that type without a check to ask
    // whether a label is being edited.
    tblReaders = CreateTable("tblReaders", colCheck + 1, new TReadersTable(this));
    tblReaders->setSortingEnabled(true);
    tblReaders->setItemDelegate(new TLabelDelegate(tblReaders));
    // These triggers apply to the whole table, but an editor opens only on cells made editable,
    // which are site, gate and note.
    tblReaders->setEditTriggers(QAbstractItemView::DoubleClicked |
                                QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::AnyKeyPressed);
    lblReaders = CreateInputLabel("lblReaders", QStringLiteral("R&eaders:"), tblReaders);
    tblHistory = CreateTable("tblHistory", 5, new QTableWidget(this));
    tblHistory->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lblHistory = CreateInputLabel("lblHistory", QStringLiteral("&History of the selected reader:"),
                                  tblHistory);
    btnCompare = CreateButton("btnCompare", QStringLiteral("&Compare"), this);
    btnCompare->SetDefault(true);
    btnExport = CreateButton("btnExport", QStringLiteral("E&xport configuration..."), this);
    tblCompare = CreateTable("tblCompare", 3, new QTableWidget(this));
    tblCompare->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lblCompare = CreateInputLabel("lblCompare", QStringLiteral("C&omparison:"), tblCompare);
    lblState = new TLabel(QString(), this);
    lblState->setObjectName(QStringLiteral("lblState"));
    lblState->setWordWrap(true);
    btnClose = CreateCloseButton("btnClose", this);
    // A table is named by its label only through the accessible name.
    for (TLabel* label : {lblSite, lblReaders, lblHistory, lblCompare})
        label->SetFocusControl(label->buddy());

    auto* filter = new QHBoxLayout;
    filter->addWidget(lblSite);
    filter->addWidget(cbxSite, 1);
    filter->addStretch(1);
    filter->addWidget(btnRefresh);
    auto* actions = new QHBoxLayout;
    actions->addWidget(btnCompare);
    actions->addWidget(btnExport);
    actions->addStretch(1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(lblState, 1);
    bottom->addWidget(btnClose);
    auto* column = new QVBoxLayout(this);
    column->addLayout(filter);
    column->addWidget(lblReaders);
    column->addWidget(tblReaders, 3);
    column->addWidget(lblHistory);
    column->addWidget(tblHistory, 2);
    column->addLayout(actions);
    column->addWidget(lblCompare);
    column->addWidget(tblCompare, 2);
    column->addLayout(bottom);
    for (auto [a, b] : {std::pair<QWidget*, QWidget*>{cbxSite, btnRefresh},
                        {btnRefresh, tblReaders},
                        {tblReaders, tblHistory},
                        {tblHistory, btnCompare},
                        {btnCompare, btnExport},
                        {btnExport, tblCompare},
                        {tblCompare, btnClose}})
        setTabOrder(a, b);

    cbxSite->OnChange = [this] { cbxSiteChange(); };
    btnRefresh->OnClick = [this] { Refresh(); };
    connect(tblReaders, &QTableWidget::itemSelectionChanged, this,
            &TfrmFleetInventory::tblReadersSelectionChanged);
    connect(tblReaders, &QTableWidget::itemChanged, this,
            &TfrmFleetInventory::tblReadersItemChanged);
    // An editor closes after a commit and after a cancel alike. If rows arrived meanwhile,
    // ShowReaders dropped them and left refreshHeld_ set, so the list is asked for anew here;
    // without this the table would stay stale until the next refresh.
    connect(tblReaders->itemDelegate(), &QAbstractItemDelegate::closeEditor, this, [this] {
        if (refreshHeld_)
            Refresh();
    });
    btnCompare->OnClick = [this] { btnCompareClick(); };
    btnExport->OnClick = [this] { btnExportClick(); };
    btnClose->OnClick = [this] { close(); };
    // A hidden window skips the refresh and misses nothing, because FormShow reads everything
    // again when it opens. Both signals need the same signature for this loop to compile.
    for (auto changed : {&FleetRecorder::Recorded, &FleetRecorder::Unreachable})
        connect(&recorder_, changed, this, [this] {
            if (isVisible())
                Refresh();
        });
    OnShow = [this] { FormShow(); };
}

// The caller makes the table, so that the readers' table can be of its own class while all three
// share these settings. Extended selection is needed for choosing two rows to compare, and without
// cell navigation by Tab the key leads out of the table to the next control.
QTableWidget* TfrmFleetInventory::CreateTable(const char* name, int columns, QTableWidget* table) {
    table->setColumnCount(columns);
    table->setObjectName(QString::fromLatin1(name));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setTabKeyNavigation(false);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    table->setWordWrap(false);
    return table;
}

// ---------------------------------------------------------------- showing

// Opened from the menu, the window takes the keyboard, shown for the first
// time too: not every window system gives it to a new window.
void TfrmFleetInventory::ShowInventory() {
    // show() leads to FormShow, which refreshes by itself; only a window already open has to be
    // refreshed here.
    if (isVisible())
        Refresh();
    else
        show();
    raise();
    activateWindow();
}

void TfrmFleetInventory::FormShow() {
    LcTranslateComponent(this);
    ShowHeaders();
    tblReaders->setFocus();
    Refresh();
}

// Column titles are resource strings, so they follow the language chosen.
void TfrmFleetInventory::ShowHeaders() {
    const auto titles = [](const platform::TResStringRec& list, int count) {
        QStringList out;
        for (int i = 0; i < count; ++i)
            out << PickWord(ResText(list), i);
        return out;
    };
    // colCheck is the last column, so colCheck + 1 is the number of columns, as in the
    // constructor.
    tblReaders->setHorizontalHeaderLabels(titles(SFleetReaderColumns, colCheck + 1));
    tblHistory->setHorizontalHeaderLabels(titles(SFleetHistoryColumns, 5));
    // Dashes stand for the two sides until ShowComparison names them. The text is split at spaces,
    // so a space inside a title would push the titles after it one column on.
    tblCompare->setHorizontalHeaderLabels(
        FormatText(ResText(SFleetCompareColumns), {QStringLiteral("-"), QStringLiteral("-")})
            .split(QLatin1Char(' ')));
}

void TfrmFleetInventory::Say(const QString& text) {
    lblState->SetCaption(text);
}

// ---------------------------------------------------------------- the readers

void TfrmFleetInventory::Refresh() {
    Say(ResText(SFleetReading));
    // Numbers this request. If a second refresh raises the counter from 4 to 5 before the first
    // answer is in, that answer still carries 4 and is dropped, whether it brings rows or an
    // error.
    const int ticket = ++readersTicket_;
    // Item 0 of the box stands for all sites, and an index of -1 means no choice; both give no
    // filter. The text is copied now, so a later choice cannot change what this request filters
    // by.
    const std::optional<QString> site =
        cbxSite->ItemIndex() > 0 ? std::optional<QString>(cbxSite->Text()) : std::nullopt;
    recorder_.Ask(
        this, [this, ticket, site](FleetStore* inventory, QString* error) -> std::function<void()> {
            std::vector<fleet::ReaderRow> all;
            // Without a store nothing is read, and the error text passed in decides whether the
            // answer is a failure or an empty list.
            if (inventory != nullptr) {
                fleet::Result<std::vector<fleet::ReaderRow>> listed = inventory->List();
                if (listed.Ok())
                    all = std::move(listed.value);
                else
                    *error = listed.error;
            }
            if (!error->isEmpty())
                return [this, ticket, why = *error] {
                    if (ticket == readersTicket_)
                        Say(FormatText(ResText(SFleetUnreachable), {why}));
                };
            QStringList sites;
            std::vector<fleet::ReaderRow> rows;
            // Sites are gathered from every row before the filter is applied, so the box goes on
            // offering the other sites while one is chosen. A reader without a site adds no entry
            // and appears only under all sites. The site is compared before the row is moved away.
            for (fleet::ReaderRow& r : all) {
                if (!r.site.isEmpty() && !sites.contains(r.site))
                    sites << r.site;
                if (!site || r.site == *site)
                    rows.push_back(std::move(r));
            }
            sites.sort(Qt::CaseInsensitive);
            return [this, ticket, rows = std::move(rows), sites] {
                if (ticket == readersTicket_)
                    ShowReaders(rows, sites);
            };
        });
}

// Keeps the site chosen and the reader selected across a refresh.
void TfrmFleetInventory::ShowReaders(const std::vector<fleet::ReaderRow>& rows,
                                     const QStringList& sites) {
    // Rebuilding now would destroy the open editor. These rows are not kept; the flag makes the
    // end of editing ask for new ones.
    refreshHeld_ = static_cast<TReadersTable*>(tblReaders)->Editing();
    if (refreshHeld_)
        return; // once the label is typed
    // From here until it is cleared, each cell set below would otherwise look like a typed label
    // to tblReadersItemChanged and be sent to the store, and selection changes would ask for
    // histories.
    filling_ = true;
    const QString site = cbxSite->ItemIndex() > 0 ? cbxSite->Text() : QString();
    // Emptying and refilling the box changes its index although nobody chose another site, so its
    // signals are held back meanwhile.
    cbxSite->blockSignals(true);
    cbxSite->clear();
    cbxSite->addItem(ResText(SFleetAllSites));
    cbxSite->addItems(sites);
    // Item 0 is "all sites", so site i of the list is item i + 1. With sites A, B, C, a chosen B
    // has index 1 and becomes item 2; a site not in the list gives -1 and so item 0.
    cbxSite->setCurrentIndex(std::max(0, static_cast<int>(sites.indexOf(site)) + 1));
    cbxSite->blockSignals(false);

    // Taken before the table is cleared: readers are identified by the text of their serial cells,
    // and clearing removes both the cells and the selection.
    const std::vector<fleet::Serial> selected = SelectedReaders();
    const std::optional<fleet::Serial> current = SerialOfRow(tblReaders->currentRow());
    const int currentColumn = std::max(0, tblReaders->currentColumn());
    // With sorting on, setting a cell in the sorted column could move the row at once, and the
    // remaining cells for index i would land in another reader's row.
    tblReaders->setSortingEnabled(false);
    tblReaders->clearContents();
    tblReaders->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
        const fleet::ReaderRow& r = rows[i];
        // This text is more than display: SerialOfRow parses it back to identify the row, so it
        // must stay in the form that ParseSerialHex reads.
        auto* serial = Cell(fleet::SerialHex(r.serial));
        serial->setToolTip(r.serialText);
        tblReaders->setItem(i, colSerial, serial);
        tblReaders->setItem(i, colSite, Cell(r.site, true));
        tblReaders->setItem(i, colGate, Cell(r.gate, true));
        tblReaders->setItem(i, colNote, Cell(r.note, true));
        tblReaders->setItem(i, colFirmware, Cell(r.firmware));
        tblReaders->setItem(i, colLastSeen, Cell(TimeText(r.lastSeen)));
        tblReaders->setItem(
            i, colCheck,
            Cell(!r.lastCheck ? QString()
                 : r.lastCheck->drift
                     ? TimeText(r.lastCheck->at) + QLatin1Char(' ') + ResText(SFleetDrift)
                     : TimeText(r.lastCheck->at) + QLatin1Char(' ') + ResText(SFleetNoDrift)));
    }
    // Switching sorting on sorts the rows at once, after which a row number no longer matches an
    // index into rows. The loop below therefore finds each reader by its serial.
    tblReaders->setSortingEnabled(true);
    tblReaders->resizeColumnsToContents();
    // The cell the keyboard was on stays current: a label just typed is
    // read back without sending the screen reader to another column.
    int currentRow = 0, column = colSerial;
    for (int row = 0; row < tblReaders->rowCount(); ++row) {
        const std::optional<fleet::Serial> s = SerialOfRow(row);
        if (s && std::find(selected.begin(), selected.end(), *s) != selected.end())
            tblReaders->selectionModel()->select(tblReaders->model()->index(row, 0),
                                                 QItemSelectionModel::Select |
                                                     QItemSelectionModel::Rows);
        // Without a current reader before, or if it is gone from the list, nothing matches and the
        // first row's serial column becomes current.
        if (s && s == current) {
            currentRow = row;
            column = currentColumn;
        }
    }
    // NoUpdate moves only the keyboard's cell; the usual way of setting it would replace the
    // selection just restored.
    if (tblReaders->rowCount() > 0)
        tblReaders->setCurrentCell(currentRow, column, QItemSelectionModel::NoUpdate);
    // Cleared before tblReadersSelectionChanged is called at the end, which would otherwise return
    // without doing anything. That call is needed because the selection signals of the rebuild
    // were ignored.
    filling_ = false;
    // A record that failed since is told here with its reason.
    QString state = FormatText(ResText(SFleetReaderCount), {QString::number(rows.size())});
    if (!recorder_.LastError().isEmpty())
        state += QLatin1Char('\n') + ResText(SFleetNotRecorded) + QLatin1Char(' ') +
                 recorder_.LastError();
    Say(state);
    tblReadersSelectionChanged();
}

void TfrmFleetInventory::cbxSiteChange() {
    Refresh();
}

// A row of -1, as when no cell is current, has no item and gives no serial, and so does text that
// does not parse. Callers have to expect both.
std::optional<fleet::Serial> TfrmFleetInventory::SerialOfRow(int row) const {
    const QTableWidgetItem* item = tblReaders->item(row, colSerial);
    return item != nullptr ? fleet::ParseSerialHex(item->text()) : std::nullopt;
}

std::vector<fleet::Serial> TfrmFleetInventory::SelectedReaders() const {
    std::vector<fleet::Serial> out;
    for (const QModelIndex& index : tblReaders->selectionModel()->selectedRows())
        if (const std::optional<fleet::Serial> s = SerialOfRow(index.row()))
            out.push_back(*s);
    return out;
}

// ---------------------------------------------------------------- the history

void TfrmFleetInventory::tblReadersSelectionChanged() {
    if (filling_)
        return;
    const std::vector<fleet::Serial> selected = SelectedReaders();
    // Raised before the selection is looked at, so that selecting none or several readers also
    // outdates a request still under way. Otherwise its late answer would fill the table that was
    // just emptied.
    const int ticket = ++historyTicket_;
    if (selected.size() != 1) {
        // Forgetting the reader together with its rows keeps Export and a comparison of versions
        // from using a reader whose history is no longer shown.
        shown_.reset();
        tblHistory->setRowCount(0);
        return;
    }
    const fleet::Serial serial = selected.front();
    recorder_.Ask(
        this,
        [this, ticket, serial](FleetStore* inventory, QString* error) -> std::function<void()> {
            fleet::ReaderHistory history;
            if (inventory != nullptr) {
                fleet::Result<fleet::ReaderHistory> shown = inventory->Show(serial);
                if (shown.Ok())
                    history = std::move(shown.value);
                else
                    *error = shown.error;
            }
            // The error is carried in the same function as the history, so a single ticket check
            // covers both: a late failure does not overwrite the state line either.
            return [this, ticket, why = *error, history = std::move(history)] {
                if (ticket != historyTicket_)
                    return;
                if (!why.isEmpty())
                    Say(FormatText(ResText(SFleetUnreachable), {why}));
                else
                    ShowHistory(history);
            };
        });
}

// A refresh of the reader shown keeps the entries chosen and the current
// one: a record written meanwhile must not change what Export or Compare takes.
void TfrmFleetInventory::ShowHistory(const fleet::ReaderHistory& history) {
    std::vector<std::pair<int, int>> chosen;
    std::optional<std::pair<int, int>> current;
    // Only a refresh of the same reader keeps the choice. Version numbers such as 1 or 2 can occur
    // for another reader too, and carrying them over would select entries nobody chose. An empty
    // shown_ equals no serial.
    if (shown_ == history.reader.serial) {
        for (const QModelIndex& index : tblHistory->selectionModel()->selectedRows())
            chosen.push_back(EntryKey(tblHistory->item(index.row(), 0)));
        if (const QTableWidgetItem* item = tblHistory->item(tblHistory->currentRow(), 0))
            current = EntryKey(item);
    }
    shown_ = history.reader.serial;
    const std::vector<Entry> entries = Entries(history);
    tblHistory->clearContents();
    tblHistory->setRowCount(static_cast<int>(entries.size()));
    int currentRow = 0;
    for (int i = 0; i < static_cast<int>(entries.size()); ++i) {
        const Entry& e = entries[i];
        auto* at = Cell(TimeText(e.at));
        // Both numbers go on the first cell, one of them 0. EntryKey and SelectedVersions read
        // them from there, so moving them to another column would break keeping the choice,
        // Compare and Export.
        at->setData(Qt::UserRole, e.version);
        at->setData(kEventRole, e.event);
        tblHistory->setItem(i, 0, at);
        tblHistory->setItem(i, 1, Cell(e.what));
        tblHistory->setItem(i, 2, Cell(e.details));
        tblHistory->setItem(i, 3, Cell(e.by));
        tblHistory->setItem(i, 4, Cell(e.result));
        if (current == std::make_pair(e.version, e.event))
            currentRow = i;
    }
    tblHistory->resizeColumnsToContents();
    // For a newly shown reader row 0, the newest entry, becomes current without being selected; a
    // version still has to be chosen before Export accepts it.
    if (tblHistory->rowCount() > 0)
        tblHistory->setCurrentCell(currentRow, 0, QItemSelectionModel::NoUpdate);
    // Each kept key is searched for among the new rows. If version 4 was chosen in row 0 and a
    // newer event now stands there, version 4 is selected again in row 1.
    for (int row = 0; row < tblHistory->rowCount(); ++row)
        if (std::find(chosen.begin(), chosen.end(), EntryKey(tblHistory->item(row, 0))) !=
            chosen.end())
            tblHistory->selectionModel()->select(tblHistory->model()->index(row, 0),
                                                 QItemSelectionModel::Select |
                                                     QItemSelectionModel::Rows);
}

// ---------------------------------------------------------------- labels

// A label typed in place is stored at once; one that is not goes back to
// what the inventory holds.
void TfrmFleetInventory::tblReadersItemChanged(QTableWidgetItem* item) {
    // The signal comes for cells set by the program as well; filling_ lets only changes made
    // outside a rebuild through.
    if (filling_ || item == nullptr)
        return;
    const std::optional<fleet::Serial> serial = SerialOfRow(item->row());
    if (!serial)
        return;
    // Only the field of the edited column is filled in, so the request carries one label and not
    // the row's other two as they happen to be displayed.
    fleet::Labels labels;
    const QString text = item->text();
    switch (item->column()) {
    case colSite:
        labels.site = text;
        break;
    case colGate:
        labels.gate = text;
        break;
    case colNote:
        labels.note = text;
        break;
    default:
        return;
    }
    recorder_.Ask(this,
                  [this, serial = *serial, labels](FleetStore* inventory,
                                                   QString* error) -> std::function<void()> {
                      if (inventory != nullptr) {
                          const fleet::Outcome stored = inventory->SetLabels(serial, labels);
                          if (!stored.Ok())
                              *error = stored.error;
                      }
                      return [this, why = *error] {
                          if (!why.isEmpty())
                              Message(FormatText(ResText(SFleetLabelNotStored), {why}), mtError);
                          // Runs after success and failure alike. After a failure it puts the
                          // stored label back in place of the typed one; after success it also
                          // brings a new site into the box.
                          Refresh();
                      };
                  });
}

// ---------------------------------------------------------------- comparing

std::vector<int> TfrmFleetInventory::SelectedVersions() const {
    // Events carry version 0 and drop out, so choosing version 7, an event and version 4 gives {4,
    // 7}. Sorting makes the lower version the first side of a comparison, whatever the order of
    // selection.
    std::vector<int> out;
    for (const QModelIndex& index : tblHistory->selectionModel()->selectedRows())
        if (const int v = tblHistory->item(index.row(), 0)->data(Qt::UserRole).toInt(); v > 0)
            out.push_back(v);
    std::sort(out.begin(), out.end());
    return out;
}

// Two versions chosen in the history, else two readers chosen in the list.
void TfrmFleetInventory::btnCompareClick() {
    const std::vector<int> versions = SelectedVersions();
    const std::vector<fleet::Serial> readers = SelectedReaders();
    std::optional<fleet::Serial> one = shown_;
    // Two versions of the reader shown are enough even though only one reader is selected then.
    // Two selected readers empty the history, so the two ways of comparing do not compete.
    if (!(versions.size() == 2 && one) && readers.size() != 2) {
        Message(ResText(SFleetChooseTwo), mtInformation);
        return;
    }
    recorder_.Ask(this,
                  [this, versions, readers, one](FleetStore* inventory,
                                                 QString* error) -> std::function<void()> {
                      fleet::VersionDiff diff;
                      if (inventory != nullptr) {
                          // Tests the same condition as the check above, on the copies taken then.
                          // Where it is false, readers is known to hold exactly two entries, so
                          // both indexes exist even if the selection has changed since.
                          fleet::Result<fleet::VersionDiff> found =
                              versions.size() == 2 && one
                                  ? inventory->DiffVersions(*one, versions[0], versions[1])
                                  : inventory->DiffReaders(readers[0], readers[1]);
                          if (found.Ok())
                              diff = std::move(found.value);
                          else
                              *error = found.error;
                      }
                      return [this, why = *error, diff = std::move(diff)] {
                          if (!why.isEmpty())
                              Say(FormatText(ResText(SFleetUnreachable), {why}));
                          else
                              ShowComparison(diff);
                      };
                  });
}

void TfrmFleetInventory::ShowComparison(const fleet::VersionDiff& diff) {
    const auto side = [](const fleet::StoredVersion& v) {
        return FormatText(ResText(SFleetVersionOf),
                          {fleet::SerialHex(v.serial), QString::number(v.info.version)});
    };
    // The titles are passed as a list here, not split from one text, so spaces inside a side's
    // name do no harm.
    tblCompare->setHorizontalHeaderLabels(
        {PickWord(ResText(SFleetCompareColumns), 0), side(diff.before), side(diff.after)});
    // The row count drops surplus rows of an earlier comparison, and the loop replaces every cell
    // of those that remain, so no separate clearing is needed.
    tblCompare->setRowCount(static_cast<int>(diff.differences.size()));
    for (int i = 0; i < static_cast<int>(diff.differences.size()); ++i) {
        const reader::Difference& d = diff.differences[i];
        tblCompare->setItem(i, 0, Cell(reader::FieldName(d.field)));
        tblCompare->setItem(i, 1, Cell(reader::DisplayText(d.field, d.before)));
        tblCompare->setItem(i, 2, Cell(reader::DisplayText(d.field, d.after)));
    }
    tblCompare->resizeColumnsToContents();
    Say(diff.differences.empty()
            ? ResText(SFleetNoDifferences)
            : FormatText(ResText(SFleetCompared), {QString::number(diff.differences.size())}));
}

// ---------------------------------------------------------------- export

void TfrmFleetInventory::btnExportClick() {
    const std::vector<int> versions = SelectedVersions();
    // Counts versions only: an event selected along with a single version does not prevent the
    // export, while two versions do, since one file takes one version.
    if (versions.size() != 1 || !shown_) {
        Message(ResText(SFleetChooseVersion), mtInformation);
        return;
    }
    TOpenDialog dialog(TOpenDialog::Save, this);
    dialog.setObjectName(QStringLiteral("ExportConfigDialog"));
    dialog.SetFilter(ResText(SCfgFileFilter));
    dialog.SetDefaultExt(QStringLiteral("ini"));
    if (!dialog.Execute())
        return;
    const QString fileName = dialog.FileName();
    // Asked before the store is read, so declining costs no request and leaves the file alone.
    if (QFileInfo::exists(fileName) &&
        platform::Application()->MessageDlg(FormatText(ResText(SFleetReplaceFile), {fileName}),
                                            mtConfirmation, mbYesNo) != mrYes)
        return;
    const fleet::Serial serial = *shown_;
    const int wanted = versions.front();
    recorder_.Ask(this,
                  [this, serial, wanted, fileName](FleetStore* inventory,
                                                   QString* error) -> std::function<void()> {
                      fleet::StoredVersion version;
                      if (inventory != nullptr) {
                          fleet::Result<fleet::StoredVersion> found =
                              inventory->Version(serial, wanted);
                          if (found.Ok())
                              version = std::move(found.value);
                          else
                              *error = found.error;
                      }
                      // Nothing has been written up to here: a version that cannot be read is
                      // reported, and a file already at that path stays as it was.
                      return [this, why = *error, version = std::move(version), fileName] {
                          if (!why.isEmpty())
                              Message(FormatText(ResText(SFleetUnreachable), {why}), mtError);
                          else
                              Export(version, fileName);
                      };
                  });
}

// The stored text as it is: it is a reader-configuration file already.
void TfrmFleetInventory::Export(const fleet::StoredVersion& version, const QString& fileName) {
    // QSaveFile writes to a temporary file and puts it in place of the target only on commit. If
    // any step fails, an existing file keeps its old content.
    QSaveFile file(fileName);
    // The order matters: each step runs only if the one before succeeded. A write that took fewer
    // bytes than the text has counts as a failure, so a shortened configuration is never
    // committed.
    if (!file.open(QIODevice::WriteOnly) || file.write(version.text) != version.text.size() ||
        !file.commit()) {
        Message(FormatText(ResText(SCfgSaveFailed), {fileName, file.errorString()}), mtError);
        return;
    }
    Message(FormatText(ResText(SFleetExported), {QString::number(version.info.version),
                                                 fleet::SerialHex(version.serial), fileName}),
            mtInformation);
}
