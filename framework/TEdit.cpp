// Single-line entries: the text lives in the toolkit's control.

#include "framework/TEdit.h"

#include "framework/TApplication.h"
#include "framework/Toolkit.h"

namespace tamsel {

namespace {
EditPeer& PeerOf(const TEdit& edit)
{
    return static_cast<EditPeer&>(edit.Peer());
}
} // namespace

TEdit::TEdit(TForm* owner) : TControl(owner)
{
    SetPeer(Application->GetToolkit().MakeEdit(*this, owner->Peer()));
}

std::string TEdit::Text() const
{
    return PeerOf(*this).Text();
}

void TEdit::SetText(std::string_view text)
{
    PeerOf(*this).SetText(text);
}

} // namespace tamsel
