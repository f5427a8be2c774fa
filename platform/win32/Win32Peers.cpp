// What the Win32 peers share: window text in the ANSI code page, fonts at
// the screen's density, and the making of child windows.

#include "platform/win32/Win32Peers.h"

#include <commctrl.h>

#include <cmath>

namespace tamsel::win32 {

// Wraps the Win32 calls for text, fonts, child controls and edit keys. Text goes through the ANSI
// calls with its length handled here. A density set by SetScreenDpi is read when MakeFont runs, so
// fonts made earlier keep their size. KeepDialogKeys hooks an edit control so that its messages
// pass through DialogKeysProc first.
std::string WindowText(HWND hwnd)
{
    const int length = GetWindowTextLengthA(hwnd);
    if (length <= 0)
        return {};
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    const int got = GetWindowTextA(hwnd, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(0, got)));
    return text;
}

void SetWindowTextBytes(HWND hwnd, std::string_view text)
{
    // A string_view need not end in a null, which SetWindowTextA relies on; text after an embedded
    // null is not shown.
    const std::string copy(text);
    SetWindowTextA(hwnd, copy.c_str());
}

namespace {
int monitorDpi = 0; // 0: the system's
} // namespace

void SetScreenDpi(int dpi)
{
    monitorDpi = dpi;
}

int ScreenDpiNow()
{
    if (monitorDpi > 0)
        return monitorDpi;
    HDC dc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return dpi > 0 ? dpi : 96;
}

HFONT MakeFont(const TFont& font)
{
    LOGFONTA lf{};
    // Negative asks for character height rather than cell height: 10 points at 96 dpi gives -13,
    // at 144 dpi -20.
    lf.lfHeight = -MulDiv(font.Size, ScreenDpiNow(), 72);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = static_cast<BYTE>(font.Charset == TFontCharset::Russian ? RUSSIAN_CHARSET : DEFAULT_CHARSET);
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    // Cut to leave the last byte of the zeroed lfFaceName as terminator.
    const std::string name = font.Name.substr(0, LF_FACESIZE - 1);
    std::copy(name.begin(), name.end(), lf.lfFaceName);
    return CreateFontIndirectA(&lf);
}

HWND MakeChild(Win32FormPeer& form, const char* windowClass, DWORD style, DWORD exStyle)
{
    return CreateWindowExA(exStyle, windowClass, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, form.Window(),
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(NextControlId())), Instance(), nullptr);
}

namespace {

LRESULT CALLBACK DialogKeysProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    const auto* keys = reinterpret_cast<const DialogKeys*>(data);
    switch (msg) {
    case WM_GETDLGCODE: {
        LRESULT code = DefSubclassProc(hwnd, msg, wParam, lParam);
        if (const auto* m = reinterpret_cast<const MSG*>(lParam); m != nullptr && m->message == WM_KEYDOWN) {
            // Clearing these bits hands the key to the dialog's own handling; Return stays with
            // the edit while wantReturns is set.
            if (m->wParam == VK_TAB || m->wParam == VK_ESCAPE || (m->wParam == VK_RETURN && !keys->wantReturns))
                code &= ~static_cast<LRESULT>(DLGC_WANTALLKEYS | DLGC_WANTMESSAGE | DLGC_WANTTAB);
        }
        return code;
    }
    case WM_KEYDOWN:
        if (wParam == 'A' && (GetKeyState(VK_CONTROL) & 0x8000) != 0) {
            SendMessageA(hwnd, EM_SETSEL, 0, -1);
            return 0;
        }
        if (wParam == VK_ESCAPE)
            return 0;
        break;
    case WM_CHAR:
        // The control characters of Ctrl+A and Esc are not typed.
        if (wParam == 1 || wParam == VK_ESCAPE)
            return 0;
        break;
    case WM_NCDESTROY:
        // The break still passes WM_NCDESTROY down the chain.
        RemoveWindowSubclass(hwnd, DialogKeysProc, 1);
        break;
    default:
        break;
    }
    return DefSubclassProc(hwnd, msg, wParam, lParam);
}

} // namespace

// Only the pointer is stored, so keys must outlive the edit; later changes to wantReturns take
// effect at the next key.
void KeepDialogKeys(HWND edit, DialogKeys* keys)
{
    SetWindowSubclass(edit, DialogKeysProc, 1, reinterpret_cast<DWORD_PTR>(keys));
}

} // namespace tamsel::win32
