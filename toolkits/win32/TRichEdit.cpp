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
//
// Every paste, the refresh's and the user's (Ctrl+V, Shift+Insert,
// WM_PASTE), goes through the program's bounded reading and the rich-paste
// policy (platform/RichPaste.h), never through the control's own paste: that
// one asks the clipboard's owner to render on this thread and waits as long
// as it takes, and takes RTF and Unicode text whole. Wine's control costs
// time and memory with the square of a paragraph's length (32 KiB in one
// paragraph: seconds and hundreds of MB), so it is never handed a paragraph
// longer than kParagraph: text is broken, RTF with a longer one is replaced
// by its text.

#include "toolkits/win32/Win32Peers.h"

#include "clipboard/Exception.h"
#include "framework/RichPaste.h"
#include "clipboard/TClipboard.h"
#include "framework/TRichEdit.h"
#include "toolkits/win32/WindowAccessible.h"

#include <commctrl.h>
#include <richedit.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include <algorithm>
#include <exception>
#include <optional>
#include <string>

namespace tamsel::win32 {

namespace {

// The control's default text limit, which the program keeps.
constexpr LPARAM kCapacity = 32767;

// The longest paragraph the control is given, in characters: Wine lays out
// 1,024 in a few milliseconds, where 32,768 take seconds.
constexpr std::size_t kParagraph = 1024;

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
        SetWindowSubclass(hwnd_, PasteThroughProgramProc, 4, reinterpret_cast<DWORD_PTR>(this));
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

    void Paste() override { PasteFrom(*Clipboard()); }

    // What the policy hands over of `clipboard`, in place of the selection.
    // Reports nothing: a clipboard that cannot be read leaves the control
    // as it was.
    void PasteFrom(TClipboard& clipboard)
    {
        RichPasteRules rules;
        rules.rtf = !(SendMessageA(hwnd_, EM_GETTEXTMODE, 0, 0) & TM_PLAINTEXT);
        rules.unicodeText = true;
        rules.textEncoding = RichPaste::Encoding::Ansi;
        // CF_BITMAP is offered as CF_DIB by the system.
        rules.pictures = {"CF_DIB"};
        rules.maxParagraph = kParagraph;
        // What fits, in place of the selection.
        CHARRANGE selection{};
        SendMessageA(hwnd_, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&selection));
        const LRESULT length = GetWindowTextLengthW(hwnd_);
        const LRESULT room = kCapacity - length + std::max<LONG>(0, selection.cpMax - selection.cpMin);
        if (room <= 0)
            return;
        rules.maxChars = static_cast<std::size_t>(room);
        const RichPaste paste = ChooseRichPaste(clipboard, rules);
        switch (paste.kind) {
        case RichPaste::Kind::Nothing:
            return;
        case RichPaste::Kind::Rtf:
            InsertAtCaret(paste.bytes, CP_ACP, length == 0);
            return;
        case RichPaste::Kind::Text:
            InsertText(paste.bytes, paste.encoding == RichPaste::Encoding::Utf16 ? 1200 : CP_ACP, length == 0);
            return;
        case RichPaste::Kind::Html:
            return; // not taken
        case RichPaste::Kind::Picture:
            if (const std::optional<std::string> rtf = PictureAsRtf(paste.bytes))
                InsertAtCaret(*rtf, CP_ACP, length == 0);
            return;
        }
    }

    // Text, never taken for RTF: the control reads any text that begins
    // with "{\rtf" as RTF, so the brace goes in by itself first.
    void InsertText(const std::string& text, UINT codePage, bool whole)
    {
        const std::size_t unit = codePage == 1200 ? 2 : 1;
        if (text.size() >= unit && text[0] == '{' && (unit == 1 || text[1] == '\0')) {
            InsertAtCaret(text.substr(0, unit), codePage);
            InsertAtCaret(text.substr(unit), codePage);
            return;
        }
        InsertAtCaret(text, codePage, whole);
    }

    // A device-independent bitmap (CF_DIB: its header, colours and bits)
    // as RTF that draws it, scaled down to the view's width when wider;
    // nothing when it is not a whole one.
    std::optional<std::string> PictureAsRtf(const std::string& dib) const
    {
        BITMAPINFOHEADER header{};
        if (dib.size() < sizeof header)
            return std::nullopt;
        std::memcpy(&header, dib.data(), sizeof header);
        const std::int64_t width = header.biWidth;
        const std::int64_t height = header.biHeight < 0 ? -std::int64_t{header.biHeight} : header.biHeight;
        const unsigned bits = header.biBitCount;
        if (header.biSize < sizeof header || header.biSize > dib.size() || width <= 0 || height <= 0 ||
            header.biPlanes != 1 || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
            return std::nullopt;
        if (header.biCompression != BI_RGB && header.biCompression != BI_BITFIELDS)
            return std::nullopt;
        const std::uint64_t stride = ((static_cast<std::uint64_t>(width) * bits + 31) / 32) * 4;
        const std::uint64_t colours = header.biClrUsed != 0 ? header.biClrUsed : bits <= 8 ? (1u << bits) : 0;
        const std::uint64_t masks = header.biCompression == BI_BITFIELDS && header.biSize == sizeof header ? 12 : 0;
        const std::uint64_t need = header.biSize + masks + colours * 4 + stride * static_cast<std::uint64_t>(height);
        if (need > dib.size())
            return std::nullopt;
        // Drawn into an enhanced metafile, the picture kind every rich edit
        // (Wine's too) shows.
        HDC metafile = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
        if (metafile == nullptr)
            return std::nullopt;
        const char* bitsAt = dib.data() + header.biSize + masks + colours * 4;
        StretchDIBits(metafile, 0, 0, static_cast<int>(width), static_cast<int>(height), 0, 0, static_cast<int>(width),
                      static_cast<int>(height), bitsAt, reinterpret_cast<const BITMAPINFO*>(dib.data()),
                      DIB_RGB_COLORS, SRCCOPY);
        HENHMETAFILE emf = CloseEnhMetaFile(metafile);
        if (emf == nullptr)
            return std::nullopt;
        std::string bytes(GetEnhMetaFileBits(emf, 0, nullptr), '\0');
        GetEnhMetaFileBits(emf, static_cast<UINT>(bytes.size()), reinterpret_cast<BYTE*>(bytes.data()));
        DeleteEnhMetaFile(emf);
        // Pixels at the screen's 96 per inch, in twips.
        RECT client{};
        GetClientRect(hwnd_, &client);
        const std::int64_t room = std::max<std::int64_t>(1, client.right - client.left - 8);
        const std::int64_t shownWidth = std::min(width, room);
        const std::int64_t shownHeight = std::max<std::int64_t>(1, height * shownWidth / width);
        char head[160];
        std::snprintf(head, sizeof head, "{\\rtf1{\\pict\\emfblip\\picw%lld\\pich%lld\\picwgoal%lld\\pichgoal%lld ",
                      static_cast<long long>(width), static_cast<long long>(height),
                      static_cast<long long>(shownWidth * 15), static_cast<long long>(shownHeight * 15));
        std::string rtf(head);
        rtf.reserve(rtf.size() + bytes.size() * 2 + 4);
        static const char digits[] = "0123456789abcdef";
        for (const char c : bytes) {
            const auto byte = static_cast<unsigned char>(c);
            rtf += digits[byte >> 4];
            rtf += digits[byte & 15];
        }
        rtf += "}}";
        return rtf;
    }

    // Keys and messages that would make the control paste by itself.
    static LRESULT CALLBACK PasteThroughProgramProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                                    DWORD_PTR data)
    {
        auto* self = reinterpret_cast<Win32RichEditPeer*>(data);
        const bool control = GetKeyState(VK_CONTROL) < 0;
        const bool shift = GetKeyState(VK_SHIFT) < 0;
        switch (msg) {
        case WM_PASTE:
            self->UserPaste();
            return 0;
        case WM_KEYDOWN:
            if ((wParam == 'V' && control && !shift) || (wParam == VK_INSERT && shift && !control)) {
                self->UserPaste();
                return 0;
            }
            break;
        case WM_CHAR:
            if (wParam == 0x16) // the control character of Ctrl+V
                return 0;
            break;
        case WM_NCDESTROY:
            RemoveWindowSubclass(hwnd, PasteThroughProgramProc, 4);
            break;
        default:
            break;
        }
        return DefSubclassProc(hwnd, msg, wParam, lParam);
    }

    void UserPaste()
    {
        if (GetWindowLongPtrA(hwnd_, GWL_STYLE) & ES_READONLY)
            return;
        PasteFrom(*Clipboard());
    }

    // In place of the selection, as a paste does: rich text when it begins
    // as such, else text in the code page given (1200: UTF-16).
    // `whole`: into the empty control, as the whole text, which the control
    // lays out in half the time of a replaced selection.
    void InsertAtCaret(std::string text, UINT codePage, bool whole = false)
    {
        text.append(sizeof(wchar_t), '\0');
        SETTEXTEX set{whole ? DWORD{ST_DEFAULT} : DWORD{ST_SELECTION | ST_KEEPUNDO}, codePage};
        SendMessageW(hwnd_, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&set), reinterpret_cast<LPARAM>(text.data()));
        if (whole) {
            CHARRANGE end{-1, -1};
            SendMessageA(hwnd_, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&end));
        }
        SendMessageA(hwnd_, EM_SCROLLCARET, 0, 0);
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

std::unique_ptr<RichEditPeer> Win32PeerMaker::MakeRichEdit(TRichEdit&, FormPeer& parent)
{
    Win32FormPeer& form = static_cast<Win32FormPeer&>(parent);
    return std::make_unique<Win32RichEditPeer>(form);
}

} // namespace tamsel::win32
