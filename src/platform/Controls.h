// The standard controls, with the property names that language files use.
// Handlers are plain functions run through platform::Guard, so an exception
// from one becomes a message box and never reaches Qt.
#pragma once

#include "Classes.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableView>

#include <functional>

class QButtonGroup;
class QGridLayout;
class QHBoxLayout;
class QMenuBar;
class QToolButton;

using TNotifyEvent = std::function<void()>;
// A typed character; setting it to 0 discards it.
using TKeyPressEvent = std::function<void(QChar& key)>;

class TLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)

public:
    explicit TLabel(const QString& caption = QString(), QWidget* parent = nullptr);
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption);
    QString Hint() const { return toolTip(); }
    void SetHint(const QString& hint) { setToolTip(hint); }

    // The input this label names: it takes the focus on the label's
    // accelerator, and screen readers call it by the label's caption, now
    // and after every change of the caption. Give the label the control's
    // parent: a combo box on Linux is named only through that relation.
    void SetFocusControl(QWidget* control);
    QWidget* FocusControl() const { return buddy(); }

    // Lets the mouse select the caption for copying. Selection needs a text
    // document per label, so it is made when the mouse first comes over the
    // label or presses on it.
    void SetSelectableByMouse() { selectableByMouse_ = true; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void MakeSelectable();

    bool selectableByMouse_ = false;
};

class TAction;

// What a control takes over from its action.
struct TActionState {
    QString caption, hint;
    bool enabled = true, visible = true;
    QKeySequence shortcut;
};

namespace platform {

// Binds a control to an action: `apply` gets every property at once, then on
// each change of the action only what changed (`before` holds the last
// state), so a change of caption does not undo a control's own decision
// about its visibility or state.
void FollowAction(QObject* control, TAction* action,
                  std::function<void(const TActionState& now, const TActionState* before)> apply);

} // namespace platform

class TButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(bool Default READ Default WRITE SetDefault)
    Q_PROPERTY(bool Cancel READ Cancel WRITE SetCancel)
    Q_PROPERTY(int ModalResult READ ModalResult WRITE SetModalResult)

public:
    explicit TButton(const QString& caption = QString(), QWidget* parent = nullptr);
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }
    QString Hint() const { return toolTip(); }
    void SetHint(const QString& hint) { setToolTip(hint); }
    bool Default() const { return default_; }
    void SetDefault(bool value);
    bool Cancel() const { return cancel_; }
    void SetCancel(bool value) { cancel_ = value; }
    // A button with a modal result closes its modal window with that result.
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int result) { modalResult_ = result; }

    // Takes caption, hint, enabled and visible state from the action, and
    // runs it when clicked.
    void SetAction(TAction* action);

    TNotifyEvent OnClick;

private:
    void Clicked();

    bool default_ = false;
    bool cancel_ = false;
    int modalResult_ = 0;
    TAction* action_ = nullptr;
};

// A button with a glyph; the standard kinds bring their caption and result.
namespace platform {
enum class TGlyph { Tick, Cross };
// A small glyph for a button, drawn rather than read from image files: reading
// the style's icons loads the image format plugins at start.
QIcon GlyphIcon(TGlyph glyph);

// Runs `prepare` once, as `widget` is first shown, before it is drawn: for
// work that loads what a window made at start-up needs only once it opens,
// such as a font of its own.
void WhenFirstShown(QWidget* widget, std::function<void()> prepare);
} // namespace platform

class TBitBtn : public TButton {
    Q_OBJECT

public:
    enum Kind { bkCustom, bkOK, bkCancel };
    explicit TBitBtn(Kind kind = bkCustom, QWidget* parent = nullptr);
};

class TEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)

public:
    explicit TEdit(QWidget* parent = nullptr);
    QString Text() const { return text(); }
    // Shown whole, also when longer than MaxLength.
    void SetText(const QString& t);
    QString Hint() const { return toolTip(); }
    void SetHint(const QString& hint) { setToolTip(hint); }
    // The most characters the user can type; 0 for no limit. Text set by the
    // program is not cut to it.
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int length);
    // QLineEdit's limit cuts text set by the program too: use SetMaxLength.
    void setMaxLength(int) = delete;

    TKeyPressEvent OnKeyPress;
    TNotifyEvent OnChange;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Lets the line edit hold the text it has now, and no more than
    // MaxLength once the user has shortened it.
    void FitLimitTo(qsizetype length);

    int maxLength_ = 0;
};

// An edit with a fixed pattern: digits and literals, as the IP and MAC fields use.
class TMaskEdit : public TEdit {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)

public:
    // Digit places take the ASCII digits 0 to 9 only.
    explicit TMaskEdit(QWidget* parent = nullptr);
    // The text as shown: literals kept, empty places as blanks.
    QString Text() const { return displayText(); }
    // mask: '9' an optional digit, '0' a required digit, 'a' an optional
    // letter or digit, '\' makes the next character a literal; ";1;c" keeps
    // literals in the text and shows empty places as c.
    void SetEditMask(const QString& mask);
};

class TUpDown;

class TSpinEdit : public QSpinBox {
    Q_OBJECT
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)

public:
    explicit TSpinEdit(QWidget* parent = nullptr);
    QString Hint() const { return toolTip(); }
    void SetHint(const QString& hint) { setToolTip(hint); }
    void SetRange(int min, int max) { setRange(min, max); }
    int Value() const { return value(); }
    void SetValue(int v) { setValue(v); }
};

// Arrow buttons bound to an edit: holds a position within Min..Max and shows
// it in the edit; a number typed into the edit counts when it lies in range.
class TUpDown : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(int Position READ Position WRITE SetPosition)

public:
    explicit TUpDown(QWidget* parent = nullptr);
    QString Hint() const { return toolTip(); }
    void SetHint(const QString& hint) { setToolTip(hint); }

    void SetAssociate(TEdit* edit);
    TEdit* Associate() const { return associate_; }
    void SetRange(int min, int max);
    int Min() const { return min_; }
    int Max() const { return max_; }
    // The number in the edit when it is one within range, else the last valid position.
    int Position() const;
    void SetPosition(int position);

private:
    void Step(int delta);

    TEdit* associate_ = nullptr;
    QToolButton* up_ = nullptr;
    QToolButton* down_ = nullptr;
    int min_ = 0;
    int max_ = 100;
    mutable int position_ = 0;
};

class TCheckBox : public QCheckBox {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(bool Checked READ Checked WRITE SetChecked)

public:
    explicit TCheckBox(const QString& caption = QString(), QWidget* parent = nullptr);
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }
    QString Hint() const { return toolTip(); }
    void SetHint(const QString& hint) { setToolTip(hint); }
    bool Checked() const { return isChecked(); }
    // A change from code runs OnClick as a click does.
    void SetChecked(bool checked) { setChecked(checked); }

    TNotifyEvent OnClick;
};

class TGroupBox : public QGroupBox {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)

public:
    explicit TGroupBox(const QString& caption = QString(), QWidget* parent = nullptr);
    QString Caption() const { return title(); }
    void SetCaption(const QString& caption) { setTitle(caption); }
    QString Hint() const { return toolTip(); }
    void SetHint(const QString& hint) { setToolTip(hint); }
};

// A group of radio buttons made from Items; a change of ItemIndex, from code
// or by the user, runs OnClick.
class TRadioGroup : public TGroupBox {
    Q_OBJECT
    Q_PROPERTY(TStrings* Items READ Items)
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)

public:
    explicit TRadioGroup(const QString& caption = QString(), QWidget* parent = nullptr);
    TStrings* Items() const { return items_; }
    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int index);
    void SetColumns(int columns);

    TNotifyEvent OnClick;

private:
    void Rebuild();

    TStrings* items_;
    QButtonGroup* buttons_;
    QGridLayout* grid_;
    int columns_ = 1;
    int itemIndex_ = -1;
};

class TPanel : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)

public:
    explicit TPanel(QWidget* parent = nullptr);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption) { caption_ = caption; }
    QString Hint() const { return toolTip(); }
    void SetHint(const QString& hint) { setToolTip(hint); }

private:
    QString caption_;
};

// A combo box whose items may carry an integer object; OnChange runs only for
// the user's choices and typing, never for a selection made from code.
class TComboBox : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(TStrings* Items READ Items)
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)
    Q_PROPERTY(int ItemIndex READ ItemIndex WRITE SetItemIndex)

public:
    explicit TComboBox(QWidget* parent = nullptr);
    TStrings* Items() const { return items_; }
    QString Text() const { return currentText(); }
    void SetText(const QString& text) { setEditText(text); }
    QString Hint() const { return toolTip(); }
    void SetHint(const QString& hint) { setToolTip(hint); }
    int ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int index);
    void AddObject(const QString& text, qintptr object);
    // Many items at once: the list is rebuilt once, not per item.
    void AddObjects(const QStringList& texts, const QList<qintptr>& objects);
    qintptr Object(int index) const;

    TNotifyEvent OnChange;

private:
    void SyncFromItems();

    TStrings* items_;
    QList<qintptr> objects_;
    bool syncing_ = false;
};

class TMemo : public QPlainTextEdit {
    Q_OBJECT
    Q_PROPERTY(TStrings* Lines READ Lines)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)

public:
    explicit TMemo(QWidget* parent = nullptr);
    TStrings* Lines() const { return lines_; }
    QString Hint() const { return toolTip(); }
    void SetHint(const QString& hint) { setToolTip(hint); }

private:
    TStrings* lines_;
};

class TTabSheet : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)

public:
    explicit TTabSheet(QWidget* parent = nullptr);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption) { caption_ = caption; }
    QString Hint() const { return toolTip(); }
    void SetHint(const QString& hint) { setToolTip(hint); }

private:
    QString caption_;
};

// Pages without tabs: one page is shown at a time, chosen from code.
class TPageControl : public QStackedWidget {
    Q_OBJECT
    Q_PROPERTY(int ActivePageIndex READ ActivePageIndex WRITE SetActivePageIndex)

public:
    explicit TPageControl(QWidget* parent = nullptr);
    TTabSheet* AddPage(TTabSheet* page);
    int ActivePageIndex() const { return currentIndex(); }
    void SetActivePageIndex(int index) { setCurrentIndex(index); }
    int PageCount() const { return count(); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};

class TListColumn : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)

public:
    explicit TListColumn(QObject* parent = nullptr) : TCollectionItem(parent) {}
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    int Width() const { return width_; }
    void SetWidth(int width);
    Qt::Alignment Alignment() const { return alignment_; }
    void SetAlignment(Qt::Alignment alignment);

private:
    QString caption_;
    int width_ = 50;
    Qt::Alignment alignment_ = Qt::AlignLeft;
};

// The rows behind a list view. The view gives it the column captions and
// alignments; a subclass answers the rows and the text of each cell.
class TListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TListModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    void SetColumns(const QStringList& captions, const QList<Qt::Alignment>& alignments);
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    // The text of a cell of a row within rowCount().
    virtual QString Text(int row, int column) const = 0;

private:
    QStringList captions_;
    QList<Qt::Alignment> alignments_;
};

// Rows of texts, as a list view holds them unless given a model of its own.
class TListItems : public TListModel {
    Q_OBJECT

public:
    using TListModel::TListModel;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QString Text(int row, int column) const override;

    void InsertRow(int index, const QStringList& texts);
    QStringList Row(int index) const;
    void Clear();

private:
    QList<QStringList> rows_;
};

// A report-style list: columns with captions, rows from a model.
class TListView : public QTableView {
    Q_OBJECT
    Q_PROPERTY(TCollection* Columns READ Columns)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)

public:
    explicit TListView(QWidget* parent = nullptr);
    TCollection* Columns() const { return columns_; }
    TListColumn* AddColumn(const QString& caption, int width);
    QString Hint() const { return toolTip(); }
    void SetHint(const QString& hint) { setToolTip(hint); }

    // Replaces the text rows by `rows`, which the view does not own.
    void SetRows(TListModel* rows);
    TListModel* Rows() const { return rows_; }

    // The text rows (the view's own model only).
    void InsertRow(int index, const QStringList& texts) { items_->InsertRow(index, texts); }
    void AddRow(const QStringList& texts) { InsertRow(RowCount(), texts); }
    int RowCount() const { return rows_->rowCount(); }
    QStringList Row(int index) const;
    void ClearRows() { items_->Clear(); }

private:
    void SyncColumns();

    TCollection* columns_;
    TListItems* items_;
    TListModel* rows_;
};

class TStatusPanel : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)

public:
    explicit TStatusPanel(QObject* parent = nullptr) : TCollectionItem(parent) {}
    QString Text() const { return text_; }
    void SetText(const QString& text);
    int Width() const { return width_; }
    void SetWidth(int width);

private:
    QString text_;
    int width_ = 50;
};

// A status line of fixed-width panels.
class TStatusBar : public QFrame {
    Q_OBJECT
    Q_PROPERTY(TCollection* Panels READ Panels)
    Q_PROPERTY(QString SimpleText READ SimpleText WRITE SetSimpleText)

public:
    explicit TStatusBar(QWidget* parent = nullptr);
    TCollection* Panels() const { return panels_; }
    TStatusPanel* AddPanel(int width);
    TStatusPanel* Panel(int index) const;
    QString SimpleText() const { return simpleText_; }
    void SetSimpleText(const QString& text);

private:
    void SyncPanels();

    TCollection* panels_;
    QHBoxLayout* row_;
    QList<QLabel*> labels_;
    QString simpleText_;
};

class TProgressBar : public QProgressBar {
    Q_OBJECT
    Q_PROPERTY(int Position READ Position WRITE SetPosition)

public:
    explicit TProgressBar(QWidget* parent = nullptr);
    int Position() const { return value(); }
    void SetPosition(int position) { setValue(position); }
};

class TDateTimePicker : public QDateTimeEdit {
    Q_OBJECT
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)

public:
    enum Kind { dtkDate, dtkTime };
    explicit TDateTimePicker(Kind kind, QWidget* parent = nullptr);
    QString Hint() const { return toolTip(); }
    void SetHint(const QString& hint) { setToolTip(hint); }
};

// A command with a caption and a hint that menu items and buttons take over.
class TAction : public QAction {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)

public:
    explicit TAction(const QString& caption, const QString& hint, QObject* parent);
    QString Caption() const { return text(); }
    void SetCaption(const QString& caption) { setText(caption); }
    QString Hint() const { return toolTip(); }
    void SetHint(const QString& hint);

    // Runs OnExecute when the action is enabled; answers whether it ran.
    bool Execute();

    TNotifyEvent OnExecute;
};

// Groups a window's actions.
class TActionList : public QObject {
    Q_OBJECT

public:
    explicit TActionList(QObject* parent) : QObject(parent) {}
};

namespace platform {
// Gives every entry of a menu or menu bar a distinct accelerator, chosen from
// the entries' current captions: a letter that the caption marks with '&',
// else the first free initial of a word, else the first free letter or digit.
void AssignAccelerators(QWidget* menu);
} // namespace platform

// A menu entry; with an action it shows the action's caption and hint and runs it.
// Its Alt-letter accelerator is chosen from the caption among the entries of
// its menu; it is part of what is shown, never of Caption.
class TMenuItem : public QAction {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)

public:
    explicit TMenuItem(const QString& caption, QObject* parent);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    QString Hint() const { return toolTip(); }
    void SetHint(const QString& hint);
    void SetAction(TAction* action);
    // Makes this item a submenu and answers the submenu's entries' parent.
    QMenu* SubMenu();
    TMenuItem* Add(TMenuItem* item);
    void AddSeparator();

private:
    QString caption_;
    TAction* action_ = nullptr;
    QMenu* menu_ = nullptr;
};

// The menu bar of a form; the form's client area lies below it.
class TMainMenu : public QObject {
    Q_OBJECT

public:
    explicit TMainMenu(QWidget* form);
    QMenuBar* Bar() const { return bar_; }
    TMenuItem* Add(TMenuItem* item);

private:
    QMenuBar* bar_;
};

// File dialogs; a test may answer them through a hook.
class TOpenDialog : public QObject {
    Q_OBJECT

public:
    enum Mode { Open, Save };
    TOpenDialog(Mode mode, QObject* parent);
    // "Description|*.ext" pairs, as the filter is written.
    void SetFilter(const QString& filter) { filter_ = filter; }
    void SetDefaultExt(const QString& ext) { defaultExt_ = ext; }
    // The folder the dialog opens in; empty: where the file dialog chooses.
    void SetInitialDir(const QString& dir) { initialDir_ = dir; }
    bool Execute();
    QString FileName() const { return fileName_; }

    using Hook = std::function<bool(const TOpenDialog&, QString& fileName)>;
    static void SetHook(Hook hook);

    QString Filter() const { return filter_; }
    QString DefaultExt() const { return defaultExt_; }

private:
    Mode mode_;
    QString filter_;
    QString defaultExt_;
    QString initialDir_;
    QString fileName_;
};
