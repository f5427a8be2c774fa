// TMemo on Win32. While editable (the About dialog's Memo1) it is a
// multi-line EDIT, without the default text limit, where Enter starts a line
// (unless the memo leaves Enter to the form), and whose Copy and Cut go
// through the program's clipboard. Read-only, it is a TextViewWindow, which
// lays out only the rows in view, so that the listing of a 16 MiB clipboard
// shows at once. Either way the lines follow views/TextLines.h. Changing
// kinds keeps text, bounds, font, tab stop and the place in the stacking
// order.

#include "platform/win32/Win32Peers.h"

#include "platform/TMemo.h"
#include "bytecodes/bytecodes.h"
#include "platform/TClipboard.h"
#include "platform/win32/TextViewWindow.h"
#include "views/TextLines.h"

#include <commctrl.h>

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
// control's own.
LRESULT CALLBACK CopyThroughProgramProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR)
{
    switch (msg) {
    case WM_COPY:
    case WM_CUT: {
        DWORD begin = 0;
        DWORD end = 0;
        SendMessageA(hwnd, EM_GETSEL, reinterpret_cast<WPARAM>(&begin), reinterpret_cast<LPARAM>(&end));
        if (begin >= end)
            return 0;
        const std::string text = WindowText(hwnd);
        CopyToClipboard(std::string_view(text).substr(begin, end - begin));
        if (msg == WM_CUT && (GetWindowLongA(hwnd, GWL_STYLE) & ES_READONLY) == 0)
            SendMessageA(hwnd, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(""));
        return 0;
    }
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
    // A view keeps the bytes and lists them as it shows them.
    void AddListing(std::string bytes) override;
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

    std::string Text() const override
    {
        if (const TextViewWindow* view = View())
            return view->Core().Text();
        return WindowText(hwnd_);
    }

    void SetText(std::string text)
    {
        if (TextViewWindow* view = View())
            view->Core().SetText(std::move(text));
        else
            SetWindowTextBytes(hwnd_, text);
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
            hwnd = CreateWindowExA(WS_EX_CLIENTEDGE, "EDIT", "", style, 0, 0, 0, 0, form_.Window(),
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
        const std::string text = Text();
        HWND next = MakeWindow();
        Replace(next);
        SetText(text);
        if (TextViewWindow* view = View())
            view->SetAccessibleName(accessibleName_);
    }

    MemoLines lines_;
    DialogKeys keys_;
    bool readOnly_ = false;
    bool scrollBar_ = false;
    bool wordWrap_ = true;
    std::string accessibleName_; // from the label that names the memo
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
    const std::string text = WindowText(edit);
    const std::string addition = views::LineAddition(text, line);
    const auto end = static_cast<WPARAM>(text.size());
    SendMessageA(edit, EM_SETSEL, end, static_cast<LPARAM>(end));
    SendMessageA(edit, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(addition.c_str()));
    // Shown from its first line, as a memo given its text at once is.
    SendMessageA(edit, EM_SETSEL, 0, 0);
    SendMessageA(edit, EM_SCROLLCARET, 0, 0);
}

void MemoLines::AddListing(std::string bytes)
{
    if (TextViewWindow* view = memo_.View()) {
        view->Core().AppendListing(std::move(bytes));
        return;
    }
    Add(BinToCodes(bytes));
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

std::unique_ptr<MemoPeer> MakeMemoPeer(TMemo&, Win32FormPeer& form)
{
    return std::make_unique<Win32MemoPeer>(form);
}

} // namespace tamsel::win32
