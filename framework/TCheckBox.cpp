// Check boxes: the state lives in the toolkit's control.

#include "framework/TCheckBox.h"

#include "framework/TApplication.h"
#include "framework/Toolkit.h"

namespace tamsel {

namespace {
CheckBoxPeer& PeerOf(const TCheckBox& box)
{
    return static_cast<CheckBoxPeer&>(box.Peer());
}
} // namespace

TCheckBox::TCheckBox(TForm* owner) : TControl(owner)
{
    SetPeer(Application->GetToolkit().MakeCheckBox(*this, owner->Peer()));
}

void TCheckBox::SetCaption(std::string_view caption)
{
    PeerOf(*this).SetCaption(caption);
}

std::string TCheckBox::Caption() const
{
    return PeerOf(*this).Caption();
}

void TCheckBox::SetChecked(bool checked)
{
    PeerOf(*this).SetChecked(checked);
}

bool TCheckBox::Checked() const
{
    // Asked of the peer each time, as no copy is kept here.
    return PeerOf(*this).Checked();
}

void TCheckBox::Toggled()
{
    // Protect keeps a handler's exception from the toolkit. The test is needed because calling an
    // empty std::function throws, and an unset OnClick would then raise a message box at each
    // click.
    Application->Protect([this] {
        if (OnClick)
            OnClick(this);
    });
}

} // namespace tamsel
