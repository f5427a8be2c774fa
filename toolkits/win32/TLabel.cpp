// TLabel on Win32: no window of its own. The form draws the caption on its
// background, under every control that has a window, so a label may touch
// its neighbours as the layout has it; its natural size is its caption's
// in its font.

#include "toolkits/win32/Win32Peers.h"

#include "framework/TLabel.h"

namespace tamsel::win32 {

namespace {

class Win32LabelPeer : public LabelPeer, public Win32Control {
public:
    explicit Win32LabelPeer(Win32FormPeer& form) : form_(form) { form_.Add(this); }
    ~Win32LabelPeer() override
    {
        form_.Remove(this);
        form_.InvalidateArea(bounds_);
        if (ownFont_ != nullptr)
            DeleteObject(ownFont_);
    }

    HWND Window() const override { return nullptr; }
    ControlPeer& Peer() override { return *this; }
    TRect Bounds() const override { return bounds_; }
    bool IsLabel() const override { return true; }
    HFONT FontHandle() const override { return ownFont_ != nullptr ? ownFont_ : form_.Font(); }

    void SetBounds(const TRect& pixels) override
    {
        form_.InvalidateArea(bounds_);
        bounds_ = pixels;
        form_.InvalidateArea(bounds_);
    }

    void SetFont(const TFont& font) override
    {
        HFONT next = MakeFont(font);
        if (ownFont_ != nullptr)
            DeleteObject(ownFont_);
        ownFont_ = next;
        form_.InvalidateArea(bounds_);
    }

    void FormFontChanged(HFONT) override { form_.InvalidateArea(bounds_); }
    void SetName(std::string_view) override {}

    void SetCaption(std::string_view caption) override
    {
        caption_ = caption;
        form_.InvalidateArea(bounds_);
        if (named_ != nullptr)
            named_->NameFromLabel(caption_);
    }

    // The label is drawn by the form, so the control it names gives its
    // name to screen readers itself.
    void SetFocusControl(ControlPeer* control) override
    {
        named_ = dynamic_cast<Win32Control*>(control);
        if (named_ != nullptr)
            named_->NameFromLabel(caption_);
    }
    std::string Caption() const override { return caption_; }

    TSize NaturalSize() const override
    {
        HDC dc = GetDC(form_.Window());
        HGDIOBJ old = SelectObject(dc, FontHandle());
        RECT rect{0, 0, 0, 0};
        const std::wstring caption = WideFromUtf8(caption_);
        DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &rect,
                  DT_CALCRECT | DT_LEFT | DT_TOP | DT_NOPREFIX | DT_SINGLELINE);
        SelectObject(dc, old);
        ReleaseDC(form_.Window(), dc);
        return {static_cast<int>(rect.right - rect.left), static_cast<int>(rect.bottom - rect.top)};
    }

    void PaintOnForm(HDC dc) override
    {
        HGDIOBJ old = SelectObject(dc, FontHandle());
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        RECT rect{bounds_.left, bounds_.top, bounds_.left + bounds_.width, bounds_.top + bounds_.height};
        const std::wstring caption = WideFromUtf8(caption_);
        DrawTextW(dc, caption.c_str(), static_cast<int>(caption.size()), &rect,
                  DT_LEFT | DT_TOP | DT_NOPREFIX | DT_SINGLELINE | DT_NOCLIP);
        SelectObject(dc, old);
    }

private:
    Win32FormPeer& form_;
    TRect bounds_;
    std::string caption_;
    HFONT ownFont_ = nullptr;
    Win32Control* named_ = nullptr; // the control this label names
};

} // namespace

std::unique_ptr<LabelPeer> Win32PeerMaker::MakeLabel(TLabel&, FormPeer& parent)
{
    Win32FormPeer& form = static_cast<Win32FormPeer&>(parent);
    return std::make_unique<Win32LabelPeer>(form);
}

} // namespace tamsel::win32
