// TBevel on Win32: no window of its own; the form draws the edge under its
// controls with DrawEdge: an etched line for a frame, a single sunken or
// raised edge for a box.

#include "toolkits/win32/Win32Peers.h"

#include "framework/TBevel.h"

namespace tamsel::win32 {

namespace {

class Win32BevelPeer : public BevelPeer, public Win32Control {
public:
    explicit Win32BevelPeer(Win32FormPeer& form) : form_(form) { form_.Add(this); }
    ~Win32BevelPeer() override
    {
        form_.Remove(this);
        form_.InvalidateArea(bounds_);
    }

    HWND Window() const override { return nullptr; }
    ControlPeer& Peer() override { return *this; }
    TRect Bounds() const override { return bounds_; }

    void SetBounds(const TRect& pixels) override
    {
        form_.InvalidateArea(bounds_);
        bounds_ = pixels;
        form_.InvalidateArea(bounds_);
    }
    void SetFont(const TFont&) override {}
    void SetName(std::string_view) override {}

    void SetShape(TBevelShape shape, TBevelStyle style) override
    {
        if (shape == TBevelShape::Frame)
            edge_ = style == TBevelStyle::Lowered ? EDGE_ETCHED : EDGE_BUMP;
        else
            edge_ = style == TBevelStyle::Lowered ? BDR_SUNKENOUTER : BDR_RAISEDINNER;
        form_.InvalidateArea(bounds_);
    }

    void PaintOnForm(HDC dc) override
    {
        RECT rect{bounds_.left, bounds_.top, bounds_.left + bounds_.width, bounds_.top + bounds_.height};
        DrawEdge(dc, &rect, edge_, BF_RECT);
    }

private:
    Win32FormPeer& form_;
    TRect bounds_;
    UINT edge_ = BDR_SUNKENOUTER;
};

} // namespace

std::unique_ptr<BevelPeer> Win32PeerMaker::MakeBevel(TBevel&, FormPeer& parent)
{
    Win32FormPeer& form = static_cast<Win32FormPeer&>(parent);
    return std::make_unique<Win32BevelPeer>(form);
}

} // namespace tamsel::win32
