// The button peer on Qt: a QPushButton that Enter presses too while it has
// the focus.

#include "toolkits/qt/QtPeers.h"

#include "framework/TButton.h"

#include <QKeyEvent>
#include <QPushButton>

namespace tamsel::qt {

namespace {

// A push button that Enter presses as well as Space. Mouse, Space and Enter all end in the clicked
// signal, which Button hands to TButton::Pressed.
class PushButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // A held Enter presses once: its repeats are swallowed here and do not travel on to
            // the parent widget.
            if (!event->isAutoRepeat()) {
                animateClick();
            }
            event->accept();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

class Button : public WidgetPeer<ButtonPeer> {
public:
    Button(TButton& button, QWidget* parent) : WidgetPeer(new PushButton(parent), Qt::StrongFocus)
    {
        auto* push = Push();
        // With auto-default on, a button in a dialog becomes the default one by taking the focus.
        push->setAutoDefault(false);
        // `button` is captured by reference, so it must outlive the widget, with which the
        // connection ends.
        QObject::connect(push, &QPushButton::clicked, push, [&button] { button.Pressed(); });
    }

    void SetCaption(std::string_view caption) override { Push()->setText(ToQString(caption)); }
    std::string Caption() const override { return FromQString(Push()->text()); }
    void SetDefault(bool isDefault) override { Push()->setDefault(isDefault); }

private:
    QPushButton* Push() const { return static_cast<QPushButton*>(Widget()); }
};

} // namespace

std::unique_ptr<ButtonPeer> QtToolkit::MakeButton(TButton& button, FormPeer& parent)
{
    return std::make_unique<Button>(button, ParentWidget(parent));
}

} // namespace tamsel::qt
