// Labels: a caption that sizes the control to itself unless auto-size is off
// (the form asks the caption's size of the peer then).

#include "framework/TLabel.h"

#include "framework/TApplication.h"
#include "framework/Toolkit.h"

namespace tamsel {

namespace {
LabelPeer& PeerOf(const TLabel& label)
{
    return static_cast<LabelPeer&>(label.Peer());
}
} // namespace

TLabel::TLabel(TForm* owner) : TControl(owner)
{
    SetPeer(Application->GetToolkit().MakeLabel(*this, owner->Peer()));
}

void TLabel::SetCaption(std::string_view caption)
{
    PeerOf(*this).SetCaption(caption);
    SetBounds(Left(), Top(), Width(), Height());
}

std::string TLabel::Caption() const
{
    return PeerOf(*this).Caption();
}

void TLabel::SetAutoSize(bool autoSize)
{
    autoSize_ = autoSize;
    SetBounds(Left(), Top(), Width(), Height());
}

void TLabel::SetFocusControl(TControl* control)
{
    focusControl_ = control;
    PeerOf(*this).SetFocusControl(control != nullptr ? &control->Peer() : nullptr);
}

} // namespace tamsel
