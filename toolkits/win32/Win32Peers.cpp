// What the Win32 peers share: window text, the program's own in UTF-8 and
// the clipboard's in the ANSI code page, fonts at the screen's density, and
// the making of child windows.

#include "toolkits/win32/Win32Peers.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>

namespace tamsel::win32 {

// Converts text between UTF-8, UTF-16 and the ANSI code page, and gives the peers their helpers
// for window text, fonts, child windows, the default button and dialog keys. Narrow encodings are
// converted by way of UTF-16, in WideFrom and NarrowTo. SetScreenDpi stores a shared value that
// MakeFont reads through ScreenDpiNow, so it affects only fonts made after it. MarkFormDefault
// likewise leaves a mark on a button that DefaultFrameToForm later reads.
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
    // A string_view need not end in a zero, which SetWindowTextA requires. A zero inside the text
    // ends it there.
    const std::string copy(text);
    SetWindowTextA(hwnd, copy.c_str());
}

namespace {

std::wstring WideFrom(UINT codePage, std::string_view text)
{
    // The API treats a length of zero as an error, so empty text is answered here.
    if (text.empty())
        return {};
    const int inLength = static_cast<int>(text.size());
    // The first call only measures, the second fills. As the length is given, no closing zero is
    // counted. A failure yields 0 and so an empty string.
    const int length = MultiByteToWideChar(codePage, 0, text.data(), inLength, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(0, length)), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), inLength, wide.data(), length);
    return wide;
}

std::string NarrowTo(UINT codePage, std::wstring_view wide)
{
    if (wide.empty())
        return {};
    const int inLength = static_cast<int>(wide.size());
    const int length = WideCharToMultiByte(codePage, 0, wide.data(), inLength, nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<std::size_t>(std::max(0, length)), '\0');
    WideCharToMultiByte(codePage, 0, wide.data(), inLength, text.data(), length, nullptr, nullptr);
    return text;
}

} // namespace

std::wstring WideFromUtf8(std::string_view text)
{
    return WideFrom(CP_UTF8, text);
}

std::string Utf8FromWide(std::wstring_view text)
{
    return NarrowTo(CP_UTF8, text);
}

std::string Utf8FromAnsi(std::string_view bytes)
{
    return Utf8FromWide(WideFrom(CP_ACP, bytes));
}

std::string AnsiFromUtf8(std::string_view text)
{
    // Characters that the ANSI code page lacks are replaced on the way, so the result may not
    // convert back to the same text.
    return NarrowTo(CP_ACP, WideFromUtf8(text));
}

std::wstring WideWindowText(HWND hwnd)
{
    const int length = GetWindowTextLengthW(hwnd);
    if (length <= 0)
        return {};
    // The extra place is for the closing zero. The length reported beforehand may be larger than
    // the text, so the string is cut to what was really copied.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(hwnd, text.data(), length + 1);
    text.resize(static_cast<std::size_t>(std::max(0, got)));
    return text;
}

std::string UiWindowText(HWND hwnd)
{
    return Utf8FromWide(WideWindowText(hwnd));
}

void SetUiWindowText(HWND hwnd, std::string_view text)
{
    SetWindowTextW(hwnd, WideFromUtf8(text).c_str());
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
    // 96 is the density Windows takes as 100% scaling.
    return dpi > 0 ? dpi : 96;
}

HFONT MakeFont(const TFont& font)
{
    LOGFONTA lf{};
    // A negative height asks for the height of the characters without the internal leading, which
    // is what a point size means. 9 points at 96 dpi give 9 * 96 / 72 = 12, so -12; at 144 dpi,
    // -18.
    lf.lfHeight = -MulDiv(font.Size, ScreenDpiNow(), 72);
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = static_cast<BYTE>(font.Charset == TFontCharset::Russian ? RUSSIAN_CHARSET : DEFAULT_CHARSET);
    lf.lfOutPrecision = OUT_DEFAULT_PRECIS;
    lf.lfClipPrecision = CLIP_DEFAULT_PRECIS;
    lf.lfQuality = DEFAULT_QUALITY;
    lf.lfPitchAndFamily = DEFAULT_PITCH | FF_DONTCARE;
    // Cut to 31 characters; the zeroed structure then supplies the closing zero. The caller owns
    // the font returned below.
    const std::string name = font.Name.substr(0, LF_FACESIZE - 1);
    std::copy(name.begin(), name.end(), lf.lfFaceName);
    return CreateFontIndirectA(&lf);
}

HWND MakeChild(Win32FormPeer& form, const wchar_t* windowClass, DWORD style, DWORD exStyle)
{
    // For a child window the menu argument carries the control's id.
    return CreateWindowExW(exStyle, windowClass, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, form.Window(),
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(NextControlId())), Instance(), nullptr);
}

HWND MakeChild(Win32FormPeer& form, const char* windowClass, DWORD style, DWORD exStyle)
{
    return CreateWindowExA(exStyle, windowClass, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0, form.Window(),
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(NextControlId())), Instance(), nullptr);
}

namespace {
constexpr wchar_t kFormDefaultProp[] = L"TamselFormDefault";
} // namespace

void MarkFormDefault(HWND button, bool isDefault)
{
    if (isDefault)
        SetPropW(button, kFormDefaultProp, reinterpret_cast<HANDLE>(1));
    else
        RemovePropW(button, kFormDefaultProp);
}

void DefaultFrameToForm(HWND form)
{
    for (HWND child = GetWindow(form, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
        // Each button tells its own state. If B wears the default frame while A bears the mark, B
        // is set back to a plain button and A gets the frame; buttons already right are not
        // redrawn.
        const LRESULT code = SendMessageW(child, WM_GETDLGCODE, 0, 0);
        if ((code & DLGC_BUTTON) == 0)
            continue;
        const bool formDefault = GetPropW(child, kFormDefaultProp) != nullptr;
        if ((code & DLGC_DEFPUSHBUTTON) != 0 && !formDefault)
            SendMessageW(child, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
        else if ((code & DLGC_UNDEFPUSHBUTTON) != 0 && formDefault)
            SendMessageW(child, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    }
}

void NotifyFocus(HWND control, WORD notification)
{
    // The id goes in the low word and the notification in the high word, as standard controls send
    // it. A window without a parent notifies nobody.
    if (HWND parent = GetParent(control))
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(control), notification),
                     reinterpret_cast<LPARAM>(control));
}

namespace {

LRESULT CALLBACK DialogKeysProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    const auto* keys = reinterpret_cast<const DialogKeys*>(data);
    switch (msg) {
    case WM_GETDLGCODE: {
        LRESULT code = DefSubclassProc(hwnd, msg, wParam, lParam);
        // The query carries a message only when the dialog code asks about a particular key.
        // Taking the flags away for Tab, Esc and, unless wantReturns is set, Enter lets the dialog
        // handle that key instead of the edit.
        if (const auto* m = reinterpret_cast<const MSG*>(lParam); m != nullptr && m->message == WM_KEYDOWN) {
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
        // A subclass has to be removed before its window is gone; the message still goes on to the
        // default below.
        RemoveWindowSubclass(hwnd, DialogKeysProc, 1);
        break;
    default:
        break;
    }
    return DefSubclassProc(hwnd, msg, wParam, lParam);
}

} // namespace

void KeepDialogKeys(HWND edit, DialogKeys* keys)
{
    // The keys are held by pointer and read at each query, so they must outlive the control. A
    // second call for the same edit replaces the pointer, since the procedure and id are the same.
    SetWindowSubclass(edit, DialogKeysProc, 1, reinterpret_cast<DWORD_PTR>(keys));
}

} // namespace tamsel::win32
