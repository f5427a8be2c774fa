// The form peer on Qt: a top-level QWidget whose size is the client area.

#include "toolkits/qt/QtPeers.h"

#include "framework/TApplication.h"
#include "toolkits/qt/QtHostLoop.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QScreen>
#include <QShortcut>
#include <QWindow>

#include <utility>
#include <vector>

namespace tamsel::qt {

namespace {

// Carries a form's requests to a top-level Qt window and the window's events back to the form.
// FormWidget receives close, activation and key events and passes them to the TForm, which decides
// what follows. Form is the peer that owns this widget and sets its style, size, modality and tab
// order. SetClientSize and Show read the border style last set, so it has to be set before them.
// The tab order is only marked as due while the window is hidden, and Show lays it.
class FormWidget : public QWidget {
public:
    explicit FormWidget(TForm& form) : form_(form) {}

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // An ignored close leaves the window open; it goes away only when the form hides it or
        // destroys the peer.
        event->ignore();
        form_.CloseRequested();
    }

    void changeEvent(QEvent* event) override
    {
        // Told after the activation is through, so that the handler may
        // take its time and open windows of its own.
        if (event->type() == QEvent::ActivationChange && isActiveWindow())
            QCoreApplication::postEvent(this, new QEvent(DeferredCommandEvent()));
        QWidget::changeEvent(event);
    }

    bool event(QEvent* event) override
    {
        // The event posted by changeEvent comes back here from the event loop. Qt drops events
        // still queued for a widget that is destroyed, so a late one cannot reach the form.
        if (event->type() == DeferredCommandEvent()) {
            form_.Activated();
            return true;
        }
        return QWidget::event(event);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // A key gets here when the focused child has ignored it, as an editable memo does with
        // Enter when wantReturns is off.
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (form_.EnterPressed()) {
                event->accept();
                return;
            }
            break;
        case Qt::Key_Escape:
            // No cancel button: Esc closes only a form that asks for it.
            (void)form_.EscapePressed();
            event->accept();
            return;
        default:
            break;
        }
        QWidget::keyPressEvent(event);
    }

private:
    TForm& form_;
};

class Form : public QtFormPeer {
public:
    explicit Form(TForm& form) : form_(form), widget_(new FormWidget(form))
    {
        // Keeps this window out of Qt's rule that the application quits when its last window
        // closes.
        widget_->setAttribute(Qt::WA_QuitOnClose, false);
    }
    ~Form() override { delete widget_; }

    QWidget* Widget() const override { return widget_; }

    void SetCaption(std::string_view caption) override { widget_->setWindowTitle(ToQString(caption)); }

    void AddCtrlShortcut(char letter, std::function<void()> action) override
    {
        // Qt numbers the letter keys in sequence: 'C' gives Key_A + 2, which is Key_C. The letter
        // must therefore be an upper-case A to Z. The widget owns the shortcut and deletes it with
        // itself.
        auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_A + (letter - 'A'))), widget_);
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, widget_, std::move(action));
    }
    std::string Caption() const override { return FromQString(widget_->windowTitle()); }

    void SetBorderStyle(TBorderStyle style) override
    {
        style_ = style;
        Qt::WindowFlags flags;
        switch (style) {
        case TBorderStyle::Sizeable:
            flags = Qt::Window;
            break;
        case TBorderStyle::Dialog:
            flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
            break;
        case TBorderStyle::ToolWindow:
            // A normal window type: a tool window would leave the taskbar.
            flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
            break;
        }
        // setWindowFlags hides a window that is showing, so the visibility is read before the call
        // and restored after it.
        const bool visible = widget_->isVisible();
        widget_->setWindowFlags(flags);
        if (visible) {
            widget_->show();
        }
    }

    void SetClientSize(TSize size) override
    {
        if (style_ == TBorderStyle::Sizeable) {
            // The fixed styles set the minimum and maximum to one size. Both limits are lifted
            // here, or a form that was fixed before would hold the resize to its old size.
            widget_->setMinimumSize(0, 0);
            widget_->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
            widget_->resize(size.width, size.height);
        } else {
            widget_->setFixedSize(size.width, size.height);
        }
    }

    void SetColor(TColor color) override
    {
        QPalette palette = widget_->palette();
        palette.setColor(QPalette::Window, QApplication::palette().color(color == TColor::BtnFace ? QPalette::Button
                                                                                                  : QPalette::Base));
        widget_->setPalette(palette);
        widget_->setAutoFillBackground(true);
    }

    void SetFont(const TFont& font) override { widget_->setFont(ToQFont(font)); }

    void Move(TPoint origin) override { widget_->move(origin.x, origin.y); }
    TPoint Origin() const override { return {widget_->x(), widget_->y()}; }

    TSize FrameSize() const override
    {
        if (widget_->isVisible()) {
            return {widget_->frameGeometry().width(), widget_->frameGeometry().height()};
        }
        // The frame is not known before the first showing: take the one the
        // main form got from the window manager, if it is shown.
        QSize frame = widget_->size();
        // For example, if the main form's widget is 800 by 600 and its frame 802 by 630, a hidden
        // 400 by 300 form reports 402 by 330. With no main form showing, the result is the client
        // size alone.
        if (TForm* main = Application != nullptr ? Application->MainForm() : nullptr;
            main != nullptr && &main->Peer() != this && main->Visible()) {
            const QWidget* w = WidgetOf(*main);
            frame += w->frameGeometry().size() - w->size();
        }
        return {frame.width(), frame.height()};
    }

    TRect Screen() const override
    {
        const QRect screen = widget_->screen()->geometry();
        return {screen.left(), screen.top(), screen.width(), screen.height()};
    }

    void Show() override
    {
        if (style_ == TBorderStyle::Dialog && Application != nullptr && Application->MainForm() != nullptr &&
            &Application->MainForm()->Peer() != this) {
            // Kept above the main window by the window manager.
            widget_->winId();
            QWidget* owner = WidgetOf(*Application->MainForm());
            // winId() is called for its effect: it creates the native window. Before that
            // windowHandle() is null, so both windows need it before one can be made the transient
            // parent of the other.
            owner->winId();
            widget_->windowHandle()->setTransientParent(owner->windowHandle());
        }
        LayTabOrder();
        widget_->show();
        widget_->raise();
        widget_->activateWindow();
    }

    void SetWindowState(TWindowState state) override
    {
        // Only the minimized and maximized bits are replaced; others, such as the active or
        // full-screen state, stay as they are.
        const Qt::WindowStates kept = widget_->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
        widget_->setWindowState(kept | (state == TWindowState::Maximized   ? Qt::WindowMaximized
                                        : state == TWindowState::Minimized ? Qt::WindowMinimized
                                                                           : Qt::WindowNoState));
    }

    void Hide() override { widget_->hide(); }
    bool Visible() const override { return widget_->isVisible(); }

    // Qt applies a changed modality when the window is next shown, so this has to come before
    // Show().
    void SetModal(bool modal) override { widget_->setWindowModality(modal ? Qt::ApplicationModal : Qt::NonModal); }

    void RunModalLoop() override
    {
        // The loop lives on this stack frame, and modalLoop_ points to it only while it runs,
        // which lets EndModalLoop be called at other times without effect. Hide() does not end the
        // loop; the caller returns from here after EndModalLoop.
        QEventLoop loop;
        modalLoop_ = &loop;
        loop.exec(QEventLoop::DialogExec);
        modalLoop_ = nullptr;
    }

    void EndModalLoop() override
    {
        if (modalLoop_ != nullptr) {
            modalLoop_->quit();
        }
    }

    ControlPeer* FocusedControl() const override
    {
        const QWidget* focus = widget_->focusWidget();
        if (focus == nullptr) {
            return nullptr;
        }
        // The focus may sit on a widget inside a control's own, hence the ancestor test. Asking a
        // memo for its widget makes its editor if it has none yet.
        for (TControl* control : form_.Controls()) {
            const QWidget* w = WidgetOf(*control);
            if (focus == w || w->isAncestorOf(focus)) {
                return &control->Peer();
            }
        }
        return nullptr;
    }

    void SetTabOrder(const std::vector<ControlPeer*>& stops) override
    {
        // The peers are kept but not owned, and are used again at a later Show() or
        // ReapplyTabOrder(), so they must live until the list is replaced.
        stops_ = stops;
        ReapplyTabOrder();
    }

    // Laid when the form is shown, not as each control is made: a control's
    // widget may be made only once its kind is known (TMemo's), and asking
    // for it earlier would make one only to replace it.
    void ReapplyTabOrder() override
    {
        tabOrderDue_ = true;
        if (widget_->isVisible())
            LayTabOrder();
    }

private:
    void LayTabOrder()
    {
        // The flag is cleared before the loop because Widget() may make a memo's editor, and that
        // calls ReapplyTabOrder() again. Clearing it afterwards would lose that request.
        if (!std::exchange(tabOrderDue_, false))
            return;
        // Stops A, B and C give the pairs A-B and then B-C, going forward so that each link starts
        // from a widget already placed. Fewer than two stops change nothing.
        for (std::size_t i = 1; i < stops_.size(); ++i) {
            QWidget::setTabOrder(dynamic_cast<HasWidget&>(*stops_[i - 1]).Widget(),
                                 dynamic_cast<HasWidget&>(*stops_[i]).Widget());
        }
    }

    TForm& form_;
    FormWidget* widget_;
    TBorderStyle style_ = TBorderStyle::Sizeable;
    QEventLoop* modalLoop_ = nullptr;
    std::vector<ControlPeer*> stops_;
    bool tabOrderDue_ = false;
};

} // namespace

std::unique_ptr<FormPeer> QtToolkit::MakeForm(TForm& form)
{
    return std::make_unique<Form>(form);
}

} // namespace tamsel::qt
