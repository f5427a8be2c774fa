// Buttons: what a press does, whichever way the user pressed.

#include "framework/TButton.h"

#include "framework/TApplication.h"
#include "framework/Toolkit.h"

namespace tamsel {

namespace {
ButtonPeer& PeerOf(const TButton& button)
{
    return static_cast<ButtonPeer&>(button.Peer());
}
} // namespace

TButton::TButton(TForm* owner) : TControl(owner)
{
    SetPeer(Application->GetToolkit().MakeButton(*this, owner->Peer()));
}

void TButton::SetCaption(std::string_view caption)
{
    PeerOf(*this).SetCaption(caption);
}

std::string TButton::Caption() const
{
    return PeerOf(*this).Caption();
}

void TButton::SetDefault(bool isDefault)
{
    default_ = isDefault;
    PeerOf(*this).SetDefault(isDefault);
}

void TButton::Click()
{
    if (OnClick) {
        OnClick(this);
    }
    // An exception from OnClick skips this, so a failed handler leaves a modal form open. The
    // result is read after the handler, which may have changed it.
    if (modalResult_ != TModalResult::None) {
        Owner()->SetModalResult(modalResult_);
    }
}

void TButton::Pressed()
{
    // A failure stops here and does not reach the toolkit; Click called directly lets it through
    // to its caller.
    Application->Protect([this] { Click(); });
}

} // namespace tamsel
