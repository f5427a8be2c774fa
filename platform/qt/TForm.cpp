// Forms on Qt: a top-level QWidget whose size is the client area.

#include "platform/qt/QtImpl.h"

#include "platform/TButton.h"

#include <QCloseEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <cmath>

namespace tamsel {

// Lays out, shows and closes a top-level window, with or without a modal loop. Layout units pass
// through Impl::Scale on their way to pixels, and a change of font recomputes the scale and places
// every control again. Closing by the window manager or by Close ends in CloseRequested, which
// hides the form but does not destroy it. Hide also ends a running modal loop, so ShowModal
// returns however the form was hidden. Enter and Esc reach the widget only when the focused
// control has not taken them.
class FormWidget : public QWidget {
public:
    explicit FormWidget(TForm::Impl& impl) : impl_(impl) {}

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // Ignoring the event keeps Qt from hiding the window itself; CloseRequested decides what
        // closing means for this form.
        event->ignore();
        impl_.CloseRequested();
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (impl_.PressDefaultButton()) {
                event->accept();
                return;
            }
            break;
        case Qt::Key_Escape:
            // No cancel button: Esc closes nothing.
            event->accept();
            return;
        default:
            break;
        }
        QWidget::keyPressEvent(event);
    }

private:
    TForm::Impl& impl_;
};

int TForm::Impl::Scale(int value) const
{
    // Rounds to the nearest pixel, halves away from zero: 75 units at a scale of 1.5 are 112.5,
    // which gives 113.
    return static_cast<int>(std::lround(value * scale));
}

void TForm::Impl::ApplyClientSize()
{
    const QSize size(Scale(form->ClientWidth()), Scale(form->ClientHeight()));
    if (borderStyle == TBorderStyle::Sizeable) {
        // Lifts the limits that setFixedSize left behind if the form had a fixed border style
        // before; without this it could not be resized.
        widget->setMinimumSize(0, 0);
        widget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        widget->resize(size);
    } else {
        widget->setFixedSize(size);
    }
}

void TForm::Impl::ApplyGeometry(TControl& control)
{
    TControl::Impl& c = control.GetImpl();
    QRect rect(Scale(control.Left()), Scale(control.Top()), Scale(control.Width()),
               Scale(control.Height()));
    // A default QSize is invalid, so a control without a size of its own keeps the scaled layout
    // size. Only the size is replaced, the position stays.
    if (const QSize own = c.AutoSize(); own.isValid()) {
        rect.setSize(own);
    }
    c.widget->setGeometry(rect);
}

void TForm::Impl::ApplyTabOrder()
{
    std::vector<TControl*> stops;
    for (TControl* control : form->Controls()) {
        QWidget* w = control->GetImpl().widget;
        if (control->GetImpl().focusPolicy == Qt::NoFocus) {
            continue;
        }
        // A negative order takes the control out of the Tab chain, but a click can still focus it.
        if (control->TabOrder() < 0) {
            w->setFocusPolicy(Qt::ClickFocus);
        } else {
            w->setFocusPolicy(control->GetImpl().focusPolicy);
            stops.push_back(control);
        }
    }
    // Stable, so controls with equal orders keep the order in which they were added to the form.
    std::stable_sort(stops.begin(), stops.end(), [](const TControl* a, const TControl* b) {
        return a->TabOrder() < b->TabOrder();
    });
    // Qt takes the chain in pairs: for stops A, B, C the calls are (A, B) and then (B, C). They
    // must run from front to back, as each puts its second widget right after its first.
    for (std::size_t i = 1; i < stops.size(); ++i) {
        QWidget::setTabOrder(stops[i - 1]->GetImpl().widget, stops[i]->GetImpl().widget);
    }
}

QWidget* TForm::Impl::FirstInTabOrder() const
{
    TControl* first = nullptr;
    for (TControl* control : form->Controls()) {
        // The strict comparison lets the earliest control win among equal orders, which matches
        // the stable sort in ApplyTabOrder.
        if (control->TabOrder() >= 0 && control->GetImpl().focusPolicy != Qt::NoFocus &&
            (first == nullptr || control->TabOrder() < first->TabOrder())) {
            first = control;
        }
    }
    return first != nullptr ? first->GetImpl().widget : nullptr;
}

void TForm::Impl::ApplyWindowFlags()
{
    Qt::WindowFlags flags;
    switch (borderStyle) {
    case TBorderStyle::Sizeable:
        flags = Qt::Window;
        break;
    case TBorderStyle::Dialog:
        flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                Qt::WindowCloseButtonHint;
        break;
    case TBorderStyle::ToolWindow:
        // A normal window type: a tool window would leave the taskbar.
        flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                Qt::WindowCloseButtonHint;
        break;
    }
    // Read before the flags change, because setWindowFlags hides a visible window.
    const bool visible = widget->isVisible();
    widget->setWindowFlags(flags);
    if (visible) {
        widget->show();
    }
    // The border style also decides whether the size is fixed or free.
    ApplyClientSize();
}

namespace {

// The layout was made at 96 pixels per inch. The font's size in points
// follows the screen's density; the layout follows the font's text height,
// or its text width where that grew more, so that no caption comes out wider
// than the box laid out for it.
double LayoutScale(const QFont& font, int points)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen != nullptr ? screen->logicalDotsPerInchY() : 96.0;
    // At the density of the layout no measuring is needed, and the pixels stay exactly as
    // designed.
    if (std::abs(dpi - 96.0) < 0.5) {
        return 1.0;
    }
    QFont at96 = font;
    // The point size that gives the design's pixel height on this screen: 8 points at 144 dpi
    // become 8 * 96 / 144 = 5.33, which is as many pixels as 8 points at 96 dpi.
    at96.setPointSizeF(points * 96.0 / dpi);
    const QFontMetricsF now(font);
    const QFontMetricsF then(at96);
    const QString sample = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ");
    if (std::round(then.height()) <= 0 || then.horizontalAdvance(sample) <= 0) {
        return 1.0;
    }
    // With heights of 20 and 13 and sample widths of 500 and 320, the ratios are 1.54 and 1.56, so
    // the width decides.
    return std::max(std::round(now.height()) / std::round(then.height()),
                    now.horizontalAdvance(sample) / then.horizontalAdvance(sample));
}

} // namespace

void TForm::Impl::ApplyFont()
{
    const QFont qfont = ToQFont(form->Font());
    widget->setFont(qfont);
    scale = LayoutScale(qfont, form->Font().Size);
    Relayout();
}

void TForm::Impl::Relayout()
{
    // The client size comes first, then each control is computed afresh from its layout units, so
    // rounding errors do not add up over repeated font changes.
    ApplyClientSize();
    for (TControl* control : form->Controls()) {
        ApplyGeometry(*control);
    }
}

void TForm::Impl::PlaceFirstTime()
{
    if (position == TPosition::Designed) {
        widget->move(left, top);
        return;
    }
    // The frame is not known before the first showing: take the one the
    // main form got from the window manager, if it is shown.
    QSize frame = widget->size();
    if (TForm* main = Application != nullptr ? Application->MainForm() : nullptr;
        main != nullptr && main != form && main->Visible()) {
        const QWidget* w = main->GetImpl().widget;
        // What the frame adds is the main form's outer size minus its client size.
        frame += w->frameGeometry().size() - w->size();
    }
    const QRect screen = widget->screen()->geometry();
    // A frame 810 wide on a screen 1920 wide starts at 555. The lower bound of 0 keeps the top
    // left corner on the screen when the form is larger than the screen.
    widget->move(screen.left() + std::max(0, (screen.width() - frame.width()) / 2),
                 screen.top() + std::max(0, (screen.height() - frame.height()) / 2));
}

bool TForm::Impl::PressDefaultButton()
{
    for (TControl* control : form->Controls()) {
        auto* button = dynamic_cast<TButton*>(control);
        // A hidden or disabled default button is passed over, and the search goes on to the next
        // one.
        if (button != nullptr && button->Default() && button->GetImpl().widget->isVisible() &&
            button->GetImpl().widget->isEnabled()) {
            Application->Protect([&] { button->Click(); });
            // Reports the key as used even if the handler failed inside Protect.
            return true;
        }
    }
    return false;
}

void TForm::Impl::CloseRequested()
{
    // The main form comes first: closing it ends the program, even while it has a modal loop. A
    // modal form reports Cancel, and SetModalResult hides it. Any other form is just hidden and
    // can be shown again.
    if (Application != nullptr && Application->MainForm() == form) {
        form->Hide();
        Application->Terminate();
    } else if (modalLoop != nullptr) {
        form->SetModalResult(TModalResult::Cancel);
    } else {
        form->Hide();
    }
}

TForm::TForm() : impl_(std::make_unique<Impl>())
{
    // The back pointer and the widget must both be set before SetColor and ApplyFont, which use
    // them.
    impl_->form = this;
    impl_->widget = new FormWidget(*impl_);
    impl_->widget->setAttribute(Qt::WA_QuitOnClose, false);
    font_.Name = "MS Sans Serif";
    SetColor(TColor::BtnFace);
    impl_->ApplyFont();
}

TForm::~TForm()
{
    // Each control removes itself from controls_ in its destructor, which is what ends this loop.
    // The window goes last: deleting it first would delete the child widgets that the controls
    // still delete themselves.
    while (!controls_.empty()) {
        delete controls_.back();
    }
    delete impl_->widget;
}

void TForm::InsertControl(TControl* control)
{
    controls_.push_back(control);
}

void TForm::RemoveControl(TControl* control)
{
    controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
}

void TForm::SetCaption(std::string_view caption)
{
    impl_->widget->setWindowTitle(ToQString(caption));
}

std::string TForm::Caption() const
{
    return FromQString(impl_->widget->windowTitle());
}

void TForm::SetBorderStyle(TBorderStyle style)
{
    impl_->borderStyle = style;
    impl_->ApplyWindowFlags();
}

void TForm::SetPosition(TPosition position)
{
    impl_->position = position;
}

void TForm::SetOrigin(int left, int top)
{
    impl_->left = left;
    impl_->top = top;
    if (impl_->shown) {
        impl_->widget->move(left, top);
    }
}

int TForm::Left() const
{
    // Once shown, the window can be moved by the user, so its real position counts instead of the
    // stored one.
    return impl_->shown ? impl_->widget->x() : impl_->left;
}

int TForm::Top() const
{
    return impl_->shown ? impl_->widget->y() : impl_->top;
}

void TForm::SetClientSize(int width, int height)
{
    clientWidth_ = width;
    clientHeight_ = height;
    impl_->ApplyClientSize();
}

void TForm::SetColor(TColor color)
{
    QPalette palette = impl_->widget->palette();
    // The colors come from the application's palette, so the form follows the desktop's theme.
    palette.setColor(QPalette::Window,
                     QApplication::palette().color(color == TColor::BtnFace ? QPalette::Button
                                                                             : QPalette::Base));
    impl_->widget->setPalette(palette);
    impl_->widget->setAutoFillBackground(true);
}

void TForm::SetFont(const TFont& font)
{
    font_ = font;
    impl_->ApplyFont();
}

void TForm::Show()
{
    // A QPointer, so this is null if the widget that last had the focus has been destroyed since.
    QWidget* focus = impl_->lastFocus;
    if (!impl_->shown) {
        impl_->PlaceFirstTime();
        focus = impl_->FirstInTabOrder();
    }
    if (impl_->borderStyle == TBorderStyle::Dialog && Application != nullptr &&
        Application->MainForm() != nullptr && Application->MainForm() != this) {
        // winId() forces the native window into being; before that windowHandle() may be null.
        // Both windows need one, so that the window manager can keep the dialog above the main
        // form.
        impl_->widget->winId();
        QWidget* owner = Application->MainForm()->GetImpl().widget;
        owner->winId();
        impl_->widget->windowHandle()->setTransientParent(owner->windowHandle());
    }
    impl_->widget->show();
    impl_->shown = true;
    impl_->widget->raise();
    impl_->widget->activateWindow();
    if (focus != nullptr) {
        focus->setFocus(Qt::ActiveWindowFocusReason);
    }
}

void TForm::Hide()
{
    // Remembered before the window disappears, so that the next Show can return the focus to the
    // same widget.
    if (QWidget* focus = impl_->widget->focusWidget()) {
        impl_->lastFocus = focus;
    }
    impl_->widget->hide();
    if (impl_->modalLoop != nullptr) {
        impl_->modalLoop->quit();
    }
}

void TForm::Close()
{
    impl_->CloseRequested();
}

bool TForm::Visible() const
{
    return impl_->widget->isVisible();
}

TModalResult TForm::ShowModal()
{
    // Clears the result of an earlier run, which would otherwise be returned if the form is hidden
    // without a new one.
    modalResult_ = TModalResult::None;
    impl_->widget->setWindowModality(Qt::ApplicationModal);
    QEventLoop loop;
    impl_->modalLoop = &loop;
    Show();
    // A form hidden again during Show has already called quit(), which has no effect on a loop not
    // yet running; exec() would then wait for an end that has passed.
    if (impl_->widget->isVisible()) {
        loop.exec(QEventLoop::DialogExec);
    }
    // The loop is a local object, so the pointer must not outlive this call.
    impl_->modalLoop = nullptr;
    impl_->widget->setWindowModality(Qt::NonModal);
    return modalResult_;
}

void TForm::SetModalResult(TModalResult result)
{
    modalResult_ = result;
    // The result is stored before Hide ends the loop, since ShowModal reads it right after. None
    // leaves the form open, and on a form that is not modal the value is only stored.
    if (result != TModalResult::None && impl_->modalLoop != nullptr) {
        Hide();
    }
}

TControl* TForm::ActiveControl() const
{
    QWidget* focus = impl_->widget->focusWidget();
    if (focus == nullptr) {
        focus = impl_->lastFocus;
    }
    for (TControl* control : controls_) {
        const QWidget* w = control->GetImpl().widget;
        // The focus may be on a widget inside the control's own, so its descendants count too.
        if (focus != nullptr && (focus == w || w->isAncestorOf(focus))) {
            return control;
        }
    }
    return nullptr;
}

void TForm::DoCreate()
{
    Application->Protect([this] {
        if (OnCreate) {
            OnCreate(this);
        }
    });
}

} // namespace tamsel
