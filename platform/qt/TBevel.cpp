// TBevel on Qt: a QFrame that draws nothing but its frame.

#include "platform/qt/QtImpl.h"

#include "platform/TBevel.h"

#include <QFrame>

namespace tamsel {

namespace {

void Apply(QFrame* frame, TBevelShape shape, TBevelStyle style)
{
    // An etched line pair for a frame, a single sunken or raised edge for a box.
    frame->setFrameShape(shape == TBevelShape::Frame ? QFrame::Box : QFrame::Panel);
    frame->setFrameShadow(style == TBevelStyle::Lowered ? QFrame::Sunken : QFrame::Raised);
    frame->setLineWidth(1);
    frame->setMidLineWidth(0);
}

} // namespace

TBevel::TBevel(TForm* owner) : TControl(owner)
{
    auto* frame = new QFrame(owner->GetImpl().widget);
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    Apply(frame, shape_, style_);
    SetImpl(std::make_unique<Impl>(frame, Qt::NoFocus));
}

void TBevel::SetShape(TBevelShape shape)
{
    shape_ = shape;
    Apply(static_cast<QFrame*>(GetImpl().widget), shape_, style_);
}

void TBevel::SetStyle(TBevelStyle style)
{
    style_ = style;
    Apply(static_cast<QFrame*>(GetImpl().widget), shape_, style_);
}

} // namespace tamsel
