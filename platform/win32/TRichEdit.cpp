// TRichEdit on Win32: the system's rich edit control (Msftedit's, else
// Riched20's) in rich-text mode, given what the program read from the
// clipboard as a paste would take it.
//
// Pasted content comes from other programs, and nothing in it may make the
// control open a file, a link or an embedded object: the control gets no
// OLE callback (without one it creates no objects from a paste), detects no
// URLs, and reports no link clicks, so none is followed. It keeps its
// default capacity, 32,767 characters; a paste keeps what fits, and of a
// larger text only its beginning is handed to the control (Wine's control
// would take in all of it first).

#include "platform/win32/Win32Peers.h"

#include "platform/Exception.h"
#include "platform/TClipboard.h"
#include "platform/TRichEdit.h"
#include "platform/win32/Win32ClipboardSystem.h"
#include "platform/win32/WindowAccessible.h"

#include <richedit.h>

#include <algorithm>
#include <exception>
#include <optional>
#include <string>

namespace tamsel::win32 {

namespace {

// The control's default text limit, which the program keeps.
constexpr LPARAM kCapacity = 32767;

const char* RichEditClass()
{
    static const char* name = [] {
        if (LoadLibraryA("Msftedit.dll") != nullptr)
            return "RICHEDIT50W";
        LoadLibraryA("Riched20.dll");
        return "RichEdit20A";
    }();
    return name;
}

std::vector<std::string_view> SplitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t nl = text.find_first_of("\r\n", at);
        if (nl == std::string_view::npos) {
            lines.push_back(text.substr(at));
            break;
        }
        lines.push_back(text.substr(at, nl - at));
        at = nl + ((text[nl] == '\r' && nl + 1 < text.size() && text[nl + 1] == '\n') ? 2 : 1);
    }
    return lines;
}

class Win32RichEditPeer;

class RichLines : public TLines {
public:
    explicit RichLines(Win32RichEditPeer& edit) : edit_(edit) {}
    using TLines::Add;
    void Clear() override;
    void Add(std::string_view line) override;
    int Count() const override;
    std::string operator[](int index) const override;

private:
    Win32RichEditPeer& edit_;
};

class Win32RichEditPeer : public WindowedPeer<RichEditPeer> {
public:
    explicit Win32RichEditPeer(Win32FormPeer& form)
        : WindowedPeer(form, MakeChild(form, RichEditClass(),
                                       ES_MULTILINE | ES_WANTRETURN | ES_AUTOVSCROLL | WS_VSCROLL | WS_TABSTOP,
                                       WS_EX_CLIENTEDGE)),
          lines_(*this)
    {
        SendMessageA(hwnd_, EM_AUTOURLDETECT, FALSE, 0);
        SendMessageA(hwnd_, EM_SETEVENTMASK, 0, 0);
        SendMessageA(hwnd_, EM_SETTEXTMODE, TM_RICHTEXT, 0);
        KeepDialogKeys(hwnd_, &keys_);
        AnswerAsNamedText(hwnd_, &accessibleName_);
    }

    TLines& Lines() override { return lines_; }
    void NameFromLabel(std::string_view caption) override { accessibleName_ = caption; }

    std::string Text() const override
    {
        GETTEXTLENGTHEX length{GTL_USECRLF | GTL_PRECISE | GTL_NUMBYTES, CP_ACP};
        const LRESULT n = SendMessageA(hwnd_, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&length), 0);
        if (n <= 0)
            return {};
        std::string text(static_cast<std::size_t>(n) + 1, '\0');
        GETTEXTEX get{};
        get.cb = static_cast<DWORD>(text.size());
        get.flags = GT_USECRLF;
        get.codepage = CP_ACP;
        const LRESULT got = SendMessageA(hwnd_, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get),
                                         reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<std::size_t>(got > 0 ? got : 0));
        return text;
    }

    void SetText(std::string_view text) { SetWindowTextBytes(hwnd_, text); }

    // At the end of the text, the caret after it and in view.
    void Append(std::string_view text)
    {
        const std::string copy(text);
        CHARRANGE end{-1, -1};
        if (GetWindowTextLengthA(hwnd_) == 0) {
            // Into the empty control, as the whole text: the same, and the
            // control lays it out in half the time of a replaced selection.
            SETTEXTEX set{ST_DEFAULT, CP_ACP};
            SendMessageA(hwnd_, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&set), reinterpret_cast<LPARAM>(copy.c_str()));
            SendMessageA(hwnd_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
            SendMessageA(hwnd_, EM_SCROLLCARET, 0, 0);
            return;
        }
        SendMessageA(hwnd_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
        SendMessageA(hwnd_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(copy.c_str()));
    }

    void Paste() override
    {
        TClipboard& clipboard = *Clipboard();
        // A clipboard the program keeps elsewhere (in memory, in tests): its text.
        if (dynamic_cast<Win32ClipboardSystem*>(&clipboard.System()) == nullptr) {
            std::string text;
            try {
                text = clipboard.GetAsText();
            } catch (const std::exception&) {
                return; // the paste reports nothing
            }
            text.resize(std::min<std::size_t>(text.size(), static_cast<std::size_t>(kCapacity)));
            Append(text);
            return;
        }
        // The system's clipboard is read here, through the program's own
        // bounded reading, and not by the control's own paste: that one asks
        // the clipboard's owner to render on this thread and waits for it as
        // long as it takes. What it would take, the same way: rich text, else
        // the text (as Unicode, which the system makes from the 8-bit text
        // in the clipboard's code page, as for the control).
        try {
            clipboard.Open();
        } catch (const ClipboardError&) {
            return; // held by another program: the paste reports nothing
        }
        std::optional<std::string> large;
        std::optional<std::string> rich;
        std::optional<std::string> text;
        try {
            large = LargeTextBeginning(clipboard);
            if (!large && !(SendMessageA(hwnd_, EM_GETTEXTMODE, 0, 0) & TM_PLAINTEXT))
                rich = clipboard.GetData(RegisterClipboardFormatA("Rich Text Format"));
            if (!large && !rich)
                text = clipboard.GetData(CF_UNICODETEXT);
        } catch (...) {
            clipboard.Close();
            throw; // an owner that did not answer in time, as for the text
        }
        clipboard.Close();
        if (large)
            Append(*large);
        else if (rich)
            InsertAtCaret(rich->substr(0, rich->find('\0')), CP_ACP);
        else if (text)
            InsertAtCaret(WideUpToZero(*text), 1200);
    }

    // Of a text larger than the control holds, its beginning, handed over as
    // plain text (the control's paste would take in all of it first, seconds
    // for a megabyte); nothing for a smaller one. Only the beginning is read.
    static std::optional<std::string> LargeTextBeginning(TClipboard& clipboard)
    {
        const std::size_t keep = static_cast<std::size_t>(kCapacity);
        std::size_t size = 0;
        const std::optional<std::string> bytes = clipboard.GetDataHead(CF_TEXT, keep, size);
        if (!bytes || size <= keep + 1)
            return std::nullopt;
        return bytes->substr(0, bytes->find('\0'));
    }

    // The UTF-16 text up to its first zero, without it.
    static std::string WideUpToZero(const std::string& bytes)
    {
        std::size_t units = 0;
        const std::size_t whole = bytes.size() / sizeof(wchar_t);
        while (units < whole && (bytes[units * 2] != '\0' || bytes[units * 2 + 1] != '\0'))
            ++units;
        return bytes.substr(0, units * sizeof(wchar_t));
    }

    // In place of the selection, as a paste does: rich text when it begins
    // as such, else text in the code page given (1200: UTF-16).
    void InsertAtCaret(std::string text, UINT codePage)
    {
        text.append(sizeof(wchar_t), '\0');
        SETTEXTEX set{ST_SELECTION | ST_KEEPUNDO, codePage};
        SendMessageW(hwnd_, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&set), reinterpret_cast<LPARAM>(text.data()));
    }

    void SetReadOnly(bool readOnly) override { SendMessageA(hwnd_, EM_SETREADONLY, readOnly, 0); }

    void SetPlainText(bool plainText) override
    {
        // The mode changes only while the control is empty.
        const std::string text = Text();
        SetText({});
        SendMessageA(hwnd_, EM_SETTEXTMODE, plainText ? TM_PLAINTEXT : TM_RICHTEXT, 0);
        SetText(text);
    }

    void SetWordWrap(bool wordWrap) override
    {
        // A target width of 0 wraps at the window's edge; 1 is a line that never wraps.
        SendMessageA(hwnd_, EM_SETTARGETDEVICE, 0, wordWrap ? 0 : 1);
    }

    void SetScrollBars(TScrollStyle scrollBars) override
    {
        // Made with WS_VSCROLL and without ES_DISABLENOSCROLL, the control
        // shows its bar only while the content does not fit.
        if (scrollBars == TScrollStyle::None)
            SendMessageA(hwnd_, EM_SHOWSCROLLBAR, SB_VERT, FALSE);
    }

    void SetBounds(const TRect& pixels) override
    {
        WindowedPeer::SetBounds(pixels);
        // The control decides on its bar from the size it had when its text
        // was last laid out: lay it out again at this one.
        SendMessageA(hwnd_, EM_REQUESTRESIZE, 0, 0);
    }

    void SetFont(const TFont& font) override
    {
        WindowedPeer::SetFont(font);
        // The character format carries the character set the text is read in.
        CHARFORMAT2A format{};
        format.cbSize = sizeof format;
        format.dwMask = CFM_FACE | CFM_SIZE | CFM_CHARSET | CFM_COLOR | CFM_BOLD | CFM_ITALIC;
        format.dwEffects = CFE_AUTOCOLOR;
        format.yHeight = font.Size * 20;
        format.bCharSet = static_cast<BYTE>(font.Charset == TFontCharset::Russian ? RUSSIAN_CHARSET : DEFAULT_CHARSET);
        const std::string name = font.Name.substr(0, LF_FACESIZE - 1);
        std::copy(name.begin(), name.end(), format.szFaceName);
        SendMessageA(hwnd_, EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&format));
        SendMessageA(hwnd_, EM_SETCHARFORMAT, SCF_ALL, reinterpret_cast<LPARAM>(&format));
    }

private:
    RichLines lines_;
    DialogKeys keys_{true};
    std::string accessibleName_; // from the label that names the view
};

void RichLines::Clear()
{
    edit_.SetText({});
}

void RichLines::Add(std::string_view line)
{
    const std::string text = edit_.Text();
    std::string insert;
    if (!text.empty() && text.back() != '\n' && text.back() != '\r')
        insert = "\r\n";
    insert += line;
    insert += "\r\n";
    edit_.Append(insert);
}

int RichLines::Count() const
{
    return static_cast<int>(SplitLines(edit_.Text()).size());
}

std::string RichLines::operator[](int index) const
{
    const std::string text = edit_.Text();
    const std::vector<std::string_view> lines = SplitLines(text);
    if (index < 0 || static_cast<std::size_t>(index) >= lines.size())
        return {};
    return std::string(lines[static_cast<std::size_t>(index)]);
}

} // namespace

std::unique_ptr<RichEditPeer> MakeRichEditPeer(TRichEdit&, Win32FormPeer& form)
{
    return std::make_unique<Win32RichEditPeer>(form);
}

} // namespace tamsel::win32
