// The label peer on Qt: a QLabel of plain text. The control it names is its
// buddy, and takes the caption as its accessible name.

#include "toolkits/qt/QtPeers.h"

#include "framework/TLabel.h"

#include <QLabel>

namespace tamsel::qt {

namespace {

// Shows a caption and ties it to the control it describes. Changing either the caption or the
// control ends in NameFocusControl, which keeps the buddy and the accessible name in step with
// both.
class Label : public WidgetPeer<LabelPeer> {
public:
    explicit Label(QWidget* parent) : WidgetPeer(new QLabel(parent), Qt::NoFocus)
    {
        Text()->setTextFormat(Qt::PlainText);
        Text()->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    }

    TSize NaturalSize() const override
    {
        const QSize size = Widget()->sizeHint();
        return {size.width(), size.height()};
    }
    void SetCaption(std::string_view caption) override
    {
        Text()->setText(ToQString(caption));
        NameFocusControl();
    }
    std::string Caption() const override { return FromQString(Text()->text()); }

    void SetFocusControl(ControlPeer* control) override
    {
        if (QWidget* old = FocusWidget())
            old->setAccessibleName({});
        // A null control stays null through the cast, and NameFocusControl then removes the buddy.
        focus_ = dynamic_cast<HasWidget*>(control);
        NameFocusControl();
    }


private:
    QLabel* Text() const { return static_cast<QLabel*>(Widget()); }
    // The widget is asked for at each use and never stored, because a memo replaces its widget
    // when its read-only state changes. The peer is not owned and must live while it is set here.
    QWidget* FocusWidget() const { return focus_ != nullptr ? focus_->Widget() : nullptr; }
    void NameFocusControl()
    {
        QWidget* control = FocusWidget();
        Text()->setBuddy(control);
        if (control != nullptr)
            control->setAccessibleName(Text()->text());
    }

    HasWidget* focus_ = nullptr;
};

} // namespace

std::unique_ptr<LabelPeer> QtToolkit::MakeLabel(TLabel&, FormPeer& parent)
{
    return std::make_unique<Label>(ParentWidget(parent));
}

} // namespace tamsel::qt
