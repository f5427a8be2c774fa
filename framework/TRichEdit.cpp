// Rich-text controls: the document and the paste are the toolkit's.

#include "framework/TRichEdit.h"

#include "framework/TApplication.h"
#include "framework/Toolkit.h"

namespace tamsel {

namespace {
RichEditPeer& PeerOf(const TRichEdit& edit)
{
    // Relies on the constructor having installed the peer from MakeRichEdit.
    return static_cast<RichEditPeer&>(edit.Peer());
}
} // namespace

TRichEdit::TRichEdit(TForm* owner) : TControl(owner)
{
    SetPeer(Application->GetToolkit().MakeRichEdit(*this, owner->Peer()));
}

TRichEdit::~TRichEdit() = default;

TLines& TRichEdit::Lines()
{
    return PeerOf(*this).Lines();
}

std::string TRichEdit::Text() const
{
    return PeerOf(*this).Text();
}

void TRichEdit::PasteFromClipboard()
{
    PeerOf(*this).Paste();
}

// Only a reference to the control is kept and the destructor uses it again, so the control must
// outlive this object. The watch comes from the peer, whose default is an empty one.
TRichEdit::PasteAhead::PasteAhead(TRichEdit& edit) : edit_(edit), watch_(PeerOf(edit).BeginPasteAhead()) {}

TRichEdit::PasteAhead::~PasteAhead()
{
    // Runs however the scope is left, an exception included, and whether or not the paste was
    // reached, so each begin is matched by an end.
    PeerOf(edit_).EndPasteAhead();
}

void TRichEdit::SetReadOnly(bool readOnly)
{
    PeerOf(*this).SetReadOnly(readOnly);
}

void TRichEdit::SetPlainText(bool plainText)
{
    PeerOf(*this).SetPlainText(plainText);
}

void TRichEdit::SetWordWrap(bool wordWrap)
{
    PeerOf(*this).SetWordWrap(wordWrap);
}

void TRichEdit::SetScrollBars(TScrollStyle scrollBars)
{
    PeerOf(*this).SetScrollBars(scrollBars);
}

} // namespace tamsel
