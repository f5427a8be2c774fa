// The large line entry on Win32: the window, drawing, caret, keys, mouse,
// clipboard, menu and input methods over the line entry's model; see
// LargeLineEdit.h.

#include "toolkits/win32/LargeLineEdit.h"

#include "framework/ClipboardText.h"
#include "toolkits/win32/LargeLineEditAccessible.h"
#include "toolkits/win32/Win32Peers.h"
#include "views/LineEdit.h"

#include <imm.h>

#include <algorithm>
#include <vector>

namespace tamsel::win32 {

namespace {

// Of recognises the entry's windows by this name, so RegisterOnce, Create and Of must all use the
// same constant. It also has to fit, with its terminator, in the 32-byte buffer there.
constexpr const char* kClassName = "TamselLineEdit";
// Room between the border and the text, as the system's EDIT leaves.
constexpr int kMargin = 2;

using views::LineEditCommand;
using views::LineEditKey;
using views::ToPixels;
// Positions in the model are counted in kUnit parts of a pixel. Pixels are multiplied by it on the
// way into the model and go through ToPixels on the way out.
constexpr std::int64_t kUnit = views::kPositionUnit;

// The context menu's commands, the system's EDIT's identifiers.
enum MenuCommand : UINT { kUndo = WM_UNDO, kCut = WM_CUT, kCopy = WM_COPY, kPaste = WM_PASTE, kDelete = WM_CLEAR, kSelectAll = EM_SETSEL };

HINSTANCE ModuleInstance()
{
    return GetModuleHandleA(nullptr);
}

void RegisterOnce()
{
    // A static initialised by a lambda registers the class on the first call only; later calls
    // find it done.
    static const bool registered = [] {
        WNDCLASSEXA wc{};
        wc.cbSize = sizeof wc;
        // Without CS_DBLCLKS Windows would send a second WM_LBUTTONDOWN instead of
        // WM_LBUTTONDBLCLK, and selecting a word by double click would not work.
        wc.style = CS_DBLCLKS | CS_PARENTDC;
        wc.lpfnWndProc = LargeLineEdit::Proc;
        wc.hInstance = ModuleInstance();
        wc.hCursor = LoadCursor(nullptr, IDC_IBEAM);
        wc.lpszClassName = kClassName;
        return RegisterClassExA(&wc) != 0;
    }();
    (void)registered;
}

bool Down(int key)
{
    // The high bit is set while the key is down. GetKeyState gives the state as of the message
    // being handled, not of this instant, so a modifier released since then still counts.
    return (GetKeyState(key) & 0x8000) != 0;
}

// The system's 8-bit text: UTF-8 when the program's ANSI code page is.
views::TextEncoding SystemEncoding()
{
    // Must agree with the CP_ACP that Wide converts by: the model divides the text into characters
    // by this encoding, and each is then converted on its own.
    return GetACP() == CP_UTF8 ? views::TextEncoding::Utf8 : views::TextEncoding::SingleByte;
}

std::wstring Wide(std::string_view bytes)
{
    // MultiByteToWideChar treats a length of zero as an error, so empty text is answered here. The
    // first call below only counts the UTF-16 units and the second fills them in; a failed count
    // gives an empty string.
    if (bytes.empty())
        return {};
    const int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(std::max(0, n)), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_ACP, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(), n);
    return wide;
}

} // namespace

HWND LargeLineEdit::Create(HWND parent, int id)
{
    RegisterOnce();
    // The object is made by Proc while this call runs, on WM_NCCREATE, so Of already finds it when
    // Create returns. For a child window the menu argument carries the control identifier, which
    // Changed reads back for its notification. The size is zero until the parent sets one.
    return CreateWindowExA(WS_EX_CLIENTEDGE, kClassName, "", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 0, 0, parent,
                           reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ModuleInstance(), nullptr);
}

LargeLineEdit* LargeLineEdit::Of(HWND hwnd)
{
    // The class is checked before the user data is read, because another class may keep anything
    // in that slot. The result is also null for a window of ours whose object is already deleted.
    char name[32] = {};
    if (hwnd == nullptr || GetClassNameA(hwnd, name, sizeof name) == 0 || lstrcmpA(name, kClassName) != 0)
        return nullptr;
    return reinterpret_cast<LargeLineEdit*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
}

LargeLineEdit::LargeLineEdit(HWND hwnd) : hwnd_(hwnd), model_(new views::LineEdit(SystemEncoding()))
{
    // A memory DC of its own lets text be measured at any time, without a paint in progress.
    // SetFont then selects the system font and gives the model its measure, so the entry works
    // before any WM_SETFONT arrives.
    measureDc_ = CreateCompatibleDC(nullptr);
    SetFont(nullptr);
}

LargeLineEdit::~LargeLineEdit()
{
    DeleteDC(measureDc_);
    delete model_;
}

const std::string& LargeLineEdit::Text() const
{
    return model_->Text();
}

void LargeLineEdit::SetText(std::string_view text)
{
    model_->SetText(std::string(text));
    // Starts from the left edge; Changed then scrolls only as far as the cursor needs. The parent
    // gets EN_CHANGE for text set by the program too.
    scroll_ = 0;
    Changed(true);
}

void LargeLineEdit::SetFont(HFONT font)
{
    font_ = font;
    // The font has to be in the DC before the reindexing below, since the measure uses whatever
    // font the DC holds at that moment.
    SelectObject(measureDc_, font_ != nullptr ? static_cast<HGDIOBJ>(font_) : GetStockObject(SYSTEM_FONT));
    TEXTMETRICA tm{};
    GetTextMetricsA(measureDc_, &tm);
    lineHeight_ = std::max<int>(1, tm.tmHeight);
    // Widths per character, measured once per font; control characters are
    // drawn as spaces and measure as such.
    model_->Positions().SetMeasure([dc = measureDc_](std::string_view character) {
        // Must make the same choice of space or converted character as the drawing in Paint, or
        // the caret and clicks would drift away from the glyphs.
        const bool space = character.size() == 1 && views::ShownAsSpace(static_cast<unsigned char>(character[0]));
        const std::wstring wide = space ? std::wstring(L" ") : Wide(character);
        SIZE size{};
        GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &size);
        return static_cast<int>(size.cx * kUnit);
    });
    // The positions held so far were built from the old font's widths, so the whole line is
    // indexed again.
    model_->Positions().ReindexFrom(0);
}

RECT LargeLineEdit::LineRect() const
{
    RECT client{};
    GetClientRect(hwnd_, &client);
    // Centres the line in the height: a client height of 21 with a line of 13 gives a top of 4 and
    // a bottom of 17. When the window is lower than the line, the top stays at 0 and the bottom is
    // cut off.
    const int top = std::max<int>(0, (client.bottom - lineHeight_) / 2);
    return RECT{kMargin, top, std::max<LONG>(kMargin, client.right - kMargin), top + lineHeight_};
}

std::int64_t LargeLineEdit::ViewWidth() const
{
    const RECT line = LineRect();
    // At least one pixel, even while the window is still of zero size, so that the scrolling never
    // works with an empty view.
    return std::max<std::int64_t>(1, line.right - line.left);
}

int LargeLineEdit::XOnScreen(std::size_t pos) const
{
    // With the line starting at 2 and 100 pixels scrolled off, a character 150 pixels into the
    // text is drawn at 2 + 150 - 100 = 52. The result may lie outside the window.
    return static_cast<int>(LineRect().left + ToPixels(model_->Positions().XOf(pos)) - scroll_);
}

std::size_t LargeLineEdit::PositionAtX(int x) const
{
    // The reverse of XOnScreen: x = 52 with 100 pixels scrolled off and a left edge of 2 asks for
    // pixel 150 of the text. During a drag x may be negative or past the right edge, which gives
    // positions out of view.
    return model_->NearestPosition((scroll_ + x - LineRect().left) * kUnit);
}

void LargeLineEdit::Paint()
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    RECT client{};
    GetClientRect(hwnd_, &client);
    const bool enabled = IsWindowEnabled(hwnd_) != FALSE;
    // The whole background is painted here, because WM_ERASEBKGND is answered without drawing
    // anything.
    FillRect(dc, &client, GetSysColorBrush(enabled ? COLOR_WINDOW : COLOR_BTNFACE));
    HGDIOBJ oldFont = SelectObject(dc, font_ != nullptr ? static_cast<HGDIOBJ>(font_) : GetStockObject(SYSTEM_FONT));
    const RECT line = LineRect();
    const RECT clip{line.left, client.top, line.right, client.bottom};

    // Only the characters in view: from the one under the left edge to the
    // one past the right.
    const views::LinePositions& positions = model_->Positions();
    const std::string& text = model_->Text();
    const std::size_t first = positions.PositionAt(scroll_ * kUnit);
    // The added 1 takes in the character that the right edge cuts through. It may land inside a
    // character of several bytes, which the loop below completes.
    std::size_t last = std::min(text.size(), positions.PositionAt((scroll_ + ViewWidth()) * kUnit) + 1);
    while (last < text.size() && positions.AdvanceAt(last) == 0)
        ++last; // the rest of a character's bytes

    const bool focused = GetFocus() == hwnd_;
    // The selection is shown only with the focus; otherwise both ends equal first and the last run
    // draws everything. Clamping keeps the work to the view: with 500 to 580 in view, a selection
    // of 0 to 1000000 is drawn as 500 to 580.
    const std::size_t selBegin = focused ? std::clamp(model_->SelectionStart(), first, last) : first;
    const std::size_t selEnd = focused ? std::clamp(model_->SelectionEnd(), first, last) : first;
    const auto run = [&](std::size_t from, std::size_t to, bool selected) {
        if (from >= to)
            return;
        // One UTF-16 piece per character, each placed where the index has
        // it, so the caret and clicks meet the characters as drawn.
        std::wstring wide;
        std::vector<INT> dx;
        for (std::size_t i = from; i < to;) {
            const std::size_t n = views::CharLength(text, i, positions.Encoding());
            const unsigned char lead = static_cast<unsigned char>(text[i]);
            const std::wstring piece = views::ShownAsSpace(lead) ? std::wstring(L" ") : Wide(std::string_view(text).substr(i, n));
            // Taken as the difference of the two pixel positions, so the advances of a run add up
            // to exactly the distance between its ends on screen.
            const int advance = static_cast<int>(ToPixels(positions.XOf(i + n)) - ToPixels(positions.XOf(i)));
            for (std::size_t k = 0; k < piece.size(); ++k) {
                wide += piece[k];
                // ExtTextOutW wants one distance per UTF-16 unit. A character outside the basic
                // plane takes two units: the first carries the whole advance and the second 0.
                dx.push_back(k == 0 ? advance : 0);
            }
            i += n;
        }
        SetTextColor(dc, GetSysColor(!enabled ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        SetBkColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHT : enabled ? COLOR_WINDOW : COLOR_BTNFACE));
        SetBkMode(dc, selected ? OPAQUE : TRANSPARENT);
        const int x = XOnScreen(from);
        // Cut to the line's room, so a character partly scrolled off does not spill into the
        // margins. For selected text this is also the area filled with the highlight colour.
        RECT box{std::max<LONG>(clip.left, x), line.top, std::min<LONG>(clip.right, XOnScreen(to)), line.bottom};
        ExtTextOutW(dc, x, line.top, ETO_CLIPPED | (selected ? ETO_OPAQUE : 0), &box, wide.c_str(),
                    static_cast<UINT>(wide.size()), dx.data());
    };
    run(first, selBegin, false);
    run(selBegin, selEnd, true);
    run(selEnd, last, false);
    // The font is not owned by the entry, so it must not stay selected in a DC that goes back to
    // the system.
    SelectObject(dc, oldFont);
    EndPaint(hwnd_, &ps);
}

void LargeLineEdit::PlaceCaret()
{
    // SetCaretPos moves the thread's one caret, whichever window it belongs to. Without this
    // check, a change of text in an entry without the focus would move another control's caret.
    if (caret_)
        SetCaretPos(XOnScreen(model_->Cursor()), LineRect().top);
    // Input methods show their composition at the caret.
    if (HIMC imc = ImmGetContext(hwnd_)) {
        COMPOSITIONFORM form{};
        form.dwStyle = CFS_POINT;
        form.ptCurrentPos = POINT{XOnScreen(model_->Cursor()), LineRect().top};
        ImmSetCompositionWindow(imc, &form);
        ImmReleaseContext(hwnd_, imc);
    }
}

void LargeLineEdit::Changed(bool textChanged)
{
    // The scroll is settled first, because both the painting and the caret's place are worked out
    // from it. Every change of text, cursor, font or size has to end in this method, or the cursor
    // may be left out of view.
    scroll_ = model_->ScrollFor(scroll_, ViewWidth());
    InvalidateRect(hwnd_, nullptr, FALSE);
    PlaceCaret();
    if (textChanged) {
        NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, hwnd_, OBJID_CLIENT, CHILDID_SELF);
        // Sent last and synchronously: the parent's handler runs before this returns, and finds
        // the new text, scroll and caret in place. Passing true for a mere move of the cursor
        // would report a change of text that did not happen.
        SendMessageA(GetParent(hwnd_), WM_COMMAND,
                     MAKEWPARAM(GetDlgCtrlID(hwnd_), EN_CHANGE), reinterpret_cast<LPARAM>(hwnd_));
    }
}

bool LargeLineEdit::KeyDown(WPARAM key)
{
    // Letter is the starting value, and the named keys replace it. The result tells Handle whether
    // the key was used; on false it goes on to DefWindowProcA.
    views::LineEditKeyPress press{LineEditKey::Letter, 0, Down(VK_SHIFT), Down(VK_CONTROL)};
    switch (key) {
    case VK_LEFT: press.key = LineEditKey::Left; break;
    case VK_RIGHT: press.key = LineEditKey::Right; break;
    case VK_HOME: press.key = LineEditKey::Home; break;
    case VK_END: press.key = LineEditKey::End; break;
    case VK_BACK: press.key = LineEditKey::Backspace; break;
    case VK_DELETE: press.key = LineEditKey::Delete; break;
    case VK_INSERT: press.key = LineEditKey::Insert; break;
    default:
        // The virtual key codes of the letters equal the ASCII capitals, so a code in this range
        // serves directly as the letter.
        if (key < 'A' || key > 'Z')
            return false;
        press.letter = static_cast<char>(key);
        break;
    }
    // Windows reports AltGr as Ctrl and Alt together, so AltGr+V would otherwise be looked up as
    // Ctrl+V.
    if (Down(VK_MENU))
        return false; // Alt: menus and AltGr characters, not the entry's keys
    const auto command = views::LineEditKeyCommand(press);
    if (!command)
        return false;
    // A false result means the command needs the clipboard, which is this class's part. Whatever
    // is neither Copy nor Cut is taken as Paste, so another command that Run leaves undone would
    // need a branch of its own here.
    if (!model_->Run(*command)) {
        if (*command == LineEditCommand::Copy)
            Copy();
        else if (*command == LineEditCommand::Cut)
            Cut();
        else
            Paste();
        return true;
    }
    // The kind of command decides whether the parent hears EN_CHANGE. A new command that alters
    // the text has to be added to this list.
    const bool edits = *command == LineEditCommand::Backspace || *command == LineEditCommand::Delete ||
                       *command == LineEditCommand::DeleteStartOfWord || *command == LineEditCommand::DeleteEndOfWord ||
                       *command == LineEditCommand::Undo || *command == LineEditCommand::Redo;
    Changed(edits);
    return true;
}

void LargeLineEdit::Copy()
{
    // With nothing selected the clipboard keeps what it had.
    if (model_->HasSelection())
        CopyToClipboard(model_->SelectedText());
}

void LargeLineEdit::Cut()
{
    if (!model_->HasSelection())
        return;
    // Copied before the removal, after which there is no selected text left to read.
    CopyToClipboard(model_->SelectedText());
    model_->RemoveSelection();
    Changed(true);
}

void LargeLineEdit::Paste()
{
    // Through the program's clipboard object, as Set! and the views read
    // it: the same opening (with the program's window as the owner) and the
    // same presentation of "Cannot open clipboard".
    const std::optional<std::string> text = TextToPaste();
    if (!text)
        return;
    model_->Paste(*text);
    Changed(true);
}

void LargeLineEdit::ContextMenu(LPARAM where)
{
    SetFocus(hwnd_);
    // Screen coordinates are signed, since a monitor left of or above the main one has negative
    // ones: a low word of 0xFFF6 means -10, not 65526.
    POINT at{static_cast<short>(LOWORD(where)), static_cast<short>(HIWORD(where))};
    if (where == -1) { // from the keyboard: at the caret
        at = POINT{XOnScreen(model_->Cursor()), LineRect().bottom};
        ClientToScreen(hwnd_, &at);
    }
    const std::string& text = model_->Text();
    const bool selected = model_->HasSelection();
    const auto flags = [](bool enabled) { return static_cast<UINT>(MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED)); };
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, flags(model_->CanUndo()), kUndo, "&Undo");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuA(menu, flags(selected), kCut, "Cu&t");
    AppendMenuA(menu, flags(selected), kCopy, "&Copy");
    AppendMenuA(menu, flags(IsClipboardFormatAvailable(CF_TEXT) != FALSE), kPaste, "&Paste");
    AppendMenuA(menu, flags(selected), kDelete, "&Delete");
    AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
    // Greyed when there is nothing to select or all of it is selected already.
    AppendMenuA(menu, flags(!text.empty() && !(model_->SelectionStart() == 0 && model_->SelectionEnd() == text.size())),
                kSelectAll, "Select &All");
    // With TPM_RETURNCMD the choice comes back as the result, 0 when the menu is dismissed, and
    // TPM_NONOTIFY keeps the window from being told as well.
    const UINT chosen = static_cast<UINT>(
        TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y, 0, hwnd_, nullptr));
    DestroyMenu(menu);
    // The identifiers are themselves messages, so the choice is sent to this window and takes the
    // same path in Handle as one from outside. Select All is apart because it needs its range, 0
    // to -1; the others take no arguments.
    if (chosen == kSelectAll)
        SendMessageA(hwnd_, EM_SETSEL, 0, -1);
    else if (chosen != 0)
        SendMessageA(hwnd_, chosen, 0, 0);
}

void LargeLineEdit::ImeResult()
{
    HIMC imc = ImmGetContext(hwnd_);
    if (imc == nullptr)
        return;
    // Asked without a buffer, the call returns the size in bytes, or a negative number on an
    // error. Testing for more than zero covers both an error and an empty result, and the context
    // is released either way.
    const LONG bytes = ImmGetCompositionStringA(imc, GCS_RESULTSTR, nullptr, 0);
    if (bytes > 0) {
        std::string result(static_cast<std::size_t>(bytes), '\0');
        ImmGetCompositionStringA(imc, GCS_RESULTSTR, result.data(), static_cast<DWORD>(bytes));
        model_->Insert(result);
        Changed(true);
    }
    ImmReleaseContext(hwnd_, imc);
}

LRESULT CALLBACK LargeLineEdit::Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<LargeLineEdit*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    // The object's life is bound to the window's: made at WM_NCCREATE and deleted at WM_NCDESTROY,
    // the last message. WM_NCCREATE still goes on through Handle to DefWindowProcA, whose TRUE
    // lets the creation continue. Messages that arrive without an object get the default handling.
    if (msg == WM_NCCREATE) {
        self = new LargeLineEdit(hwnd);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    if (self == nullptr)
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
        // Cleared before the deletion, so that neither Of nor a later message can reach the
        // deleted object.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        delete self;
        return DefWindowProcA(hwnd, msg, wParam, lParam);
    }
    return self->Handle(msg, wParam, lParam);
}

LRESULT LargeLineEdit::Handle(UINT msg, WPARAM wParam, LPARAM lParam)
{
    views::LineEdit& m = *model_;
    switch (msg) {
    case WM_GETDLGCODE:
        // As a single-line EDIT: characters and arrows, and a selection of
        // all when Tab enters; Enter, Esc and Tab stay the form's.
        return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        // Claims the background as erased, which avoids a flash of empty background before Paint
        // fills and draws.
        return 1;
    case WM_SETFONT:
        SetFont(reinterpret_cast<HFONT>(wParam));
        // A caret's height is fixed when it is created, so a new font needs a new caret. Changed
        // then puts it in place, as the characters have other widths now.
        if (caret_) {
            DestroyCaret();
            CreateCaret(hwnd_, nullptr, 1, lineHeight_);
            ShowCaret(hwnd_);
        }
        Changed(false);
        if (LOWORD(lParam) != 0)
            UpdateWindow(hwnd_);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(font_);
    case WM_SIZE:
        // The width in view has changed, so the scroll that keeps the cursor visible is worked out
        // again.
        Changed(false);
        return 0;
    case WM_SETFOCUS:
        CreateCaret(hwnd_, nullptr, 1, lineHeight_);
        // Set before PlaceCaret, which leaves the caret alone while this is false. The new caret
        // is hidden until ShowCaret, so it first appears in the right place.
        caret_ = true;
        PlaceCaret();
        ShowCaret(hwnd_);
        InvalidateRect(hwnd_, nullptr, FALSE);
        NotifyFocus(hwnd_, EN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        if (caret_) {
            DestroyCaret();
            caret_ = false;
        }
        // The selection is drawn only with the focus, so it has to be painted away now.
        InvalidateRect(hwnd_, nullptr, FALSE);
        NotifyFocus(hwnd_, EN_KILLFOCUS);
        return 0;
    case WM_ENABLE:
        InvalidateRect(hwnd_, nullptr, FALSE);
        return 0;
    case WM_KEYDOWN:
        if (KeyDown(wParam))
            return 0;
        break;
    case WM_CHAR:
        // Typed characters; control characters (Ctrl+letters, Backspace,
        // Enter, Esc, Tab, Ctrl+Backspace's DEL) type nothing.
        if (wParam >= 0x20 && wParam != 0x7F) {
            const char c = static_cast<char>(wParam);
            m.Insert(std::string_view(&c, 1));
            Changed(true);
        }
        return 0;
    case WM_IME_COMPOSITION:
        // The result is inserted here and the message kept from DefWindowProcA, which would
        // otherwise turn the same text into character messages and have it typed a second time.
        if ((lParam & GCS_RESULTSTR) != 0) {
            ImeResult();
            return 0;
        }
        break;
    case WM_IME_STARTCOMPOSITION:
        PlaceCaret();
        break;
    case WM_LBUTTONDOWN:
        SetFocus(hwnd_);
        // The capture keeps the mouse messages coming while a drag is outside the window;
        // WM_MOUSEMOVE extends the selection only while it is held.
        SetCapture(hwnd_);
        m.MoveCursor(PositionAtX(static_cast<short>(LOWORD(lParam))), (wParam & MK_SHIFT) != 0);
        Changed(false);
        return 0;
    case WM_LBUTTONDBLCLK:
        m.SelectWordAt(PositionAtX(static_cast<short>(LOWORD(lParam))));
        Changed(false);
        return 0;
    case WM_MOUSEMOVE:
        // Past the edges the position lies beyond the view, which scrolls to it.
        if (GetCapture() == hwnd_ && (wParam & MK_LBUTTON) != 0) {
            m.MoveCursor(PositionAtX(static_cast<short>(LOWORD(lParam))), true);
            Changed(false);
        }
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == hwnd_)
            ReleaseCapture();
        return 0;
    case WM_CONTEXTMENU:
        ContextMenu(lParam);
        return 0;
    case WM_GETOBJECT:
        return Accessible(wParam, lParam);

    // The EDIT's messages that programs, tests and screen readers send.
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(m.Text().size());
    case WM_GETTEXT: {
        if (wParam == 0 || lParam == 0)
            return 0;
        // wParam counts the terminator: a buffer of 5 takes 4 bytes of the text and the closing
        // zero. The check for 0 above also keeps this subtraction from wrapping round.
        const std::size_t n = std::min<std::size_t>(m.Text().size(), wParam - 1);
        auto* out = reinterpret_cast<char*>(lParam);
        std::copy_n(m.Text().data(), n, out);
        out[n] = '\0';
        return static_cast<LRESULT>(n);
    }
    case WM_SETTEXT:
        SetText(lParam != 0 ? reinterpret_cast<const char*>(lParam) : "");
        return TRUE;
    case EM_GETSEL: {
        const auto begin = static_cast<DWORD>(m.SelectionStart());
        const auto end = static_cast<DWORD>(m.SelectionEnd());
        if (wParam != 0)
            *reinterpret_cast<DWORD*>(wParam) = begin;
        if (lParam != 0)
            *reinterpret_cast<DWORD*>(lParam) = end;
        // The result has only 16 bits for each end, so an end at 70000 is returned as 65535.
        // Callers with long text get the full values through the two pointers.
        return MAKELRESULT(std::min<DWORD>(begin, 0xFFFF), std::min<DWORD>(end, 0xFFFF));
    }
    case EM_SETSEL: {
        // (0, -1) selects all; a start of -1 drops the selection.
        const auto start = static_cast<INT_PTR>(wParam);
        const auto end = static_cast<INT_PTR>(lParam);
        const std::size_t size = m.Text().size();
        if (start < 0) {
            m.Deselect();
        } else {
            // Ends past the text are cut to its size, and a reversed range is put in order: with
            // 10 bytes of text, (4, 99) selects 4 to 10 and (8, 3) selects 3 to 8.
            const std::size_t a = std::min(static_cast<std::size_t>(start), size);
            const std::size_t b = end < 0 ? size : std::min(static_cast<std::size_t>(end), size);
            m.SetSelection(std::min(a, b), std::max(a, b));
        }
        Changed(false);
        return 0;
    }
    case EM_REPLACESEL:
        // Takes the same path as typed characters. The sender's undo flag in wParam is not
        // consulted.
        m.Insert(lParam != 0 ? reinterpret_cast<const char*>(lParam) : "");
        Changed(true);
        return 0;
    case EM_CANUNDO:
        return m.CanUndo() ? TRUE : FALSE;
    case EM_UNDO:
    case WM_UNDO:
        m.Undo();
        Changed(true);
        return TRUE;
    case WM_COPY:
        Copy();
        return 0;
    case WM_CUT:
        Cut();
        return 0;
    case WM_PASTE:
        Paste();
        return 0;
    case WM_CLEAR:
        // Removes the selection without touching the clipboard, unlike WM_CUT; with nothing
        // selected the parent gets no EN_CHANGE.
        if (m.HasSelection()) {
            m.RemoveSelection();
            Changed(true);
        }
        return 0;
    default:
        break;
    }
    return DefWindowProcA(hwnd_, msg, wParam, lParam);
}

LRESULT LargeLineEdit::Accessible(WPARAM wParam, LPARAM lParam)
{
    return AnswerLargeLineEditAccessible(hwnd_, wParam, lParam);
}

} // namespace tamsel::win32
