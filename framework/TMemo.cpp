// Memos: the lines and settings live in the toolkit's control.

#include "framework/TMemo.h"

#include "framework/TApplication.h"
#include "framework/Toolkit.h"

namespace tamsel {

namespace {
MemoPeer& PeerOf(const TMemo& memo)
{
    // Valid because the constructor gives every memo the peer made by MakeMemo.
    return static_cast<MemoPeer&>(memo.Peer());
}
} // namespace

TMemo::TMemo(TForm* owner) : TControl(owner)
{
    SetPeer(Application->GetToolkit().MakeMemo(*this, owner->Peer()));
}

TMemo::~TMemo() = default;

TLines& TMemo::Lines()
{
    return PeerOf(*this).Lines();
}

std::string TMemo::Text() const
{
    return PeerOf(*this).Text();
}

void TMemo::SetReadOnly(bool readOnly)
{
    PeerOf(*this).SetReadOnly(readOnly);
}

void TMemo::SetScrollBars(TScrollStyle scrollBars)
{
    PeerOf(*this).SetScrollBars(scrollBars);
}

void TMemo::SetWordWrap(bool wordWrap)
{
    PeerOf(*this).SetWordWrap(wordWrap);
}

void TMemo::SetWantReturns(bool wantReturns)
{
    PeerOf(*this).SetWantReturns(wantReturns);
}

void TMemo::SetLineMenuItem(std::function<std::string(int)> caption, std::function<void(int)> onClick)
{
    // Stays empty when there is no handler, so the peer receives an empty function rather than a
    // wrapper that would call one. Otherwise the wrapper owns the handler and runs it under
    // Protect, so a failure in it gets the application's presentation.
    std::function<void(int)> protectedClick;
    if (onClick)
        protectedClick = [onClick = std::move(onClick)](int line) { Application->Protect([&] { onClick(line); }); };
    PeerOf(*this).SetLineMenuItem(std::move(caption), std::move(protectedClick));
}

void TMemo::SetMenuItem(std::string caption, TNotifyEvent onClick)
{
    // Unlike SetLineMenuItem, this always hands over a callable, so an empty handler is tested at
    // the click instead. The memo passes itself as the sender.
    PeerOf(*this).SetMenuItem(std::move(caption), [this, onClick = std::move(onClick)] {
        Application->Protect([&] {
            if (onClick)
                onClick(this);
        });
    });
}

void TMemo::SetLineHint(std::function<std::string(int)> hint)
{
    // A tooltip is asked for while the pointer rests; a failure shows none.
    std::function<std::string(int)> quiet;
    // Without a hint function the peer is given an empty one.
    if (hint)
        quiet = [hint = std::move(hint)](int line) {
            // Caught here instead of going through Protect, so that merely resting the pointer on
            // a line never brings up the error presentation.
            try {
                return hint(line);
            } catch (...) {
                return std::string();
            }
        };
    PeerOf(*this).SetLineHint(std::move(quiet));
}

} // namespace tamsel
