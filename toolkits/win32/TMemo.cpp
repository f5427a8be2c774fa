// TMemo on Win32. While editable (the About dialog's Memo1) it is a
// multi-line Unicode EDIT, without the default text limit, where Enter starts
// a line (unless the memo leaves Enter to the form), and whose Copy and Cut
// go through the program's clipboard as Unicode text; its text is the
// program's own (UTF-8), so it shows and copies the same in any code page.
// Read-only, it is a TextViewWindow over the clipboard's bytes (ANSI), which
// lays out only the rows in view, so that the listing of a 16 MiB clipboard
// shows at once. Either way the lines follow views/TextLines.h. Changing
// kinds keeps text (converted between the two), bounds, font, tab stop and
// the place in the stacking order.

#include "toolkits/win32/Win32Peers.h"

#include "framework/TMemo.h"
#include "framework/ClipboardText.h"
#include "toolkits/win32/TextViewWindow.h"
#include "views/TextLines.h"

#include <commctrl.h>

#include <algorithm>
#include <optional>
#include <string>

namespace tamsel::win32 {

namespace {

// The dialog manager selects the whole text of an edit that says it takes a
// selection when Tab enters it, so that one typed key would replace the
// editable memo's text. Without that answer the caret stays where the memo
// had it (at the start, as its text is set), and nothing is selected.
LRESULT CALLBACK NoSelectOnTabProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    if (msg == WM_GETDLGCODE)
        return DefSubclassProc(hwnd, msg, wParam, lParam) & ~static_cast<LRESULT>(DLGC_HASSETSEL);
    if (msg == WM_NCDESTROY)
        RemoveWindowSubclass(hwnd, NoSelectOnTabProc, 3);
    return DefSubclassProc(hwnd, msg, wParam, lParam);
}

// The EDIT's Copy and Cut (its keys and its menu send these) write through
// the program's clipboard, with its failure handling, instead of the
// control's own: as Unicode text, which is what the EDIT holds. Its Paste
// (Ctrl+V, Shift+Insert, the menu) reads through the program's reader.
LRESULT CALLBACK CopyThroughProgramProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    switch (msg) {
    case WM_COPY:
    case WM_CUT: {
        DWORD begin = 0;
        DWORD end = 0;
        // In UTF-16 units of the Unicode EDIT.
        SendMessageW(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&begin), reinterpret_cast<LPARAM>(&end));
        const std::wstring text = WideWindowText(hwnd);
        end = std::min<DWORD>(end, static_cast<DWORD>(text.size()));
        if (begin >= end)
            return 0;
        static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide text is UTF-16");
        const std::wstring_view selected = std::wstring_view(text).substr(begin, end - begin);
        CopyToClipboard(std::u16string_view(reinterpret_cast<const char16_t*>(selected.data()), selected.size()));
        if (msg == WM_CUT && (GetWindowLongW(hwnd, GWL_STYLE) & ES_READONLY) == 0)
            SendMessageW(hwnd, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(L""));
        return 0;
    }
    case WM_PASTE:
        // The program's bounded reader, not the control's own unbounded one.
        if ((GetWindowLongW(hwnd, GWL_STYLE) & ES_READONLY) == 0)
            if (const std::optional<std::string> text = TextToPaste()) {
                const std::wstring wide = WideFromUtf8(Utf8FromAnsi(*text));
                SendMessageW(hwnd, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(wide.c_str()));
            }
        return 0;
    case WM_KEYDOWN:
        // Shift+Insert pastes without a WM_PASTE of its own in some EDITs.
        if (wParam == VK_INSERT && (GetKeyState(VK_SHIFT) & 0x8000) != 0 && (GetKeyState(VK_CONTROL) & 0x8000) == 0) {
            SendMessageW(hwnd, WM_PASTE, 0, 0);
            return 0;
        }
        break;
    case WM_NCDESTROY:
        RemoveWindowSubclass(hwnd, CopyThroughProgramProc, 2);
        break;
    default:
        break;
    }
    return DefSubclassProc(hwnd, msg, wParam, lParam);
}

class Win32MemoPeer;

class MemoLines : public TLines {
public:
    explicit MemoLines(Win32MemoPeer& memo) : memo_(memo) {}

    using TLines::Add;
    void Clear() override;
    void Add(std::string_view line) override { Add(std::string(line)); }
    void Add(std::string&& line) override;
    // A view keeps the content and makes the text it shows.
    void AddContent(std::unique_ptr<views::TextContent> content) override;
    void AddLines(const std::vector<std::string>& lines) override;
    int Count() const override;
    std::string operator[](int index) const override;

private:
    Win32MemoPeer& memo_;
};

class Win32MemoPeer : public WindowedPeer<MemoPeer> {
public:
    explicit Win32MemoPeer(Win32FormPeer& form) : WindowedPeer(form, nullptr), lines_(*this)
    {
        hwnd_ = MakeWindow();
        SendMessageA(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(form_.Font()), FALSE);
    }

    TLines& Lines() override { return lines_; }

    // The clipboard's bytes while read-only, the program's own text while
    // editable (TControl.h).
    std::string Text() const override
    {
        if (const TextViewWindow* view = View())
            return view->Core().Text();
        return UiWindowText(hwnd_);
    }

    void SetText(std::string text)
    {
        if (TextViewWindow* view = View())
            view->Core().SetText(std::move(text));
        else
            SetUiWindowText(hwnd_, text);
    }

    void SetReadOnly(bool readOnly) override
    {
        if (readOnly == readOnly_)
            return;
        readOnly_ = readOnly;
        Rebuild();
    }

    void SetScrollBars(TScrollStyle scrollBars) override
    {
        const bool on = scrollBars == TScrollStyle::Vertical;
        if (on == scrollBar_)
            return;
        scrollBar_ = on;
        Rebuild();
    }

    void SetWordWrap(bool wordWrap) override
    {
        // A read-only memo always wraps.
        if (wordWrap == wordWrap_)
            return;
        wordWrap_ = wordWrap;
        if (!readOnly_)
            Rebuild();
    }

    void SetWantReturns(bool wantReturns) override { keys_.wantReturns = wantReturns; }

    void NameFromLabel(std::string_view caption) override
    {
        accessibleName_ = caption;
        if (TextViewWindow* view = View())
            view->SetAccessibleName(accessibleName_);
    }

    void SetLineMenuItem(std::function<std::string(int)> caption, std::function<void(int)> onClick) override
    {
        lineHooks_.menuCaption = std::move(caption);
        lineHooks_.menuRun = std::move(onClick);
        if (TextViewWindow* view = View())
            view->SetLineHooks(lineHooks_);
    }

    void SetMenuItem(std::string caption, std::function<void()> onClick) override
    {
        lineHooks_.viewCaption = std::move(caption);
        lineHooks_.viewRun = std::move(onClick);
        if (auto* view = View())
            view->SetLineHooks(lineHooks_);
    }

    void SetLineHint(std::function<std::string(int)> hint) override
    {
        lineHooks_.hint = std::move(hint);
        if (TextViewWindow* view = View())
            view->SetLineHooks(lineHooks_);
    }

    TextViewWindow* View() const { return TextViewWindow::Of(hwnd_); }

private:
    HWND MakeWindow()
    {
        const int id = NextControlId();
        HWND hwnd = nullptr;
        if (readOnly_) {
            hwnd = TextViewWindow::Create(form_.Window(), id, scrollBar_);
        } else {
            DWORD style = WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL;
            if (scrollBar_)
                style |= WS_VSCROLL;
            if (!wordWrap_)
                style |= ES_AUTOHSCROLL | WS_HSCROLL;
            hwnd = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", L"", style, 0, 0, 0, 0, form_.Window(),
                                   reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), Instance(), nullptr);
            SendMessageA(hwnd, EM_SETLIMITTEXT, 0, 0);
            KeepDialogKeys(hwnd, &keys_);
            SetWindowSubclass(hwnd, CopyThroughProgramProc, 2, 0);
            SetWindowSubclass(hwnd, NoSelectOnTabProc, 3, 0);
        }
        return hwnd;
    }

    void Rebuild()
    {
        const bool wasView = View() != nullptr;
        const std::string text = Text();
        HWND next = MakeWindow();
        Replace(next);
        const bool isView = View() != nullptr;
        if (wasView == isView)
            SetText(text);
        else
            SetText(isView ? AnsiFromUtf8(text) : Utf8FromAnsi(text));
        if (TextViewWindow* view = View()) {
            view->SetAccessibleName(accessibleName_);
            view->SetLineHooks(lineHooks_);
        }
    }

    MemoLines lines_;
    DialogKeys keys_;
    bool readOnly_ = false;
    bool scrollBar_ = false;
    bool wordWrap_ = true;
    std::string accessibleName_; // from the label that names the memo
    views::LineHooks lineHooks_;
};

void MemoLines::Clear()
{
    memo_.SetText({});
}

void MemoLines::Add(std::string&& line)
{
    if (TextViewWindow* view = memo_.View()) {
        view->Core().AppendLine(std::move(line));
        return;
    }
    HWND edit = memo_.Window();
    const std::wstring text = WideWindowText(edit);
    const std::wstring addition = WideFromUtf8(views::LineAddition(Utf8FromWide(text), line));
    const auto end = static_cast<WPARAM>(text.size());
    SendMessageW(edit, EM_SETSEL, end, static_cast<LPARAM>(end));
    SendMessageW(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(addition.c_str()));
    // Shown from its first line, as a memo given its text at once is.
    SendMessageW(edit, EM_SETSEL, 0, 0);
    SendMessageW(edit, EM_SCROLLCARET, 0, 0);
}

void MemoLines::AddContent(std::unique_ptr<views::TextContent> content)
{
    if (TextViewWindow* view = memo_.View()) {
        view->Core().AppendContent(std::move(content));
        return;
    }
    TLines::AddContent(std::move(content));
}

void MemoLines::AddLines(const std::vector<std::string>& lines)
{
    if (TextViewWindow* view = memo_.View()) {
        view->Core().AppendLines(lines);
        return;
    }
    TLines::AddLines(lines);
}

int MemoLines::Count() const
{
    if (const TextViewWindow* view = memo_.View())
        return view->Core().LineCount();
    return static_cast<int>(views::SplitLines(memo_.Text()).size());
}

std::string MemoLines::operator[](int index) const
{
    if (const TextViewWindow* view = memo_.View())
        return view->Core().Line(index);
    const std::string text = memo_.Text();
    const std::vector<std::string_view> lines = views::SplitLines(text);
    if (index < 0 || static_cast<std::size_t>(index) >= lines.size())
        return {};
    return std::string(lines[static_cast<std::size_t>(index)]);
}

} // namespace

std::unique_ptr<MemoPeer> Win32PeerMaker::MakeMemo(TMemo&, FormPeer& parent)
{
    Win32FormPeer& form = static_cast<Win32FormPeer&>(parent);
    return std::make_unique<Win32MemoPeer>(form);
}

} // namespace tamsel::win32
