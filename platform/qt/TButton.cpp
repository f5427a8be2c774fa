// TButton on Qt: a QPushButton that Enter presses too while it has the focus.

#include "platform/qt/QtImpl.h"

#include "platform/TButton.h"

#include <QKeyEvent>
#include <QPushButton>

namespace tamsel {

namespace {

// Turns mouse clicks, Enter and the form's default action into one path, TButton::Click, which
// runs the handler and then passes a modal result on to the form. Clicks from the widget arrive
// through Application->Protect.
class Button : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // A held key clicks once. Its repeats are still accepted below, or they would travel
            // up to the form and press its default button.
            if (!event->isAutoRepeat()) {
                animateClick();
            }
            event->accept();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

Button* Widget(const TButton& button)
{
    return static_cast<Button*>(button.GetImpl().widget);
}

} // namespace

TButton::TButton(TForm* owner) : TControl(owner)
{
    auto* button = new Button(owner->GetImpl().widget);
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, button, [this] {
        Application->Protect([this] { Click(); });
    });
    SetImpl(std::make_unique<Impl>(button, Qt::StrongFocus));
}

void TButton::SetCaption(std::string_view caption)
{
    Widget(*this)->setText(ToQString(caption));
}

std::string TButton::Caption() const
{
    return FromQString(Widget(*this)->text());
}

void TButton::SetDefault(bool isDefault)
{
    default_ = isDefault;
    Widget(*this)->setDefault(isDefault);
}

void TButton::Click()
{
    if (OnClick) {
        OnClick(this);
    }
    // Read after OnClick, so a handler can still change the result. An exception from the handler
    // skips this step.
    if (modalResult_ != TModalResult::None) {
        Owner()->SetModalResult(modalResult_);
    }
}

} // namespace tamsel
