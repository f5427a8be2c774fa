// The shared part of the control peers with a window of their own (included
// by Win32Peers.h).

namespace tamsel::win32 {

template <class Base>
WindowedPeer<Base>::WindowedPeer(Win32FormPeer& form, HWND hwnd) : form_(form), hwnd_(hwnd)
{
    SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(form_.Font()), FALSE);
    form_.Add(this);
}

template <class Base>
WindowedPeer<Base>::~WindowedPeer()
{
    form_.Remove(this);
    if (hwnd_ != nullptr)
        DestroyWindow(hwnd_);
    if (ownFont_ != nullptr)
        DeleteObject(ownFont_);
}

template <class Base>
void WindowedPeer<Base>::SetBounds(const TRect& pixels)
{
    bounds_ = pixels;
    SetWindowPos(hwnd_, nullptr, pixels.left, pixels.top, pixels.width, pixels.height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
}

template <class Base>
void WindowedPeer<Base>::SetFont(const TFont& font)
{
    HFONT next = MakeFont(font);
    SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(next), TRUE);
    if (ownFont_ != nullptr)
        DeleteObject(ownFont_);
    ownFont_ = next;
}

template <class Base>
void WindowedPeer<Base>::FormFontChanged(HFONT font)
{
    if (ownFont_ == nullptr)
        SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

template <class Base>
void WindowedPeer<Base>::SetTabStop(bool tabStop)
{
    LONG_PTR style = GetWindowLongPtrA(hwnd_, GWL_STYLE);
    style = tabStop ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
    SetWindowLongPtrA(hwnd_, GWL_STYLE, style);
}

template <class Base>
void WindowedPeer<Base>::SetFocus()
{
    ::SetFocus(hwnd_);
}

template <class Base>
bool WindowedPeer<Base>::Focused() const
{
    return GetFocus() == hwnd_;
}

template <class Base>
void WindowedPeer<Base>::Replace(HWND next)
{
    const bool focused = GetFocus() == hwnd_;
    const bool tabStop = (GetWindowLongPtrA(hwnd_, GWL_STYLE) & WS_TABSTOP) != 0;
    SetWindowPos(next, hwnd_, bounds_.left, bounds_.top, bounds_.width, bounds_.height, SWP_NOACTIVATE);
    SendMessageA(next, WM_SETFONT,
                 reinterpret_cast<WPARAM>(ownFont_ != nullptr ? ownFont_ : form_.Font()), FALSE);
    HWND old = hwnd_;
    hwnd_ = next;
    SetTabStop(tabStop);
    if (focused)
        ::SetFocus(next);
    DestroyWindow(old);
}

} // namespace tamsel::win32
