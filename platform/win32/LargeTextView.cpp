// The large read-only text view on Win32: row starts for the whole text (one
// pass of additions per byte), GDI text for the rows in view.

#include "platform/win32/LargeTextView.h"

#include <windowsx.h>

#include <algorithm>
#include <cstring>

namespace tamsel::win32 {

namespace {

constexpr const char* kClass = "TamselTextView";
// Pixels left free at each side. WrapWidth subtracts both sides, while Paint and OffsetAt start at
// the left one; the three must agree or clicks miss the drawn characters.
constexpr int kMargin = 2;

void Register()
{
    static bool done = false;
    if (done)
        return;
    WNDCLASSEXA wc{};
    wc.cbSize = sizeof wc;
    // With CS_DBLCLKS the second click of a pair arrives as WM_LBUTTONDBLCLK, which is why Handle
    // lists it beside WM_LBUTTONDOWN.
    wc.style = CS_DBLCLKS;
    // Only default handling at first: messages sent during CreateWindowExA come before there is a
    // view. Create then puts Proc in place.
    wc.lpfnWndProc = [](HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) -> LRESULT {
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    };
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hCursor = LoadCursorA(nullptr, IDC_IBEAM);
    wc.lpszClassName = kClass;
    RegisterClassExA(&wc);
    done = true;
}

} // namespace

HWND LargeTextView::Create(HWND parent, int id, bool scrollBar)
{
    Register();
    HWND hwnd = CreateWindowExA(WS_EX_CLIENTEDGE, kClass, "", WS_CHILD | WS_VISIBLE | (scrollBar ? WS_VSCROLL : 0), 0,
                                0, 0, 0, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                GetModuleHandleA(nullptr), nullptr);
    auto* view = new LargeTextView(hwnd);
    SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(view));
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&LargeTextView::Proc));
    // Measured before the scroll bar is set, because its page size divides by lineHeight_. No
    // wrapping is needed yet: rowStarts_ begins as {0}, and wrappedWidth_ of -1 makes the first
    // WM_SIZE wrap.
    view->MeasureFont();
    view->UpdateScrollBar();
    return hwnd;
}

// The class name is compared before the user data is read, since in a window of another class that
// slot may hold anything. After WM_NCDESTROY the slot is 0, so the result is null.
LargeTextView* LargeTextView::Of(HWND hwnd)
{
    char name[32] = {};
    GetClassNameA(hwnd, name, sizeof name);
    if (std::strcmp(name, kClass) != 0)
        return nullptr;
    return reinterpret_cast<LargeTextView*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

void LargeTextView::SetText(std::string text)
{
    text_ = std::move(text);
    // Old offsets could lie past the end of the new text, so the selection is dropped along with
    // the scroll position.
    anchor_ = cursor_ = 0;
    top_ = 0;
    Wrap();
    InvalidateRect(hwnd_, nullptr, TRUE);
}

// The selection and top row stay as they are, since the text only grows. Appending "b" to "a"
// gives "a\r\nb\r\n". Each call wraps the whole text again, so its cost grows with the text
// already there.
void LargeTextView::AppendLine(std::string line)
{
    if (text_.empty()) {
        line += "\r\n";
        SetText(std::move(line));
        return;
    }
    if (text_.back() != '\n')
        text_ += "\r\n";
    text_ += line;
    text_ += "\r\n";
    Wrap();
    InvalidateRect(hwnd_, nullptr, TRUE);
}

void LargeTextView::SelectAll()
{
    anchor_ = 0;
    cursor_ = text_.size();
    InvalidateRect(hwnd_, nullptr, FALSE);
}

std::string LargeTextView::SelectedText() const
{
    return text_.substr(SelectionBegin(), SelectionEnd() - SelectionBegin());
}

void LargeTextView::Copy() const
{
    const std::size_t begin = SelectionBegin();
    const std::size_t size = SelectionEnd() - begin;
    // An empty selection returns before EmptyClipboard, so the clipboard keeps what it had.
    if (size == 0 || !OpenClipboard(hwnd_))
        return;
    EmptyClipboard();
    if (HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, size + 1)) {
        if (auto* data = static_cast<char*>(GlobalLock(block))) {
            std::memcpy(data, text_.data() + begin, size);
            data[size] = '\0';
            GlobalUnlock(block);
            // Once SetClipboardData succeeds the system owns the block and it must not be freed
            // here; only after a failure is it still ours.
            if (SetClipboardData(CF_TEXT, block) == nullptr)
                GlobalFree(block);
        } else {
            GlobalFree(block);
        }
    }
    CloseClipboard();
}

// Fills the width table that wrapping, hit testing and painting share, so Wrap must run again
// after a font change. The line height is at least 1 because other methods divide by it.
void LargeTextView::MeasureFont()
{
    HDC dc = GetDC(hwnd_);
    HGDIOBJ old = SelectObject(dc, font_ != nullptr ? static_cast<HGDIOBJ>(font_) : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    lineHeight_ = std::max(1, static_cast<int>(tm.tmHeight));
    INT widths[256] = {};
    GetCharWidth32A(dc, 0, 255, widths);
    for (int i = 0; i < 256; ++i)
        advances_[static_cast<std::size_t>(i)] = std::max(0, widths[i]);
    SelectObject(dc, old);
    ReleaseDC(hwnd_, dc);
}

int LargeTextView::WrapWidth() const
{
    RECT rect{};
    GetClientRect(hwnd_, &rect);
    return std::max(1, static_cast<int>(rect.right - rect.left) - 2 * kMargin);
}

// Counts whole rows only, and at least one: a client height of 100 with lines of 16 gives 6. Paint
// adds one for the row cut off at the bottom.
int LargeTextView::VisibleRows() const
{
    RECT rect{};
    GetClientRect(hwnd_, &rect);
    return std::max(1, static_cast<int>(rect.bottom - rect.top) / lineHeight_);
}

// Rebuilds rowStarts_ from nothing. It holds at least the entry 0, even for empty text, so size()
// - 1 cannot wrap around. For "ab\r\ncd" the break is found at 3, the line ends at 2 and the next
// row starts at 4, giving {0, 4}.
void LargeTextView::Wrap()
{
    rowStarts_.assign(1, 0);
    wrappedWidth_ = WrapWidth();
    std::size_t at = 0;
    while (at < text_.size()) {
        const void* found = std::memchr(text_.data() + at, '\n', text_.size() - at);
        const std::size_t nl = found != nullptr ? static_cast<std::size_t>(static_cast<const char*>(found) - text_.data())
                                                : text_.size();
        std::size_t end = nl;
        if (end > at && text_[end - 1] == '\r')
            --end;
        // Adds only the continuation rows; the start of the line itself is already in rowStarts_.
        WrapLine(at, end, wrappedWidth_);
        if (nl >= text_.size())
            break;
        at = nl + 1;
        // A break at the very end of the text opens no empty row after it.
        if (at < text_.size())
            rowStarts_.push_back(at);
    }
    top_ = std::min(top_, rowStarts_.size() - 1);
    UpdateScrollBar();
}

// With a width of 50 and 10 per character, "abc defgh" overflows at the 'e' (offset 5). The last
// space ended at 4, so a row starts there, the 'd' is counted again, and the rows start at 0 and
// 4.
void LargeTextView::WrapLine(std::size_t begin, std::size_t end, int width)
{
    int x = 0;
    std::size_t rowStart = begin;
    std::size_t breakAfter = 0; // one past the last space of the row, or 0
    for (std::size_t i = begin; i < end; ++i) {
        const auto byte = static_cast<unsigned char>(text_[i]);
        const int w = advances_[byte];
        // The test on i lets each row take at least one byte, even one wider than the view;
        // without it the same position would break again and again.
        if (x + w > width && i > rowStart) {
            const std::size_t next = breakAfter > rowStart ? breakAfter : i;
            rowStarts_.push_back(next);
            rowStart = next;
            breakAfter = 0;
            x = 0;
            // The bytes after the break point move to the new row, so their widths are added up
            // again. Each byte is carried over at most once, which keeps the pass linear.
            for (std::size_t k = next; k < i; ++k)
                x += advances_[static_cast<unsigned char>(text_[k])];
        }
        x += w;
        if (byte == ' ')
            breakAfter = i + 1;
    }
}

void LargeTextView::UpdateScrollBar()
{
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    // SIF_DISABLENOSCROLL greys the bar when all rows fit, where hiding it would change the client
    // width and so the wrapping.
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    si.nMin = 0;
    // nMax is the last row, inclusive. With 100 rows and 20 visible it is 99, and the bar stops at
    // 99 - 20 + 1 = 80, the same limit ScrollTo computes.
    si.nMax = static_cast<int>(std::min<std::size_t>(rowStarts_.size() - 1, 0x7FFFFFFF));
    si.nPage = static_cast<UINT>(VisibleRows());
    si.nPos = static_cast<int>(top_);
    SetScrollInfo(hwnd_, SB_VERT, &si, TRUE);
}

// Callers may pass a row before the start or past the end; it is clamped so that the last page
// stays full. Signed arithmetic matters here, as a short text has fewer rows than fit.
void LargeTextView::ScrollTo(long long row)
{
    const long long last = std::max<long long>(0, static_cast<long long>(rowStarts_.size()) - VisibleRows());
    const auto next = static_cast<std::size_t>(std::clamp<long long>(row, 0, last));
    if (next == top_)
        return;
    top_ = next;
    UpdateScrollBar();
    InvalidateRect(hwnd_, nullptr, TRUE);
}

// The end of the row without its line break. A row ended by wrapping has no break to remove and
// runs right up to the next start.
std::size_t LargeTextView::RowTextEnd(std::size_t row) const
{
    std::size_t end = row + 1 < rowStarts_.size() ? rowStarts_[row + 1] : text_.size();
    if (end > rowStarts_[row] && text_[end - 1] == '\n')
        --end;
    if (end > rowStarts_[row] && text_[end - 1] == '\r')
        --end;
    return end;
}

std::size_t LargeTextView::OffsetAt(int x, int y) const
{
    // Division rounds toward zero, so a y of -5 would land on the top row; negative values are
    // sent to the row above instead.
    const long long row = static_cast<long long>(top_) + (y < 0 ? -1 : y / lineHeight_);
    if (row < 0)
        return 0;
    if (static_cast<std::size_t>(row) >= rowStarts_.size())
        return text_.size();
    const auto r = static_cast<std::size_t>(row);
    const std::size_t end = RowTextEnd(r);
    int at = kMargin;
    for (std::size_t i = rowStarts_[r]; i < end; ++i) {
        const int w = advances_[static_cast<unsigned char>(text_[i])];
        // A point left of the middle of a character gives the offset before it. For one 10 wide
        // starting at 2, x = 6 falls before it and x = 7 after.
        if (x < at + w / 2)
            return i;
        at += w;
    }
    return end;
}

void LargeTextView::Paint(HDC dc, const RECT& dirty)
{
    RECT client{};
    GetClientRect(hwnd_, &client);
    // Needed because WM_ERASEBKGND reports the background as done without painting it.
    FillRect(dc, &dirty, GetSysColorBrush(COLOR_WINDOW));
    HGDIOBJ old = SelectObject(dc, font_ != nullptr ? static_cast<HGDIOBJ>(font_) : GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, OPAQUE);
    const std::size_t selBegin = SelectionBegin();
    const std::size_t selEnd = SelectionEnd();
    const int rows = VisibleRows() + 1;
    for (int k = 0; k < rows; ++k) {
        const std::size_t row = top_ + static_cast<std::size_t>(k);
        if (row >= rowStarts_.size())
            break;
        const int y = k * lineHeight_;
        if (y + lineHeight_ < dirty.top || y > dirty.bottom)
            continue;
        const std::size_t begin = rowStarts_[row];
        const std::size_t end = RowTextEnd(row);
        // Up to three runs: before, inside and after the selection.
        const std::size_t cuts[4] = {begin, std::clamp(selBegin, begin, end), std::clamp(selEnd, begin, end), end};
        int x = kMargin;
        for (int part = 0; part < 3; ++part) {
            const std::size_t a = cuts[part];
            const std::size_t b = cuts[part + 1];
            if (b <= a)
                continue;
            const bool selected = part == 1;
            SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
            int width = 0;
            for (std::size_t i = a; i < b; ++i)
                width += advances_[static_cast<unsigned char>(text_[i])];
            // Rows in view are short; draw only what reaches the window.
            if (x < client.right)
                TextOutA(dc, x, y, text_.data() + a, static_cast<int>(std::min<std::size_t>(b - a, 4096)));
            x += width;
        }
    }
    SelectObject(dc, old);
    if (GetFocus() == hwnd_)
        DrawFocusRect(dc, &client);
}

LRESULT CALLBACK LargeTextView::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* view = reinterpret_cast<LargeTextView*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (view == nullptr)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    // The last message a window gets, so the view is deleted here. The slot is cleared first, so
    // Of finds null from then on, and only the hwnd parameter is used after the delete.
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        delete view;
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    return view->Handle(msg, wParam, lParam);
}

LRESULT LargeTextView::Handle(UINT msg, WPARAM wParam, LPARAM lParam)
{
    switch (msg) {
    case WM_SETFONT:
        font_ = reinterpret_cast<HFONT>(wParam);
        MeasureFont();
        Wrap();
        if (LOWORD(lParam))
            InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
    case WM_SIZE:
        // Only a change of width moves the row starts; for a new height the page size is enough,
        // which spares a pass over the whole text.
        if (WrapWidth() != wrappedWidth_)
            Wrap();
        else
            UpdateScrollBar();
        InvalidateRect(hwnd_, nullptr, TRUE);
        return 0;
    case WM_ERASEBKGND:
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
        GetScrollInfo(hwnd_, SB_VERT, &si);
        const long long top = static_cast<long long>(top_);
        switch (LOWORD(wParam)) {
        case SB_LINEUP: ScrollTo(top - 1); break;
        case SB_LINEDOWN: ScrollTo(top + 1); break;
        case SB_PAGEUP: ScrollTo(top - VisibleRows()); break;
        case SB_PAGEDOWN: ScrollTo(top + VisibleRows()); break;
        case SB_THUMBTRACK:
        // The position in wParam has only 16 bits and would fail past row 65,535; nTrackPos has
        // 32.
        case SB_THUMBPOSITION: ScrollTo(si.nTrackPos); break;
        case SB_TOP: ScrollTo(0); break;
        case SB_BOTTOM: ScrollTo(static_cast<long long>(rowStarts_.size())); break;
        default: break;
        }
        return 0;
    }
    case WM_MOUSEWHEEL: {
        // Fine wheels send less than WHEEL_DELTA (120) at a time, so the rest is kept. Three
        // deltas of 50 add up to 150: one notch, three rows up, and 30 left over.
        wheelRest_ += GET_WHEEL_DELTA_WPARAM(wParam);
        const int notches = wheelRest_ / WHEEL_DELTA;
        wheelRest_ %= WHEEL_DELTA;
        ScrollTo(static_cast<long long>(top_) - 3LL * notches);
        return 0;
    }
    case WM_GETDLGCODE:
        // Arrows and characters; Tab, Enter and Esc stay the form's.
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        SetFocus(hwnd_);
        const std::size_t at = OffsetAt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        cursor_ = at;
        // With Shift held the anchor stays, so the click extends the selection from where it
        // began.
        if (!(wParam & MK_SHIFT))
            anchor_ = at;
        selecting_ = true;
        // Capture keeps the mouse messages coming once the pointer leaves the window, which the
        // scrolling in WM_MOUSEMOVE depends on.
        SetCapture(hwnd_);
        InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (selecting_) {
            const int y = GET_Y_LPARAM(lParam);
            if (y < 0)
                ScrollTo(static_cast<long long>(top_) - 1);
            else if (y > VisibleRows() * lineHeight_)
                ScrollTo(static_cast<long long>(top_) + 1);
            // Taken after the scrolling, because OffsetAt counts rows from top_.
            cursor_ = OffsetAt(GET_X_LPARAM(lParam), y);
            InvalidateRect(hwnd_, nullptr, FALSE);
        }
        return 0;
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
        if (selecting_) {
            // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back into this same
            // case.
            selecting_ = false;
            if (msg == WM_LBUTTONUP)
                ReleaseCapture();
        }
        return 0;
    case WM_KEYDOWN: {
        const bool ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
        const long long top = static_cast<long long>(top_);
        switch (wParam) {
        case 'A':
            if (ctrl)
                SelectAll();
            return 0;
        case 'C':
        case VK_INSERT:
            if (ctrl)
                Copy();
            return 0;
        case VK_UP: ScrollTo(top - 1); return 0;
        case VK_DOWN: ScrollTo(top + 1); return 0;
        case VK_PRIOR: ScrollTo(top - VisibleRows()); return 0;
        case VK_NEXT: ScrollTo(top + VisibleRows()); return 0;
        case VK_HOME: if (ctrl) ScrollTo(0); return 0;
        case VK_END: if (ctrl) ScrollTo(static_cast<long long>(rowStarts_.size())); return 0;
        default: break;
        }
        break;
    }
    case WM_CHAR:
        return 0;
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(std::min<std::size_t>(text_.size(), 0x7FFFFFFF));
    case WM_GETTEXT: {
        if (wParam == 0)
            return 0;
        // wParam is the buffer size including the terminator, hence the test for 0 before
        // subtracting. A buffer of 10 gets at most 9 bytes and a null, and the returned length
        // leaves the null out.
        const std::size_t n = std::min<std::size_t>(text_.size(), wParam - 1);
        auto* out = reinterpret_cast<char*>(lParam);
        std::memcpy(out, text_.data(), n);
        out[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    default:
        break;
    }
    return DefWindowProcA(hwnd_, msg, wParam, lParam);
}

} // namespace tamsel::win32
