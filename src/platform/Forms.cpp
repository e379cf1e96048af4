#include "Forms.h"

#include "AccessibleRoles.h"
#include "Controls.h"
#include "TerminationSignals.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QHideEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace {

// What the user does to a window: the window system's own modality drops the
// same to a window that a modal window blocks.
bool IsUserInput(const QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        return true;
    case QEvent::Close:
        return event->spontaneous(); // the close box, not the program
    default:
        return false;
    }
}

// For as long as it lives, drops the user's input to the windows that were on
// screen when it was made. Windows shown meanwhile (a message box) take input.
class TInputBlock : public QObject {
public:
    explicit TInputBlock(const QWidget* spared) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != spared && w->isVisible())
                blocked_.emplace_back(w);
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!IsUserInput(event) || !Blocks(watched))
            return QObject::eventFilter(watched, event);
        // An accepted override keeps the key from triggering a shortcut.
        event->setAccepted(event->type() == QEvent::ShortcutOverride);
        return true;
    }

private:
    bool Blocks(const QObject* target) const {
        const auto* widget = qobject_cast<const QWidget*>(target);
        const QWidget* window = widget != nullptr ? widget->window() : nullptr;
        return std::any_of(blocked_.begin(), blocked_.end(), [&](const QPointer<QWidget>& w) {
            return !w.isNull() &&
                   (w == window || static_cast<const QObject*>(w->windowHandle()) == target);
        });
    }

    std::vector<QPointer<QWidget>> blocked_;
};

} // namespace

TForm::TForm(QWidget* parent) : QWidget(parent, Qt::Window) {
    hide();
}

void TForm::SetFixedClientSize(int w, int h) {
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    fixedClient_ = QSize(w, h);
    RequestFit();
}

void TForm::SetMenuBar(QMenuBar* bar) {
    menuBar_ = bar;
    bar->installEventFilter(this);
    RequestFit();
}

// Measuring the bar lays out every item: a hidden window does it once, when
// it is shown, not after each of many menu changes.
void TForm::RequestFit() {
    if (menuBar_ == nullptr || isVisible())
        FitToClient();
    else
        fitPending_ = true;
}

// The menu bar is not part of the client area: the window grows by its height.
void TForm::FitToClient() {
    fitPending_ = false;
    if (!fixedClient_.isValid())
        return;
    int menuHeight = 0;
    if (menuBar_ != nullptr)
        menuHeight =
            std::max(menuBar_->heightForWidth(fixedClient_.width()), menuBar_->sizeHint().height());
    setFixedSize(fixedClient_.width(), fixedClient_.height() + menuHeight);
}

bool TForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == menuBar_) {
        switch (event->type()) {
        case QEvent::ActionAdded:
        case QEvent::ActionRemoved:
        case QEvent::ActionChanged:
        case QEvent::FontChange:
        case QEvent::StyleChange:
            RequestFit();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TForm::setVisible(bool visible) {
    if (visible && fitPending_)
        FitToClient();
    QWidget::setVisible(visible);
}

void TForm::SetDesignFont(const QString& family, int pointSize) {
    QFont designed(family);
    designed.setPointSize(pointSize);
    setFont(designed);
}

int TForm::ShowModal() {
    modalResult_ = mrNone;
    setWindowModality(Qt::ApplicationModal);
    // Modal from the start: a show handler that processes messages already
    // runs in the modal window. The window system blocks the other windows
    // only once the window is on screen, after the show handler.
    QEventLoop loop;
    loop_ = &loop;
    {
        const TInputBlock others(this);
        show();
    }
    raise();
    activateWindow();
    if (modalResult_ == mrNone && isVisible())
        loop.exec();
    loop_ = nullptr;
    hide();
    setWindowModality(Qt::NonModal);
    return modalResult_;
}

void TForm::SetModalResult(int result) {
    modalResult_ = result;
    if (result != mrNone && loop_ != nullptr)
        loop_->quit();
}

void TForm::CenterOn(const QWidget* other) {
    const QRect area = other != nullptr ? other->frameGeometry()
                                        : QGuiApplication::primaryScreen()->availableGeometry();
    move(area.center() - rect().center());
}

void TForm::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (OnShow)
        platform::Guard(OnShow);
}

void TForm::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (OnHide && !event->spontaneous())
        platform::Guard(OnHide);
}

void TForm::closeEvent(QCloseEvent* event) {
    bool canClose = true;
    if (OnCloseQuery)
        platform::Guard([&] { OnCloseQuery(canClose); });
    if (!canClose) {
        event->ignore();
        return;
    }
    if (OnClose)
        platform::Guard(OnClose);
    if (loop_ != nullptr && modalResult_ == mrNone)
        SetModalResult(mrCancel);
    event->accept();
}

// A button that can take Enter or Esc: visible and enabled, on this window.
static bool Clickable(const TButton* b) {
    return b->isVisible() && b->isEnabled();
}

bool TForm::ClickButton(bool defaultButton) {
    if (defaultButton) {
        if (auto* focused = qobject_cast<TButton*>(QApplication::focusWidget());
            focused != nullptr && platform::OwnerOf(focused) == this && Clickable(focused)) {
            focused->click();
            return true;
        }
    }
    for (TButton* b : findChildren<TButton*>()) {
        if (platform::OwnerOf(b) != this || !Clickable(b))
            continue;
        if (defaultButton ? b->Default() : b->Cancel()) {
            b->click();
            return true;
        }
    }
    return false;
}

void TForm::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool escape = event->key() == Qt::Key_Escape;
    // The keypad's Enter arrives with the keypad modifier.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if ((enter || escape) && modifiers == Qt::NoModifier && ClickButton(enter)) {
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

namespace platform {

namespace {

// A message box never grows past the screen: a long list shows its first
// lines, and the whole text lies in the details, which scroll.
constexpr int kMessageLines = 12;

void SetMessageText(QMessageBox& box, const QString& text) {
    const QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.size() <= kMessageLines) {
        box.setText(text);
        return;
    }
    box.setText(lines.mid(0, kMessageLines - 1).join(QLatin1Char('\n')) +
                QStringLiteral("\n\u2026"));
    box.setDetailedText(text);
}

// The answer of Esc: the safe one.
int EscapeResult(TMsgDlgButtons buttons) {
    switch (buttons) {
    case mbOKCancel:
        return mrCancel;
    case mbYesNo:
        return mrNo;
    case mbOK:
        break;
    }
    return mrOk;
}

} // namespace

static TApplication* theApplication = nullptr;

TApplication* Application() {
    return theApplication;
}

TApplication::TApplication() {
    theApplication = this;
    InstallContainerRoles();
    InstallMaskEditText();
    QAbstractEventDispatcher* dispatcher =
        QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread());
    connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, &TApplication::DoIdle);
}

TApplication::~TApplication() {
    if (theApplication == this)
        theApplication = nullptr;
}

void TApplication::SetOnIdle(TIdleEvent handler) {
    onIdle_ = std::move(handler);
    if (onIdle_)
        QAbstractEventDispatcher::instance(thread())->wakeUp();
}

void TApplication::DoIdle() {
    if (!onIdle_ || inIdle_)
        return;
    inIdle_ = true;
    bool done = true;
    // Copy: the handler may replace itself.
    const TIdleEvent handler = onIdle_;
    Guard([&] { handler(this, done); });
    inIdle_ = false;
    if (!done)
        QAbstractEventDispatcher::instance(thread())->wakeUp();
}

void TApplication::ProcessMessages() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

int TApplication::MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                             int defaultResult) {
    const TMessageRequest request{text, title_, type, buttons, defaultResult};
    if (messageHook_)
        return messageHook_(request);
    if (TerminationRequested())
        return EscapeResult(buttons);
    QMessageBox box;
    box.setWindowTitle(title_);
    box.setTextFormat(Qt::PlainText); // file names and reader texts are never markup
    SetMessageText(box, text);
    switch (type) {
    case mtWarning:
        box.setIcon(QMessageBox::Warning);
        break;
    case mtError:
        box.setIcon(QMessageBox::Critical);
        break;
    case mtInformation:
        box.setIcon(QMessageBox::Information);
        break;
    case mtConfirmation:
        box.setIcon(QMessageBox::Question);
        break;
    }
    switch (buttons) {
    case mbOK:
        box.setStandardButtons(QMessageBox::Ok);
        break;
    case mbOKCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setDefaultButton(defaultResult == mrCancel ? QMessageBox::Cancel : QMessageBox::Ok);
        break;
    case mbYesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(defaultResult == mrNo ? QMessageBox::No : QMessageBox::Yes);
        break;
    }
    switch (box.exec()) {
    case QMessageBox::Ok:
        return mrOk;
    case QMessageBox::Yes:
        return mrYes;
    case QMessageBox::No:
        return mrNo;
    default:
        return mrCancel;
    }
}

void TApplication::ShowException(const std::exception& e) {
    MessageDlg(QString::fromUtf8(e.what()), mtError, mbOK);
}

void TApplication::ShowUnknownException() {
    MessageDlg(QStringLiteral("An unexpected error occurred."), mtError, mbOK);
}

} // namespace platform
