// TLabel on Win32: a STATIC of plain text (no '&' prefixes) on the form's
// background; its natural size is its caption's in its font.

#include "platform/win32/Win32Peers.h"

#include "platform/TLabel.h"

namespace tamsel::win32 {

namespace {

class Win32LabelPeer : public WindowedPeer<LabelPeer> {
public:
    explicit Win32LabelPeer(Win32FormPeer& form)
        : WindowedPeer(form, MakeChild(form, "STATIC", SS_LEFT | SS_NOPREFIX))
    {
    }

    void SetCaption(std::string_view caption) override { SetWindowTextBytes(hwnd_, caption); }
    std::string Caption() const override { return WindowText(hwnd_); }
    bool IsLabel() const override { return true; }

    TSize NaturalSize() const override
    {
        const std::string caption = WindowText(hwnd_);
        HDC dc = GetDC(hwnd_);
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(hwnd_, WM_GETFONT, 0, 0)));
        SIZE extent{};
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        GetTextExtentPoint32A(dc, caption.data(), static_cast<int>(caption.size()), &extent);
        SelectObject(dc, old);
        ReleaseDC(hwnd_, dc);
        return {static_cast<int>(extent.cx), static_cast<int>(tm.tmHeight)};
    }
};

} // namespace

std::unique_ptr<LabelPeer> MakeLabelPeer(TLabel&, Win32FormPeer& form)
{
    return std::make_unique<Win32LabelPeer>(form);
}

} // namespace tamsel::win32
