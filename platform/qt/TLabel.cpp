// TLabel on Qt: a QLabel of plain text. The control it names is its buddy,
// and takes the caption as its accessible name.

#include "platform/qt/QtImpl.h"

#include "platform/TLabel.h"

#include <QLabel>

namespace tamsel {

namespace {

struct LabelImpl : TControl::Impl {
    LabelImpl(QLabel* label, const TLabel& owner) : Impl(label, Qt::NoFocus), label_(owner) {}

    QSize AutoSize() const override
    {
        return label_.AutoSize() ? widget->sizeHint() : QSize();
    }

    const TLabel& label_;
};

QLabel* Widget(const TLabel& label)
{
    return static_cast<QLabel*>(label.GetImpl().widget);
}

} // namespace

TLabel::TLabel(TForm* owner) : TControl(owner)
{
    auto* label = new QLabel(owner->GetImpl().widget);
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    SetImpl(std::make_unique<LabelImpl>(label, *this));
}

void TLabel::SetCaption(std::string_view caption)
{
    Widget(*this)->setText(ToQString(caption));
    if (focusControl_ != nullptr)
        focusControl_->GetImpl().widget->setAccessibleName(Widget(*this)->text());
    Owner()->GetImpl().ApplyGeometry(*this);
}

std::string TLabel::Caption() const
{
    return FromQString(Widget(*this)->text());
}

void TLabel::SetAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    Owner()->GetImpl().ApplyGeometry(*this);
}

void TLabel::SetFocusControl(TControl* control)
{
    if (focusControl_ != nullptr)
        focusControl_->GetImpl().widget->setAccessibleName({});
    focusControl_ = control;
    QWidget* buddy = control != nullptr ? control->GetImpl().widget : nullptr;
    Widget(*this)->setBuddy(buddy);
    if (buddy != nullptr)
        buddy->setAccessibleName(Widget(*this)->text());
}

} // namespace tamsel
