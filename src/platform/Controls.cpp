/*
 * Wraps Qt widgets so that window code and language files can address them through captions,
 * items, columns and panels. The wrappers hold this data themselves and push it into the Qt
 * widget: string lists and collections emit Changed, and the control that owns them updates its
 * view at once. User input runs the other way, through handlers such as OnClick and OnChange that
 * are called inside Guard. Buttons and menu items can also follow a shared TAction, which then
 * supplies their state and their handler. Menu captions pass through a common accelerator
 * assignment when an item is added or renamed.
 */
#include "Controls.h"

#include "Forms.h"

#include <QButtonGroup>
#include <QEnterEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadioButton>
#include <QSet>
#include <QToolButton>
#include <QVBoxLayout>
#include <QValidator>

#include <memory>

using platform::Guard;

TLabel::TLabel(const QString& caption, QWidget* parent) : QLabel(caption, parent) {}

// A screen reader's name for a control: the caption without its accelerator mark.
static QString AccessibleText(const QString& caption) {
    // A mark is skipped and the character after it copied as it is, so "&Open" gives "Open" and "A
    // && B" gives "A & B". A lone '&' at the very end has nothing to mark and stays.
    QString text;
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (caption.at(i) == QLatin1Char('&') && i + 1 < caption.size())
            ++i;
        text += caption.at(i);
    }
    return text;
}

void TLabel::SetCaption(const QString& caption) {
    setText(caption);
    // The control named by this label takes its accessible name from the caption, so a new
    // caption, as after a language change, has to reach it too.
    if (QWidget* control = buddy())
        control->setAccessibleName(AccessibleText(caption));
}

// Names the control from the current caption. SetCaption does the same for later captions, so the
// two may be called in either order.
void TLabel::SetFocusControl(QWidget* control) {
    setBuddy(control);
    if (control != nullptr)
        control->setAccessibleName(AccessibleText(text()));
}

// Applies the text interaction flag late, when the mouse first enters or presses the label. The
// flag test makes repeated calls do nothing.
void TLabel::MakeSelectable() {
    if (selectableByMouse_ && !textInteractionFlags().testFlag(Qt::TextSelectableByMouse))
        setTextInteractionFlags(Qt::TextSelectableByMouse);
}

void TLabel::enterEvent(QEnterEvent* event) {
    MakeSelectable();
    QLabel::enterEvent(event);
}

void TLabel::mousePressEvent(QMouseEvent* event) {
    // Comes before the base handler so that this very press can already begin a selection.
    MakeSelectable();
    QLabel::mousePressEvent(event);
}

namespace platform {

static TActionState StateOf(const TAction* action) {
    // QAction::changed does not say what changed, so FollowAction compares two of these snapshots
    // to find out.
    return {action->Caption(), action->Hint(), action->isEnabled(), action->isVisible(),
            action->shortcut()};
}

void FollowAction(QObject* control, TAction* action,
                  std::function<void(const TActionState& now, const TActionState* before)> apply) {
    // The snapshot is shared with the lambda and outlives this call. The first apply gets no
    // earlier state, which tells the callback to set everything; later ones get the state before
    // the change, and the snapshot is replaced only after apply has returned.
    auto last = std::make_shared<TActionState>(StateOf(action));
    apply(*last, nullptr);
    // The control is the connection's context object, so the connection ends with it and apply is
    // not called for a destroyed control.
    QObject::connect(action, &QAction::changed, control, [action, last, apply] {
        const TActionState now = StateOf(action);
        apply(now, last.get());
        *last = now;
    });
}

} // namespace platform

TButton::TButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
    // In a dialog Qt would otherwise let a focused push button take over as the default button;
    // here that role is given by SetDefault alone.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, [this] { Guard([this] { Clicked(); }); });
}

void TButton::SetDefault(bool value) {
    default_ = value;
    setDefault(value); // drawn as the default button
}

// Comparing with the action's earlier state, not with the button's, means a text or hint set
// directly on the button stays until that same field of the action changes. The action must not be
// null, since its state is read at once.
void TButton::SetAction(TAction* action) {
    action_ = action;
    platform::FollowAction(this, action,
                           [this](const TActionState& now, const TActionState* before) {
                               if (before == nullptr || before->caption != now.caption)
                                   setText(now.caption);
                               if (before == nullptr || before->hint != now.hint)
                                   setToolTip(now.hint);
                               if (before == nullptr || before->enabled != now.enabled)
                                   setEnabled(now.enabled);
                               if (before == nullptr || before->visible != now.visible)
                                   setVisible(now.visible);
                           });
}

// The action takes precedence over OnClick. The modal result is read after the handler has run, so
// a handler can still change it, and a handler that throws leaves the form without a result.
void TButton::Clicked() {
    if (action_ != nullptr)
        action_->Execute();
    else if (OnClick)
        OnClick();
    if (modalResult_ != mrNone)
        if (auto* form = qobject_cast<TForm*>(platform::OwnerOf(this)))
            form->SetModalResult(modalResult_);
}

namespace platform {

// Draws the glyph at run time in a transparent square of 16 by 16 pixels; the path coordinates
// below are in those pixels.
QIcon GlyphIcon(TGlyph glyph) {
    static constexpr int kSide = 16;
    QPixmap pixmap(kSide, kSide);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    if (glyph == TGlyph::Tick) {
        painter.setPen(
            QPen(QColor(0x1e, 0x7d, 0x32), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        path.moveTo(3, 8.5);
        path.lineTo(6.5, 12);
        path.lineTo(13, 4);
    } else {
        painter.setPen(QPen(QColor(0xc6, 0x28, 0x28), 2.5, Qt::SolidLine, Qt::RoundCap));
        path.moveTo(4, 4);
        path.lineTo(12, 12);
        path.moveTo(12, 4);
        path.lineTo(4, 12);
    }
    painter.drawPath(path);
    // Painting has to end before the pixmap is handed to the icon, so that no painter is still
    // active on it.
    painter.end();
    return QIcon(pixmap);
}

namespace {

// A one-shot event filter that is a child of the widget it watches, so it is freed with the widget
// even if that is never shown.
class TFirstShow final : public QObject {
public:
    TFirstShow(QWidget* widget, std::function<void()> prepare)
        : QObject(widget), prepare_(std::move(prepare)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            // Removed before prepare_ runs, so a further show event caused by it cannot start it
            // again. deleteLater() is needed because this object's own function is still running
            // and prepare_ is its member.
            watched->removeEventFilter(this);
            deleteLater();
            prepare_();
        }
        // The show event goes on to the widget, which therefore handles it with the preparation
        // already done.
        return false;
    }

private:
    std::function<void()> prepare_;
};

} // namespace

void WhenFirstShown(QWidget* widget, std::function<void()> prepare) {
    // The widget owns the filter through the parent link, so the pointer need not be kept.
    new TFirstShow(widget, std::move(prepare));
}

} // namespace platform

// The OK and Cancel kinds carry a modal result, so TButton::Clicked can end the form without any
// handler. bkCustom leaves caption, icon and result to the caller.
TBitBtn::TBitBtn(Kind kind, QWidget* parent) : TButton(QString(), parent) {
    switch (kind) {
    case bkOK:
        SetCaption(QStringLiteral("OK"));
        setIcon(platform::GlyphIcon(platform::TGlyph::Tick));
        SetDefault(true);
        SetModalResult(mrOk);
        break;
    case bkCancel:
        SetCaption(QStringLiteral("Cancel"));
        setIcon(platform::GlyphIcon(platform::TGlyph::Cross));
        SetCancel(true);
        SetModalResult(mrCancel);
        break;
    case bkCustom:
        break;
    }
}

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) {
    // textEdited reports the user's edits and not setText(), so OnChange stays quiet when the
    // program sets the text. The limit is refitted first, before the handler can look at the edit.
    connect(this, &QLineEdit::textEdited, this, [this] {
        FitLimitTo(text().size());
        if (OnChange)
            Guard(OnChange);
    });
}

void TEdit::SetText(const QString& t) {
    // Raising the limit has to come before setText(), which would otherwise cut a longer text.
    FitLimitTo(t.size());
    setText(t);
}

void TEdit::SetMaxLength(int length) {
    // Zero or a negative length means no limit of our own.
    maxLength_ = std::max(0, length);
    FitLimitTo(text().size());
}

// QLineEdit cuts whatever it is given to its limit, so the limit follows a
// longer text set by the program and falls back as the user shortens it.
void TEdit::FitLimitTo(qsizetype length) {
    constexpr int kNoLimit = 32767; // QLineEdit's own default
    const int limit = maxLength_ > 0 ? maxLength_ : kNoLimit;
    // With a maximum of 10, a text of 15 set by the program raises the limit to 15; shortened to
    // 12 it becomes 12, and at 8 it is back to 10. The user can thus shorten an overlong text but
    // not lengthen it.
    const int wanted = std::max(limit, static_cast<int>(std::min<qsizetype>(length, kNoLimit)));
    if (QLineEdit::maxLength() == wanted)
        return;
    const int cursor = cursorPosition(); // a new limit puts the cursor at the end
    QLineEdit::setMaxLength(wanted);
    setCursorPosition(cursor);
}

// A key that types a character, as a key filter sees them: Backspace, Enter,
// Esc and Tab count; Delete, the arrows, Home, End and the other editing keys
// do not, whatever text the platform gives them (X11 gives Delete "\x7f").
static bool IsTypedCharacter(const QKeyEvent& event) {
    // Ctrl combinations can carry a control character as their text. Leaving them out keeps Ctrl+C
    // and the like away from the key filter, so they reach the edit unchanged.
    if (event.text().size() != 1 || (event.modifiers() & Qt::ControlModifier))
        return false;
    switch (event.key()) {
    case Qt::Key_Delete:
    case Qt::Key_Insert:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Clear:
        return false;
    default:
        return event.text().at(0) != QChar(0x7f);
    }
}

// OnKeyPress gets the character by reference and decides its fate: left alone it is typed, set to
// null it is swallowed, and changed it is typed in its new form.
void TEdit::keyPressEvent(QKeyEvent* event) {
    const QString typed = event->text();
    if (OnKeyPress && IsTypedCharacter(*event)) {
        QChar key = typed.at(0);
        Guard([&] { OnKeyPress(key); });
        if (key.isNull()) {
            // Accepted so that the swallowed key does not travel on to the parent widget, where
            // Enter or Esc could still act.
            event->accept();
            return;
        }
        if (key != typed.at(0)) {
            // The event's text cannot be exchanged in place, so a copy carries the new character.
            // The key code stays that of the pressed key; the edit inserts the text, so a comma
            // turned into a point arrives as a point.
            QKeyEvent replaced(event->type(), event->key(), event->modifiers(), QString(key));
            QLineEdit::keyPressEvent(&replaced);
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

namespace {

// The mask's digit places take any Unicode number ("²", "٣"); the reader and
// the conversions know only 0 to 9.
class TAsciiDigitsValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& /*pos*/) const override {
        // Rejects characters that Unicode counts as numbers but that lie outside 0 to 9. Letters,
        // literals and blanks pass, and an unfinished entry is not refused here.
        for (QChar c : input)
            if (c.isNumber() && (c < QLatin1Char('0') || c > QLatin1Char('9')))
                return Invalid;
        return Acceptable;
    }
};

} // namespace

TMaskEdit::TMaskEdit(QWidget* parent) : TEdit(parent) {
    setValidator(new TAsciiDigitsValidator(this));
}

// Turns a mask of the form pattern;flag;blank into Qt's syntax; the middle part is not used. For
// example "!99/99;1;_" becomes "00\/00;_": the '!' is dropped, each 9 becomes Qt's optional digit,
// the slash is escaped, and the underscore shows empty places.
void TMaskEdit::SetEditMask(const QString& mask) {
    const QStringList parts = mask.split(QLatin1Char(';'));
    const QString pattern = parts.value(0);
    // Without a third part, or with an empty one, the blank is a space.
    const QChar blank = parts.size() > 2 && !parts.at(2).isEmpty() ? parts.at(2).at(0) : QChar(' ');
    QString qt;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern.at(i);
        // These marks hold no place in the text; in the last branch below they would turn into
        // visible literals.
        if (c == QLatin1Char('!') || c == QLatin1Char('>') || c == QLatin1Char('<'))
            continue;
        // An escaped character is copied together with its backslash and is not translated. A
        // backslash at the very end has nothing to escape and falls through to become a literal
        // itself.
        if (c == QLatin1Char('\\') && i + 1 < pattern.size()) {
            qt += QLatin1Char('\\');
            qt += pattern.at(++i);
        } else if (c == QLatin1Char('9')) {
            qt += QLatin1Char('0'); // optional digit
        } else if (c == QLatin1Char('0')) {
            qt += QLatin1Char('9'); // required digit
        } else if (c == QLatin1Char('a')) {
            qt += QLatin1Char('n');
        } else if (c == QLatin1Char('A')) {
            qt += QLatin1Char('N');
        } else {
            // The remaining characters are escaped even when they look harmless, because Qt gives
            // several letters and signs a meaning of their own in a mask.
            qt += QLatin1Char('\\');
            qt += c;
        }
    }
    setInputMask(qt + QLatin1Char(';') + blank);
}

TSpinEdit::TSpinEdit(QWidget* parent) : QSpinBox(parent) {}

TUpDown::TUpDown(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    up_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    down_ = new QToolButton(this);
    down_->setArrowType(Qt::DownArrow);
    for (QToolButton* b : {up_, down_}) {
        // A held button repeats its clicked signal, so the value keeps stepping. Taking no focus
        // leaves the cursor in the associated edit while the arrows are used.
        b->setAutoRepeat(true);
        b->setFixedSize(18, 12);
        b->setFocusPolicy(Qt::NoFocus);
        column->addWidget(b);
    }
    connect(up_, &QToolButton::clicked, this, [this] { Step(1); });
    connect(down_, &QToolButton::clicked, this, [this] { Step(-1); });
    setFixedWidth(18);
}

void TUpDown::SetAssociate(TEdit* edit) {
    associate_ = edit;
    if (edit != nullptr)
        edit->setText(QString::number(position_));
}

void TUpDown::SetRange(int min, int max) {
    min_ = min;
    max_ = max;
    // Clamps the stored position to the new range and writes it to the edit: 50 becomes 20 when
    // the range is set to 0 to 20. The minimum must not exceed the maximum, as std::clamp
    // requires.
    SetPosition(position_);
}

// The associated edit is the source of the value as long as it holds a number in range, and
// reading it refreshes position_. Otherwise the last good position is answered: with a range of 0
// to 100 and position 40, a typed "250" or "abc" still gives 40.
int TUpDown::Position() const {
    if (associate_ != nullptr) {
        bool ok = false;
        const int typed = associate_->text().trimmed().toInt(&ok);
        if (ok && typed >= min_ && typed <= max_)
            position_ = typed;
    }
    return position_;
}

void TUpDown::SetPosition(int position) {
    position_ = std::clamp(position, min_, max_);
    if (associate_ != nullptr)
        associate_->setText(QString::number(position_));
}

void TUpDown::Step(int delta) {
    // Starts from Position(), so a number just typed is the base of the step, and SetPosition
    // stops the result at the ends of the range.
    SetPosition(Position() + delta);
}

TCheckBox::TCheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent) {
    // toggled also fires when the program changes the check, so OnClick runs then too; setting the
    // state the box already has triggers nothing.
    connect(this, &QCheckBox::toggled, this, [this] {
        if (OnClick)
            Guard(OnClick);
    });
}

TGroupBox::TGroupBox(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {}

TRadioGroup::TRadioGroup(const QString& caption, QWidget* parent)
    : TGroupBox(caption, parent), items_(new TStrings(this)), buttons_(new QButtonGroup(this)),
      grid_(new QGridLayout(this)) {
    connect(items_, &TStrings::Changed, this, &TRadioGroup::Rebuild);
    // Toggled, not clicked: a screen reader's or voice control's "Toggle"
    // checks a button without clicking it, and must choose as a click does.
    connect(buttons_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            SetItemIndex(id);
    });
}

void TRadioGroup::SetColumns(int columns) {
    // Kept at 1 or more because Rebuild divides by it.
    columns_ = std::max(1, columns);
    Rebuild();
}

// The one place where the choice changes, for the program and for the user. An index out of range
// counts as -1, no choice. Going from 0 to 2, the index is stored, button 2 is checked, its toggle
// calls back with 2 and finds nothing changed, and OnClick then runs once from the outer call.
void TRadioGroup::SetItemIndex(int index) {
    if (index < -1 || index >= items_->Count())
        index = -1;
    const bool changed = index != itemIndex_;
    // Set first: checking the button below comes back here as a toggle.
    itemIndex_ = index;
    if (QAbstractButton* b = buttons_->button(index))
        b->setChecked(true);
    if (!changed)
        return;
    if (index == -1)
        for (QAbstractButton* b : buttons_->buttons()) {
            // An exclusive group does not let its checked button be unchecked, so exclusiveness is
            // lifted for that moment. The resulting toggles report false, which the constructor's
            // connection ignores.
            buttons_->setExclusive(false);
            b->setChecked(false);
            buttons_->setExclusive(true);
        }
    if (OnClick)
        Guard(OnClick);
}

void TRadioGroup::Rebuild() {
    const QList<QAbstractButton*> old = buttons_->buttons();
    // Same number of items: only the captions change.
    if (old.size() == items_->Count()) {
        // The existing buttons keep their check marks and places, so translating the captions
        // neither changes the choice nor runs OnClick.
        for (int i = 0; i < items_->Count(); ++i)
            buttons_->button(i)->setText(items_->Get(i));
        return;
    }
    for (QAbstractButton* b : old) {
        buttons_->removeButton(b);
        delete b;
    }
    // Rounds up and then fills column by column: 5 items in 2 columns need (5 + 2 - 1) / 2 = 3
    // rows, so item 3 lands in row 0 of column 1.
    const int rows = (items_->Count() + columns_ - 1) / columns_;
    for (int i = 0; i < items_->Count(); ++i) {
        auto* b = new QRadioButton(items_->Get(i), this);
        buttons_->addButton(b, i);
        grid_->addWidget(b, rows > 0 ? i % rows : 0, rows > 0 ? i / rows : 0);
        // Restores the choice on the new button. The toggle it causes reports the index already
        // stored, so SetItemIndex returns without calling OnClick.
        b->setChecked(i == itemIndex_);
    }
}

TPanel::TPanel(QWidget* parent) : QFrame(parent) {}

TComboBox::TComboBox(QWidget* parent) : QComboBox(parent), items_(new TStrings(this)) {
    connect(items_, &TStrings::Changed, this, &TComboBox::SyncFromItems);
    // activated reports a choice by the user, so SetItemIndex and a refill of the list do not call
    // OnChange.
    connect(this, &QComboBox::activated, this, [this] {
        if (OnChange)
            Guard(OnChange);
    });
}

void TComboBox::SetItemIndex(int index) {
    syncing_ = true;
    setCurrentIndex(index);
    syncing_ = false;
}

void TComboBox::AddObject(const QString& text, qintptr object) {
    // The object must be in place before the text is added: Add emits Changed, and SyncFromItems
    // then brings objects_ to the number of lines. In the other order it would give the new line a
    // 0, and the object would end up behind it.
    objects_.append(object);
    items_->Add(text);
}

void TComboBox::AddObjects(const QStringList& texts, const QList<qintptr>& objects) {
    // Adds the objects first for the same reason as AddObject, and all texts in one Assign, so the
    // list is refilled once. Three new texts with two objects leave the third text with 0.
    objects_.append(objects);
    items_->Assign(items_->Lines() + texts);
}

qintptr TComboBox::Object(int index) const {
    return index >= 0 && index < objects_.size() ? objects_.at(index) : 0;
}

void TComboBox::SyncFromItems() {
    // Read before clear(), which resets the current index.
    const int keep = currentIndex();
    syncing_ = true;
    const QStringList& lines = items_->Lines();
    if (count() == lines.size()) {
        // Equal counts are taken as a change of wording: texts are replaced in place, and the
        // choice and the attached objects stay with their positions.
        for (int i = 0; i < count(); ++i)
            setItemText(i, lines.at(i));
    } else {
        clear();
        addItems(lines);
        while (objects_.size() < lines.size())
            objects_.append(0);
        objects_ = objects_.mid(0, lines.size());
        // Also needed when nothing was chosen, because Qt selects the first entry when an empty
        // box is filled. A choice beyond the new end becomes no choice.
        setCurrentIndex(keep < count() ? keep : -1);
    }
    syncing_ = false;
}

TMemo::TMemo(QWidget* parent) : QPlainTextEdit(parent), lines_(new TStrings(this)) {
    // The view is replaced as a whole on each change of the lines. This connection runs one way:
    // text typed into the memo is not written back to lines_ by it.
    connect(lines_, &TStrings::Changed, this,
            [this] { setPlainText(lines_->Lines().join(QLatin1Char('\n'))); });
}

TTabSheet::TTabSheet(QWidget* parent) : QWidget(parent) {}

TPageControl::TPageControl(QWidget* parent) : QStackedWidget(parent) {}

// Only the page in front asks for room: the window is laid out without
// measuring the text of every hidden page.
QSize TPageControl::sizeHint() const {
    return currentWidget() != nullptr ? currentWidget()->sizeHint() : QSize();
}

QSize TPageControl::minimumSizeHint() const {
    // An invalid size, answered while there is no page, tells the layout that there is no minimum.
    return currentWidget() != nullptr ? currentWidget()->minimumSizeHint() : QSize();
}

TTabSheet* TPageControl::AddPage(TTabSheet* page) {
    // The stack becomes the page's parent and so its owner.
    addWidget(page);
    return page;
}

void TListColumn::SetCaption(const QString& caption) {
    caption_ = caption;
    emit Changed();
}

void TListColumn::SetWidth(int width) {
    width_ = width;
    emit Changed();
}

void TListColumn::SetAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    emit Changed();
}

void TListModel::SetColumns(const QStringList& captions, const QList<Qt::Alignment>& alignments) {
    // A different number of columns needs a model reset, which drops the view's selection. With
    // the same number, as after a language change, a header signal is enough and the selected row
    // stays selected.
    const bool countChanged = captions.size() != captions_.size();
    if (countChanged)
        beginResetModel();
    captions_ = captions;
    alignments_ = alignments;
    if (countChanged)
        endResetModel();
    else if (!captions_.isEmpty())
        emit headerDataChanged(Qt::Horizontal, 0, static_cast<int>(captions_.size()) - 1);
}

int TListModel::columnCount(const QModelIndex& parent) const {
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(captions_.size());
}

QVariant TListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= captions_.size())
        return {};
    if (role == Qt::DisplayRole)
        return captions_.at(section);
    // value() answers an empty alignment for a column without an entry, so such a column is still
    // centred vertically.
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(alignments_.value(section) | Qt::AlignVCenter);
    return {};
}

QVariant TListModel::data(const QModelIndex& index, int role) const {
    // Text() is called below without checks of its own, so row and column have to be within bounds
    // before that.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return Text(index.row(), index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(alignments_.value(index.column()) | Qt::AlignVCenter);
    return {};
}

int TListItems::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QString TListItems::Text(int row, int column) const {
    // The row must exist, but it may hold fewer texts than there are columns; the missing cells
    // read as empty.
    return rows_.at(row).value(column);
}

void TListItems::InsertRow(int index, const QStringList& texts) {
    // The index may run from 0 to the row count, the last of which appends. The begin and end
    // calls must enclose the change so that attached views stay in step with rows_.
    beginInsertRows(QModelIndex(), index, index);
    rows_.insert(index, texts);
    endInsertRows();
}

QStringList TListItems::Row(int index) const {
    // An index out of range answers an empty list, unlike Text().
    return rows_.value(index);
}

void TListItems::Clear() {
    beginResetModel();
    rows_.clear();
    endResetModel();
}

TListView::TListView(QWidget* parent)
    : QTableView(parent), columns_(new TCollection(this)), items_(new TListItems(this)),
      rows_(items_) {
    // The view starts on its own items_; SetRows can exchange them for another model later.
    setModel(rows_);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    // Rows get one fixed height taken from the font, so their contents need not be measured.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    connect(columns_, &TCollection::Changed, this, &TListView::SyncColumns);
}

TListColumn* TListView::AddColumn(const QString& caption, int width) {
    // Add already emits Changed, so the column first appears with its default values; the two
    // setters below each trigger another SyncColumns that brings in caption and width.
    auto* column = columns_->Add<TListColumn>();
    column->SetCaption(caption);
    column->SetWidth(width);
    return column;
}

void TListView::SetRows(TListModel* rows) {
    // Null returns to the view's own items. The columns belong to the view and not to the model,
    // so they have to be handed to the newly set model again.
    rows_ = rows != nullptr ? rows : items_;
    setModel(rows_);
    SyncColumns();
}

QStringList TListView::Row(int index) const {
    QStringList texts;
    if (index >= 0 && index < rows_->rowCount())
        for (int c = 0; c < rows_->columnCount(); ++c)
            texts << rows_->Text(index, c);
    return texts;
}

// Copies the column data into the current model. The casts rely on the collection holding
// TListColumn items, as AddColumn puts there.
void TListView::SyncColumns() {
    QStringList captions;
    QList<Qt::Alignment> alignments;
    for (int i = 0; i < columns_->Count(); ++i) {
        const auto* column = static_cast<TListColumn*>(columns_->Item(i));
        captions << column->Caption();
        alignments << column->Alignment();
    }
    rows_->SetColumns(captions, alignments);
    // Widths come after SetColumns because the header has no section to size until the model
    // reports the column.
    for (int i = 0; i < columns_->Count(); ++i)
        setColumnWidth(i, static_cast<TListColumn*>(columns_->Item(i))->Width());
}

void TStatusPanel::SetText(const QString& text) {
    // An equal text is dropped here, which saves the status bar from measuring all its panels
    // again.
    if (text_ == text)
        return;
    text_ = text;
    emit Changed();
}

void TStatusPanel::SetWidth(int width) {
    width_ = width;
    emit Changed();
}

TStatusBar::TStatusBar(QWidget* parent)
    : QFrame(parent), panels_(new TCollection(this)), row_(new QHBoxLayout(this)) {
    row_->setContentsMargins(2, 1, 2, 1);
    row_->setSpacing(2);
    // This stretch stays the last entry of the row, since SyncPanels inserts its labels ahead of
    // it; the panels therefore line up at the left.
    row_->addStretch(1);
    setFrameShape(QFrame::NoFrame);
    connect(panels_, &TCollection::Changed, this, &TStatusBar::SyncPanels);
}

TStatusPanel* TStatusBar::AddPanel(int width) {
    auto* panel = panels_->Add<TStatusPanel>();
    panel->SetWidth(width);
    return panel;
}

TStatusPanel* TStatusBar::Panel(int index) const {
    // An index without a panel throws EListError from Item().
    return static_cast<TStatusPanel*>(panels_->Item(index));
}

void TStatusBar::SetSimpleText(const QString& text) {
    simpleText_ = text;
}

void TStatusBar::SyncPanels() {
    // Labels are made for panels that lack one and reused afterwards; label i shows panel i.
    while (labels_.size() < panels_->Count()) {
        auto* label = new QLabel(this);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setContentsMargins(3, 0, 3, 0);
        row_->insertWidget(static_cast<int>(labels_.size()), label);
        labels_.append(label);
    }
    for (int i = 0; i < panels_->Count(); ++i) {
        QLabel* label = labels_[i];
        // Wrapping is switched off before measuring, so that sizeHint() gives the width of the
        // text on one line. Left on from an earlier long text, it would give the size of the
        // wrapped text.
        label->setWordWrap(false);
        label->setText(Panel(i)->Text());
        label->setFixedWidth(Panel(i)->Width());
        // A text longer than its panel (a language's longer words) takes
        // more lines rather than being cut; the bar grows to hold them.
        const bool wrap = label->sizeHint().width() > Panel(i)->Width();
        label->setWordWrap(wrap);
        // heightForWidth() gives a usable height only while wrapping is on, hence the order. The 0
        // lets the bar shrink again once a short text returns.
        label->setMinimumHeight(wrap ? label->heightForWidth(Panel(i)->Width()) : 0);
    }
}

TProgressBar::TProgressBar(QWidget* parent) : QProgressBar(parent) {}

TDateTimePicker::TDateTimePicker(Kind kind, QWidget* parent) : QDateTimeEdit(parent) {
    if (kind == dtkDate) {
        setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        setCalendarPopup(true);
    } else {
        setDisplayFormat(QStringLiteral("HH:mm:ss"));
    }
}

TAction::TAction(const QString& caption, const QString& hint, QObject* parent)
    : QAction(caption, parent) {
    SetHint(hint);
    connect(this, &QAction::triggered, this, [this] { Guard([this] { Execute(); }); });
}

void TAction::SetHint(const QString& hint) {
    // The text serves both as the tooltip and as the status bar message.
    setToolTip(hint);
    setStatusTip(hint);
}

bool TAction::Execute() {
    // Buttons and menu items call this directly and not through Qt's trigger, so the enabled state
    // has to be tested here. The result tells whether a handler ran.
    if (!isEnabled() || !OnExecute)
        return false;
    OnExecute();
    return true;
}

TMenuItem::TMenuItem(const QString& caption, QObject* parent) : QAction(parent) {
    // The item is an action of its own that passes its trigger on to the followed TAction; without
    // one, nothing is run here.
    connect(this, &QAction::triggered, this, [this] {
        if (action_ != nullptr)
            Guard([this] { action_->Execute(); });
    });
    SetCaption(caption);
}

void TMenuItem::SetCaption(const QString& caption) {
    // The caption is kept as given, because the text shown by Qt has its '&' signs rewritten and
    // could not be used to work out accelerators again.
    caption_ = caption;
    const QList<QObject*> menus = associatedObjects();
    // An item in no menu yet has no neighbours to share letters with, so its '&' signs are doubled
    // to show literally. Adding it to a menu sets the final text.
    if (menus.isEmpty())
        setText(QString(caption).replace(QLatin1Char('&'), QStringLiteral("&&")));
    // The whole menu is worked out again, since one new caption can claim a letter that another
    // item holds or free one that it lacked.
    for (QObject* menu : menus)
        if (menu->isWidgetType())
            platform::AssignAccelerators(static_cast<QWidget*>(menu));
}

void TMenuItem::SetHint(const QString& hint) {
    setToolTip(hint);
    setStatusTip(hint);
}

void TMenuItem::SetAction(TAction* action) {
    action_ = action;
    // Works as in TButton, but a new caption goes through SetCaption so that the accelerators of
    // the surrounding menu are assigned again.
    platform::FollowAction(this, action,
                           [this](const TActionState& now, const TActionState* before) {
                               if (before == nullptr || before->caption != now.caption)
                                   SetCaption(now.caption);
                               if (before == nullptr || before->hint != now.hint)
                                   SetHint(now.hint);
                               if (before == nullptr || before->enabled != now.enabled)
                                   setEnabled(now.enabled);
                               if (before == nullptr || before->visible != now.visible)
                                   setVisible(now.visible);
                               if (before == nullptr || before->shortcut != now.shortcut)
                                   setShortcut(now.shortcut);
                           });
}

QMenu* TMenuItem::SubMenu() {
    if (menu_ == nullptr) {
        menu_ = new QMenu(text());
        // The window flags are passed along because setParent() without them would turn the popup
        // menu into an embedded child widget.
        menu_->setParent(qobject_cast<QWidget*>(platform::OwnerOf(this)), menu_->windowFlags());
        menu_->setToolTipsVisible(false);
        setMenu(menu_);
        // The title follows the item's text, which changes with a new caption or a newly assigned
        // accelerator.
        connect(this, &QAction::changed, menu_, [this] { menu_->setTitle(text()); });
    }
    return menu_;
}

TMenuItem* TMenuItem::Add(TMenuItem* item) {
    SubMenu()->addAction(item);
    // Runs after the item has been added, because it goes through the menu's own list of actions.
    platform::AssignAccelerators(menu_);
    return item;
}

void TMenuItem::AddSeparator() {
    SubMenu()->addSeparator();
}

TMainMenu::TMainMenu(QWidget* form) : QObject(form), bar_(new QMenuBar(form)) {
    // A TForm is given the bar to place; under another parent the bar remains an ordinary child
    // widget.
    if (auto* f = qobject_cast<TForm*>(form))
        f->SetMenuBar(bar_);
}

TMenuItem* TMainMenu::Add(TMenuItem* item) {
    bar_->addAction(item);
    platform::AssignAccelerators(bar_);
    return item;
}

namespace platform {

static bool CanBeAccelerator(QChar c) {
    return c.isLetterOrNumber();
}

// The position of the letter or digit that a lone '&' marks, or -1.
static qsizetype MarkedAccelerator(const QString& caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i)
        if (caption.at(i) == QLatin1Char('&')) {
            if (CanBeAccelerator(caption.at(i + 1)))
                return i + 1;
            // A pair "&&" stands for a literal sign and is passed over as a whole. Otherwise the
            // second sign in "R&&D" would seem to mark the D.
            if (caption.at(i + 1) == QLatin1Char('&'))
                ++i;
        }
    return -1;
}

// Word initials first, then every other letter or digit, each free one taken.
static qsizetype FreeAccelerator(const QString& caption, const QSet<QChar>& used) {
    // Letters are compared in folded case, so 's' is taken once 'S' is used.
    const auto free = [&](qsizetype i) {
        return CanBeAccelerator(caption.at(i)) && !used.contains(caption.at(i).toCaseFolded());
    };
    // With S taken, "Save As" gets the A of the second word. With A taken as well, the second loop
    // goes through the letters in order and settles on the v.
    for (qsizetype i = 0; i < caption.size(); ++i)
        if ((i == 0 || !CanBeAccelerator(caption.at(i - 1))) && free(i))
            return i;
    for (qsizetype i = 0; i < caption.size(); ++i)
        if (free(i))
            return i;
    return -1;
}

// The caption as Qt shows it: '&' before the accelerator, other '&'s doubled.
static QString ShownText(const QString& caption, qsizetype accelerator) {
    QString shown;
    // "R&D" with the accelerator at 0 becomes "&R&&D"; with -1 no position matches and nothing is
    // marked.
    for (qsizetype i = 0; i < caption.size(); ++i) {
        if (i == accelerator)
            shown += QLatin1Char('&');
        shown += caption.at(i);
        if (caption.at(i) == QLatin1Char('&'))
            shown += QLatin1Char('&');
    }
    return shown;
}

// Two passes over the items: captions with their own mark claim their letters first, and the
// others then choose from what is left, whatever the order in the menu. "Open" next to "&Options"
// thus becomes "O&pen". Two captions marked with the same letter both keep it.
void AssignAccelerators(QWidget* menu) {
    QList<TMenuItem*> items;
    for (QAction* a : menu->actions())
        if (auto* item = qobject_cast<TMenuItem*>(a))
            items << item;
    QSet<QChar> used;
    QList<TMenuItem*> unmarked;
    for (TMenuItem* item : items) {
        const qsizetype marked = MarkedAccelerator(item->Caption());
        if (marked < 0) {
            unmarked << item;
            continue;
        }
        used.insert(item->Caption().at(marked).toCaseFolded());
        // Comparing first leaves an item whose text is already right untouched.
        if (item->text() != item->Caption())
            item->setText(item->Caption());
    }
    for (TMenuItem* item : unmarked) {
        const qsizetype at = FreeAccelerator(item->Caption(), used);
        // When each usable letter is taken, the item is shown without an accelerator.
        if (at >= 0)
            used.insert(item->Caption().at(at).toCaseFolded());
        const QString shown = ShownText(item->Caption(), at);
        if (item->text() != shown)
            item->setText(shown);
    }
}

} // namespace platform

static TOpenDialog::Hook& DialogHook() {
    static TOpenDialog::Hook hook;
    return hook;
}

TOpenDialog::TOpenDialog(Mode mode, QObject* parent) : QObject(parent), mode_(mode) {}

void TOpenDialog::SetHook(Hook hook) {
    // While a hook is set, Execute asks it for the file name and shows no dialog; an empty hook
    // brings the dialog back.
    DialogHook() = std::move(hook);
}

// "Options file|*.set" becomes "Options file (*.set)".
static QString QtFilter(const QString& filter) {
    // The parts are read in pairs of name and pattern, and a last part without a partner is
    // dropped. "Options file|*.set|All files|*" becomes "Options file (*.set);;All files (*)".
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        out << parts.at(i) + QStringLiteral(" (") + parts.at(i + 1) + QLatin1Char(')');
    return out.join(QStringLiteral(";;"));
}

// The hook and the dialog both deliver their answer in ok and chosen, and the lines after them
// treat the two alike. On a cancel, fileName_ keeps its earlier value.
bool TOpenDialog::Execute() {
    QString chosen;
    bool ok = false;
    if (DialogHook()) {
        ok = DialogHook()(*this, chosen);
    } else {
        QFileDialog dialog(qobject_cast<QWidget*>(parent()));
        dialog.setNameFilter(QtFilter(filter_));
        dialog.setDefaultSuffix(defaultExt_);
        if (!initialDir_.isEmpty())
            dialog.setDirectory(initialDir_);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        dialog.setAcceptMode(mode_ == Open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        // The name need not belong to an existing file, even in Open mode, so a true result does
        // not promise that the file is there.
        dialog.setFileMode(QFileDialog::AnyFile);
        ok = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
        if (ok)
            chosen = dialog.selectedFiles().constFirst();
    }
    if (!ok)
        return false;
    // Covers names from the hook too, which the dialog's default suffix does not reach: with the
    // extension "set", "plant" becomes "plant.set", while "plant.txt" stays as it is.
    if (!defaultExt_.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
        chosen += QLatin1Char('.') + defaultExt_;
    fileName_ = chosen;
    return true;
}
