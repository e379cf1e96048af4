// Windows and the application object: modal showing with a modal result,
// default and cancel buttons, the idle event, message boxes, and the one
// place where an exception escaping an event handler becomes a message box.
#pragma once

#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <utility>

class QEventLoop;
class QMenuBar;

enum TModalResult { mrNone = 0, mrOk = 1, mrCancel = 2, mrYes = 6, mrNo = 7, mrClose = 8 };

// A top-level window. Subclasses build their controls in the constructor and
// bind their handlers; FormCreate runs at the end of construction.
class TForm : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString Hint READ Hint WRITE SetHint)

public:
    explicit TForm(QWidget* parent = nullptr);

    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& caption) { setWindowTitle(caption); }
    QString Hint() const { return toolTip(); }
    void SetHint(const QString& hint) { setToolTip(hint); }

    // A fixed single border with the system menu only, client area w x h
    // below the menu bar.
    void SetFixedClientSize(int w, int h);
    // The menu bar above the client area.
    void SetMenuBar(QMenuBar* bar);
    // The font the window and its controls are designed in.
    void SetDesignFont(const QString& family, int pointSize);

    // Shows the window modally and returns the modal result it closed with.
    int ShowModal();
    int ModalResult() const { return modalResult_; }
    void SetModalResult(int result);
    bool InModal() const { return loop_ != nullptr; }

    // Centres the window on `other` (or on the screen when null).
    void CenterOn(const QWidget* other);

    std::function<void()> OnShow;
    std::function<void(bool& canClose)> OnCloseQuery;
    std::function<void()> OnClose;
    // Runs when the window is hidden by the program or the user, not when the
    // window system hides it (minimising).
    std::function<void()> OnHide;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void setVisible(bool visible) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void RequestFit();
    void FitToClient();
    bool ClickButton(bool defaultButton);

    QSize fixedClient_;
    QMenuBar* menuBar_ = nullptr;
    bool fitPending_ = false;
    int modalResult_ = mrNone;
    QEventLoop* loop_ = nullptr;
};

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };
enum TMsgDlgButtons { mbOK = 1, mbOKCancel = 2, mbYesNo = 3 };

struct TMessageRequest {
    QString text;
    QString caption;
    TMsgDlgType type;
    TMsgDlgButtons buttons;
    int defaultResult; // the modal result of the default button; mrNone: the first
};

namespace platform {

using TIdleEvent = std::function<void(QObject* sender, bool& done)>;
using TMessageHook = std::function<int(const TMessageRequest&)>;

// The application object; one per process, made after QApplication.
class TApplication : public QObject {
    Q_OBJECT

public:
    TApplication();
    ~TApplication() override;

    // Called whenever the event queue runs empty, and again at once while the
    // handler leaves done false.
    const TIdleEvent& OnIdle() const { return onIdle_; }
    void SetOnIdle(TIdleEvent handler);

    void ProcessMessages();

    // A message box; answers the modal result of the button pressed. Enter
    // presses the button of defaultResult, or the first button for mrNone.
    int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons,
                   int defaultResult = mrNone);

    // Shows what an escaping exception says; the program goes on.
    void ShowException(const std::exception& e);
    void ShowUnknownException();

    QString Title() const { return title_; }
    void SetTitle(const QString& title) { title_ = title; }

    // Tests answer message boxes through this hook instead of a real window.
    void SetMessageHook(TMessageHook hook) { messageHook_ = std::move(hook); }

private:
    void DoIdle();

    TIdleEvent onIdle_;
    TMessageHook messageHook_;
    QString title_;
    bool inIdle_ = false;
};

TApplication* Application();

// Runs an event handler; an exception escaping it becomes a message box.
template <class F> void Guard(F&& handler) {
    try {
        std::forward<F>(handler)();
    } catch (const std::exception& e) {
        Application()->ShowException(e);
    } catch (...) {
        Application()->ShowUnknownException();
    }
}

// Binds a Qt signal to a handler so that Qt never sees an exception.
template <class Sender, class Signal, class F>
void Bind(Sender* sender, Signal signal, QObject* context, F handler) {
    QObject::connect(sender, signal, context, [handler](auto&&...) { Guard(handler); });
}

} // namespace platform
