// Bevels: a frame drawn by the toolkit.

#include "framework/TBevel.h"

#include "framework/TApplication.h"
#include "framework/Toolkit.h"

namespace tamsel {

// Shape and style go to the peer as a pair, so the constructor sends both defaults and each setter
// resends the value it leaves unchanged along with the new one.
TBevel::TBevel(TForm* owner) : TControl(owner)
{
    SetPeer(Application->GetToolkit().MakeBevel(*this, owner->Peer()));
    static_cast<BevelPeer&>(Peer()).SetShape(shape_, style_);
}

void TBevel::SetShape(TBevelShape shape)
{
    shape_ = shape;
    static_cast<BevelPeer&>(Peer()).SetShape(shape_, style_);
}

void TBevel::SetStyle(TBevelStyle style)
{
    style_ = style;
    static_cast<BevelPeer&>(Peer()).SetShape(shape_, style_);
}

} // namespace tamsel
