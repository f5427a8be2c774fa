// The read-only view on Win32, over the views' core; see TextViewWindow.h.

#include "toolkits/win32/TextViewWindow.h"

#include "framework/ClipboardText.h"
#include "toolkits/win32/Win32Peers.h"
#include "toolkits/win32/WindowAccessible.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <climits>
#include <cstring>

namespace tamsel::win32 {

namespace {

// Runs a read-only text view whose text, rows and selection live in the core, while the window
// keeps the font, the caret flags, the wheel remainder and the tooltip. Create makes the window
// and ties a view object to it; Proc then finds that object in GWLP_USERDATA and hands messages to
// Handle, which turns input into core calls. The core answers through the host overrides, such as
// Repaint and ScrollChanged, and WM_PAINT draws the rows it gives. The object ends with
// WM_NCDESTROY.
constexpr const char* kClass = "TamselTextView";
// The menu ids start at 1 because TrackPopupMenu returns 0 when nothing is chosen.
constexpr UINT kCopyItem = 1;
constexpr UINT kSelectAllItem = 2;
constexpr UINT kLineItem = 3;
constexpr UINT kViewItem = 4;

void Register()
{
    static bool done = false;
    if (done)
        return;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // Without this style the window would get no WM_LBUTTONDBLCLK, which Handle passes to the
    // click counter.
    wc.style = CS_DBLCLKS;
    // Messages sent while CreateWindowExA runs come here, before there is a view object; Create
    // puts Proc in its place.
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
    wc.lpszClassName = kClass;
    RegisterClassExA(&wc);
    done = true;
}

bool Down(int key)
{
    // The high bit tells that the key is down, as of the message being handled.
    return (GetKeyState(key) & 0x8000) != 0;
}

views::Key KeyOf(WPARAM vk)
{
    // Letter keys arrive as their capital codes whether or not Shift is held, so one case each is
    // enough.
    switch (vk) {
    case VK_LEFT: return views::Key::Left;
    case VK_RIGHT: return views::Key::Right;
    case VK_UP: return views::Key::Up;
    case VK_DOWN: return views::Key::Down;
    case VK_HOME: return views::Key::Home;
    case VK_END: return views::Key::End;
    case VK_PRIOR: return views::Key::PageUp;
    case VK_NEXT: return views::Key::PageDown;
    case VK_INSERT: return views::Key::Insert;
    case 'A': return views::Key::A;
    case 'C': return views::Key::C;
    default: return views::Key::Other;
    }
}

views::Point PointOf(LPARAM lParam)
{
    // These macros keep the sign. While the mouse is captured the pointer can be left of or above
    // the window, and -1 must not become 65535.
    return {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
}

// A read-only text named after its label; its value the text's beginning.
class ViewAccessible : public WindowAccessible {
public:
    using WindowAccessible::WindowAccessible;

protected:
    long Role() const override { return ROLE_SYSTEM_TEXT; }
    BSTR Name() const override
    {
        const TextViewWindow* view = TextViewWindow::Of(Window());
        return view != nullptr && !view->AccessibleName().empty() ? Utf8Bstr(view->AccessibleName()) : nullptr;
    }
    BSTR Value() const override
    {
        const TextViewWindow* view = TextViewWindow::Of(Window());
        // Only the beginning up to the limit is taken from the core, so a huge text is not copied
        // whole for a screen reader.
        return view != nullptr ? CappedAnsiBstr(view->Core().TextOf(0, kAccessibleValueLimit)) : nullptr;
    }
    long ExtraState() const override { return STATE_SYSTEM_READONLY; }
};

LRESULT DefaultGetObject(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(hwnd, WM_GETOBJECT, wParam, lParam);
}

} // namespace

TextViewWindow::TextViewWindow(HWND hwnd) : hwnd_(hwnd), core_(*this, views::Encoding::SingleByte) {}

HWND TextViewWindow::Create(HWND parent, int id, bool scrollBar)
{
    Register();
    HWND hwnd = CreateWindowExA(WS_EX_CLIENTEDGE, kClass, "", WS_CHILD | WS_VISIBLE | (scrollBar ? WS_VSCROLL : 0), 0,
                                0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                GetModuleHandleA(nullptr), nullptr);
    auto* view = new TextViewWindow(hwnd);
    // The object is stored before the procedure is switched, so Proc finds it from its first
    // message on.
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TextViewWindow::Proc));
    view->MeasureFont();
    view->SyncArea();
    return hwnd;
}

TextViewWindow* TextViewWindow::Of(HWND hwnd)
{
    // The class is checked before the cast, since other windows may keep anything in their user
    // data. A longer name cut to fit the buffer still differs from kClass, which is shorter than
    // the buffer. The result is also null once WM_NCDESTROY has cleared the pointer.
    char name[32] = {};
    GetClassNameA(hwnd, name, sizeof name);
    if (std::strcmp(name, kClass) != 0)
        return nullptr;
    return reinterpret_cast<TextViewWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

// --- What the core asks of the window -------------------------------------------------

void TextViewWindow::Repaint()
{
    InvalidateRect(hwnd_, nullptr, FALSE);
}

void TextViewWindow::ScrollChanged()
{
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    // SIF_DISABLENOSCROLL greys the bar when all rows fit instead of hiding it, so the client
    // width, and with it the room for text, stays the same.
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    // The range ends at the last row's index, and Windows itself takes the page off the reachable
    // end: with 100 rows and 20 visible, nMax is 99 and the thumb stops at 99 - 20 + 1 = 80.
    si.nMax = static_cast<int>(std::min<std::size_t>(core_.RowCount() - 1, INT_MAX));
    si.nPage = static_cast<UINT>(core_.VisibleRows());
    si.nPos = static_cast<int>(std::min<std::size_t>(core_.TopRow(), INT_MAX));
    SetScrollInfo(hwnd_, SB_VERT, &si, TRUE);
    // The caret's place is in client coordinates, so it has to follow when the rows move under it.
    PlaceCaret();
}

void TextViewWindow::SelectionChanged(std::size_t, std::size_t)
{
    PlaceCaret();
    NotifyWinEvent(EVENT_OBJECT_TEXTSELECTIONCHANGED, hwnd_, OBJID_CLIENT, CHILDID_SELF);
}

void TextViewWindow::TextInserted(std::size_t)
{
    NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, hwnd_, OBJID_CLIENT, CHILDID_SELF);
}

void TextViewWindow::Copy(std::string text)
{
    CopyToClipboard(text);
}

// --- The window's side ------------------------------------------------------------------

void TextViewWindow::MeasureFont()
{
    HDC dc = GetDC(hwnd_);
    HGDIOBJ old = SelectObject(dc, font_ != nullptr ? static_cast<HGDIOBJ>(font_) : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // One width for each byte value is enough, as the core was made for a single-byte encoding.
    INT widths[256] = {};
    GetCharWidth32A(dc, 0, 255, widths);
    // The old font goes back before the DC is released; a DC should not be given up with our font
    // still selected.
    SelectObject(dc, old);
    ReleaseDC(hwnd_, dc);
    ByteAdvances advances{};
    // Control characters take no room, as in the other views; a tab four spaces.
    for (int b = 32; b < 256; ++b)
        advances[static_cast<std::size_t>(b)] = std::max(0, widths[b]);
    // Set after the loop, because it reads the space's width filled in there: a space of 5 pixels
    // gives a tab of 20.
    advances['\t'] = 4 * advances[' '];
    core_.SetMetrics(advances, static_cast<int>(tm.tmHeight), static_cast<int>(tm.tmAscent));
    if (caretMade_) {
        // A caret as high as the new rows.
        DestroyCaret();
        // A new caret starts hidden, so the flag must say so or PlaceCaret would skip ShowCaret.
        caretShown_ = false;
        CreateCaret(hwnd_, nullptr, 1, core_.LineHeight());
        PlaceCaret();
    }
}

void TextViewWindow::SyncArea()
{
    RECT rect{};
    GetClientRect(hwnd_, &rect);
    core_.SetArea(static_cast<int>(rect.right - rect.left), static_cast<int>(rect.bottom - rect.top));
}

void TextViewWindow::PlaceCaret()
{
    // Without the focus there is no caret of ours to move. The core's calls may come at such times
    // too, and WM_SETFOCUS places the caret afresh.
    if (!caretMade_)
        return;
    const views::Box box = core_.CaretBox();
    if (box.Empty()) {
        // Windows counts the hides: two HideCaret calls need two ShowCaret calls to undo them. The
        // flag keeps them in pairs however often this runs.
        if (caretShown_)
            HideCaret(hwnd_);
        caretShown_ = false;
        return;
    }
    SetCaretPos(box.x, box.y);
    if (!caretShown_)
        ShowCaret(hwnd_);
    caretShown_ = true;
}

void TextViewWindow::Paint(HDC dc, const RECT& dirty)
{
    RECT client{};
    GetClientRect(hwnd_, &client);
    // The background is filled here because WM_ERASEBKGND leaves it undone.
    FillRect(dc, &dirty, GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ old = SelectObject(dc, font_ != nullptr ? static_cast<HGDIOBJ>(font_) : GetStockObject(DEFAULT_GUI_FONT));
    // With an opaque background TextOutA fills the cells behind the characters, which is how the
    // highlight of selected runs gets drawn.
    SetBkMode(dc, OPAQUE);
    // The selection shows only while the view has the focus, as in the EDIT control.
    const bool focused = GetFocus() == hwnd_;
    const int lineHeight = core_.LineHeight();
    for (const views::TextViewCore::PaintedRow& row : core_.RowsInView()) {
        if (row.y + lineHeight < dirty.top || row.y > dirty.bottom)
            continue;
        for (const views::TextViewCore::Run& run : row.runs) {
            // Leaving the loop at the first run past the right edge counts on the runs coming from
            // left to right.
            if (run.x >= client.right)
                break;
            const bool selected = run.selected && focused;
            SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
            TextOutA(dc, run.x, row.y, run.text.data(), static_cast<int>(std::min<std::size_t>(run.text.size(), 4096)));
        }
    }
    SelectObject(dc, old);
}

void TextViewWindow::ShowMenu(POINT screen, int line)
{
    HMENU menu = CreatePopupMenu();
    const std::string caption = core_.LineMenuCaption(line);
    if (!caption.empty())
        AppendMenuA(menu, MF_STRING, kLineItem, caption.c_str());
    // This caption is UTF-8 and goes through the W function, while the line's caption above is
    // handed over as ANSI bytes.
    if (!core_.ViewMenuCaption().empty())
        AppendMenuW(menu, MF_STRING, kViewItem, WideFromUtf8(core_.ViewMenuCaption()).c_str());
    if (!caption.empty() || !core_.ViewMenuCaption().empty())
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    const UINT copyState = core_.HasSelection() ? MF_ENABLED : MF_GRAYED;
    const UINT selectAllState = core_.Size() > 0 ? MF_ENABLED : MF_GRAYED;
    AppendMenuA(menu, MF_STRING | copyState, kCopyItem, "&Copy\tCtrl+C");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, MF_STRING | selectAllState, kSelectAllItem, "Select &All\tCtrl+A");
    // TPM_RETURNCMD gives the choice back as the result instead of posting WM_COMMAND, so the menu
    // can be destroyed before the chosen action runs. A dismissed menu gives 0, which matches no
    // item.
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, screen.x, screen.y, 0, hwnd_, nullptr));
    DestroyMenu(menu);
    if (chosen == kCopyItem)
        core_.CopySelection();
    else if (chosen == kSelectAllItem)
        core_.SelectAll();
    else if (chosen == kLineItem)
        core_.RunLineMenu(line);
    else if (chosen == kViewItem)
        core_.RunViewMenu();
}

void TextViewWindow::SetLineHooks(views::LineHooks hooks)
{
    // Read before the move below, which may leave the hooks empty.
    hasHint_ = static_cast<bool>(hooks.hint);
    core_.SetLineHooks(std::move(hooks));
    if (hasHint_ && tip_ == nullptr) {
        tip_ = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
        TOOLINFOA tool{};
        tool.cbSize = sizeof tool;
        // TTF_SUBCLASS lets the tooltip watch this window's mouse messages by itself. With
        // TTF_IDISHWND the whole window is one tool, so the line under the pointer is tracked by
        // TrackHint.
        tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
        tool.hwnd = hwnd_;
        tool.uId = reinterpret_cast<UINT_PTR>(hwnd_);
        // No text is stored; the control asks for it by TTN_GETDISPINFOA each time, and WM_NOTIFY
        // answers for the line in tipLine_.
        tool.lpszText = LPSTR_TEXTCALLBACKA;
        SendMessageA(tip_, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
    }
}

void TextViewWindow::TrackHint(views::Point at)
{
    if (tip_ == nullptr)
        return;
    // A new line under the pointer: the tip shown goes, and the next one is
    // asked for when the pointer rests again.
    const int line = core_.LineAt(at);
    if (line != tipLine_) {
        tipLine_ = line;
        SendMessageA(tip_, TTM_POP, 0, 0);
    }
}

LRESULT CALLBACK TextViewWindow::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* view = reinterpret_cast<TextViewWindow*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (view == nullptr)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        // Cleared before the delete, so that Proc and Of find null rather than a dead object from
        // here on.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        delete view;
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    return view->Handle(msg, wParam, lParam);
}

LRESULT TextViewWindow::Handle(UINT msg, WPARAM wParam, LPARAM lParam)
{
    // A case that returns has dealt with the message; one that breaks leaves it to DefWindowProcA
    // at the end.
    switch (msg) {
    case WM_SETFONT:
        // Null is allowed and means DEFAULT_GUI_FONT when measuring and painting. The sender keeps
        // ownership, so the old font is not deleted.
        font_ = reinterpret_cast<HFONT>(wParam);
        MeasureFont();
        if (LOWORD(lParam))
            InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
    case WM_SIZE:
        SyncArea();
        InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
    case WM_ERASEBKGND:
        // Claims the erasing as done; Paint fills the dirty area itself, which avoids a flash of
        // empty background.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd_, &ps);
        Paint(dc, ps.rcPaint);
        EndPaint(hwnd_, &ps);
        return 0;
    }
    case WM_VSCROLL: {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_ALL;
        // The thumb's position is read from here because the message itself carries only 16 bits
        // of it, too few for a listing beyond 65535 rows.
        GetScrollInfo(hwnd_, SB_VERT, &si);
        const auto page = static_cast<long long>(core_.VisibleRows());
        switch (LOWORD(wParam)) {
        case SB_LINEUP: core_.ScrollBy(-1); break;
        case SB_LINEDOWN: core_.ScrollBy(1); break;
        case SB_PAGEUP: core_.ScrollBy(-page); break;
        case SB_PAGEDOWN: core_.ScrollBy(page); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: core_.ScrollTo(si.nTrackPos); break;
        case SB_TOP: core_.ScrollTo(0); break;
        case SB_BOTTOM: core_.ScrollTo(static_cast<long long>(core_.RowCount())); break;
        default: break;
        }
        return 0;
    }
    case WM_MOUSEWHEEL: {
        // Fine wheels send parts of a notch, so the remainder is kept: with WHEEL_DELTA at 120,
        // three turns of 40 scroll once, on the third, and a turn of 300 scrolls two notches and
        // keeps 60.
        wheelRest_ += GET_WHEEL_DELTA_WPARAM(wParam);
        const int notches = wheelRest_ / WHEEL_DELTA;
        wheelRest_ %= WHEEL_DELTA;
        UINT lines = 3;
        SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
        // Turning away from the user is positive but scrolls towards the start, hence the minus.
        // The setting for a page per notch is the largest UINT, which the limit brings down to 100
        // rows.
        core_.ScrollBy(-static_cast<long long>(notches) * std::min<UINT>(lines, 100));
        return 0;
    }
    case WM_GETDLGCODE:
        // Arrows and characters; Tab, Enter and Esc stay the form's.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
        // A thread's message queue has one caret, so it is made on gaining the focus and destroyed
        // on losing it.
        CreateCaret(hwnd_, nullptr, 1, core_.LineHeight());
        caretMade_ = true;
        caretShown_ = false;
        PlaceCaret();
        InvalidateRect(hwnd_, nullptr, FALSE);
        // The parent gets the same notification that an EDIT control would send.
        NotifyFocus(hwnd_, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        if (caretMade_)
            DestroyCaret();
        caretMade_ = caretShown_ = false;
        InvalidateRect(hwnd_, nullptr, FALSE);
        NotifyFocus(hwnd_, EN_KILLFOCUS);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        // The second press of a double click comes as WM_LBUTTONDBLCLK; the
        // counter tells a triple click too.
        SetFocus(hwnd_);
        // The system metric is the full width of the double-click area, centred on the first
        // press, so half of it is the distance allowed to either side.
        clicks_.SetLimits(GetDoubleClickTime(), GetSystemMetrics(SM_CXDOUBLECLK) / 2);
        const views::Point at = PointOf(lParam);
        // GetMessageTime is a signed 32-bit count that turns negative after about 25 days of
        // running. Through DWORD it stays positive: -1 becomes 4294967295.
        const auto time = static_cast<long long>(static_cast<DWORD>(GetMessageTime()));
        const int count = msg == WM_LBUTTONDBLCLK ? clicks_.DoublePress(time, at) : clicks_.Press(time, at);
        core_.Press(at, (wParam & MK_SHIFT) != 0, count);
        selecting_ = true;
        // With the capture the drag goes on when the pointer leaves the window.
        SetCapture(hwnd_);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (selecting_)
            core_.Drag(PointOf(lParam));
        TrackHint(PointOf(lParam));
        return 0;
    case WM_NOTIFY: {
        auto* header = reinterpret_cast<NMHDR*>(lParam);
        if (tip_ != nullptr && header->hwndFrom == tip_ && header->code == TTN_GETDISPINFOA) {
            auto* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
            // Kept in a member because the control reads the text through the pointer after this
            // handler has returned.
            tipText_ = core_.LineHint(tipLine_);
            info->lpszText = tipText_.empty() ? nullptr : tipText_.data();
            info->szText[0] = '\0';
            return 0;
        }
        break;
    }
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (selecting_) {
            // Cleared first, because ReleaseCapture sends WM_CAPTURECHANGED back here, and that
            // nested call must find nothing left to end.
            selecting_ = false;
            if (msg == WM_LBUTTONUP)
                ReleaseCapture();
        }
        return 0;
    case WM_CONTEXTMENU: {
        POINT at{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        int line = -1;
        if (lParam == -1) {
            // From the keyboard: at the caret, for the caret's line.
            const views::Point p = core_.MenuPoint();
            at = {p.x, p.y};
            ClientToScreen(hwnd_, &at);
            line = core_.MenuLine(nullptr);
        } else {
            // The message gives screen coordinates: the menu wants them as they are, the core
            // wants them in the client area.
            POINT client = at;
            ScreenToClient(hwnd_, &client);
            const views::Point pointer{client.x, client.y};
            line = core_.MenuLine(&pointer);
        }
        ShowMenu(at, line);
        return 0;
    }
    case WM_KEYDOWN:
        if (wParam == VK_APPS) {
            // The -1 marks a request from the keyboard, which WM_CONTEXTMENU above answers at the
            // caret.
            SendMessageA(hwnd_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd_), -1);
            return 0;
        }
        if (core_.KeyDown(KeyOf(wParam), Down(VK_CONTROL), Down(VK_SHIFT)))
            return 0;
        break;
    case WM_SYSKEYDOWN:
        if (wParam == VK_F10 && Down(VK_SHIFT)) {
            SendMessageA(hwnd_, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd_), -1);
            return 0;
        }
        break;
    // Left to DefWindowProcA, the release of the menu key would bring up a second WM_CONTEXTMENU.
    case WM_KEYUP:
    case WM_SYSKEYUP:
        // The menu was shown on the key's press.
        if (wParam == VK_APPS || (wParam == VK_F10 && Down(VK_SHIFT)))
            return 0;
        break;
    // Typed characters are swallowed, as the text is read-only.
    case WM_CHAR:
        return 0;
    case WM_GETOBJECT:
        return AnswerGetObject(
            hwnd_, wParam, lParam, [this](IAccessible* proxy) { return new ViewAccessible(hwnd_, proxy); },
            DefaultGetObject);
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(std::min<std::size_t>(core_.Size(), INT_MAX));
    case WM_GETTEXT: {
        if (wParam == 0)
            return 0;
        // The size in wParam counts the closing zero: 10 allows 9 bytes of text. A size of 0 has
        // returned above, since taking 1 from it would wrap to a huge count.
        const std::string text = core_.TextOf(0, static_cast<std::size_t>(wParam) - 1);
        auto* out = reinterpret_cast<char*>(lParam);
        std::memcpy(out, text.data(), text.size());
        out[text.size()] = '\0';
        return static_cast<LRESULT>(text.size());
    }
    default:
        break;
    }
    return DefWindowProcA(hwnd_, msg, wParam, lParam);
}

} // namespace tamsel::win32
