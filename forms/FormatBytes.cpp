/*
 * Shows the bytes of one clipboard format in a window of its own, as codes, a hexadecimal dump or
 * text, and copies or saves them. ShowFormatBytes reads the format, picks a closed window or makes
 * a new one, and hands it the data through ShowData; SetView then fills the memo. The window keeps
 * the bytes in a shared, unchanging string, from which the views, the copy buttons and saving all
 * work. A list of the live windows lets closed ones be used again.
 */
#include "forms/FormatBytes.h"

#include "bytecodes/bytecodes.h"
#include "clipboard/Exception.h"
#include "clipboard/TClipboard.h"
#include "forms/Layout.h"
#include "framework/ClipboardText.h"
#include "framework/TApplication.h"
#include "framework/TSaveDialog.h"
#include "framework/TextCodec.h"
#include "views/ByteDump.h"
#include "views/ByteListing.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace tamsel {

namespace {

// Wide enough for a line of the hexadecimal dump in the memo's font.
const FormLayout kWindow{
    "", TBorderStyle::ToolWindow, TPosition::ScreenCenter, 0, 0, 620, 340,
    TColor::BtnFace, {"MS Sans Serif", 8, TFontCharset::Default},
};

// Columns line up in the hexadecimal view.
const TFont kBytesFont{"Courier New", 9, TFontCharset::Default};

using Row = ControlLayout<TFormatBytesForm>;

// In declaration order.
const Row kControls[] = {
    {.field = &TFormatBytesForm::BytesMemo, .name = "BytesMemo", .left = 8, .top = 32, .width = 604,
     .height = 276, .tabOrder = 0, .font = &kBytesFont, .readOnly = true, .scrollBars = TScrollStyle::Vertical},
    {.field = &TFormatBytesForm::Label1, .name = "Label1", .left = 8, .top = 11, .width = 60, .height = 13,
     .caption = "..::View As::..", .focusControl = "ViewCombo"},
    {.field = &TFormatBytesForm::ViewCombo, .name = "ViewCombo", .left = 80, .top = 7, .width = 170,
     .height = 21, .tabOrder = 1},
    {.field = &TFormatBytesForm::CopyCodesBtn, .name = "CopyCodesBtn", .left = 8, .top = 314, .width = 142,
     .height = 20, .tabOrder = 2, .caption = "..::Copy As &Codes::..",
     .onClick = &TFormatBytesForm::CopyCodesBtnClick},
    {.field = &TFormatBytesForm::CopyHexBtn, .name = "CopyHexBtn", .left = 158, .top = 314, .width = 142,
     .height = 20, .tabOrder = 3, .caption = "..::Copy As &Hex::..",
     .onClick = &TFormatBytesForm::CopyHexBtnClick},
    {.field = &TFormatBytesForm::CopyLiteralBtn, .name = "CopyLiteralBtn", .left = 308, .top = 314,
     .width = 142, .height = 20, .tabOrder = 4, .caption = "..::Copy As C &String::..",
     .onClick = &TFormatBytesForm::CopyLiteralBtnClick},
    {.field = &TFormatBytesForm::SaveBtn, .name = "SaveBtn", .left = 470, .top = 314, .width = 142,
     .height = 20, .tabOrder = 5, .caption = "..::&Save To File...::..", .onClick = &TFormatBytesForm::SaveBtnClick},
};

// The windows made so far, open or closed; each leaves when it is destroyed.
std::vector<TFormatBytesForm*>& Windows()
{
    static std::vector<TFormatBytesForm*> windows;
    return windows;
}

std::shared_ptr<const std::string> NoBytes()
{
    // An empty string and not a null pointer, as the views and the buttons dereference bytes_
    // without a test.
    return std::make_shared<const std::string>();
}

} // namespace

TFormatBytesForm::TFormatBytesForm() : bytes_(NoBytes())
{
    ApplyLayout<TFormatBytesForm>(*this, kWindow, kControls);
    // The index of an item is used as its TBytesView value, so this order and the enumeration's
    // must stay the same.
    ViewCombo->SetItems({"Decimal codes", "Hexadecimal", "Text (UTF-8)", "Text (" + AnsiCodePageName() + ")"});
    ViewCombo->OnChange = [this](TObject* sender) { ViewComboChange(sender); };
    SetCloseOnEscape(true);
    OnClose = [this](TObject* sender) { FormClose(sender); };
    // Done last: if a step above throws, the destructor does not run, and the list would keep a
    // pointer to a window that is gone.
    Windows().push_back(this);
}

TFormatBytesForm::~TFormatBytesForm()
{
    std::erase(Windows(), this);
}

void TFormatBytesForm::FormClose(TObject*)
{
    // A closed window keeps nothing of what it showed (it may be megabytes).
    BytesMemo->Lines().Clear();
    // Only this window's hold is let go; a save under way has its own and can still finish.
    bytes_ = NoBytes();
}

void TFormatBytesForm::ShowData(FormatId format, std::string name, FormatData data)
{
    // The caption counts data.bytes, so it must be made before they are moved out below.
    SetCaption(FormatBytesCaption(format, name, data));
    format_ = format;
    name_ = std::move(name);
    handle_ = data.kind == FormatData::Kind::Handle;
    handleOf_ = data.handleOf;
    bytes_ = std::make_shared<const std::string>(std::move(data.bytes));
    // Fills the memo anew in the view chosen already, so a window used again keeps its last view.
    SetView(View());
}

TBytesView TFormatBytesForm::View() const
{
    // With nothing selected the index is negative, and the first view is taken.
    return static_cast<TBytesView>(std::max(0, ViewCombo->ItemIndex()));
}

void TFormatBytesForm::SetView(TBytesView view)
{
    TBusyCursor busy;
    ViewCombo->SetItemIndex(static_cast<int>(view));
    TLines& lines = BytesMemo->Lines();
    lines.Clear();
    // A handle gets one line of explanation in place of any view, whichever is selected.
    if (handle_) {
        lines.Add(FormatTitle(format_, name_) + " is a handle of " + handleOf_ +
                  ", not a block of memory: it has no bytes to show.");
        return;
    }
    switch (view) {
    case TBytesView::Codes:
        lines.AddContent(std::make_unique<views::ByteListing>(*bytes_));
        break;
    case TBytesView::Hex:
        // The view keeps the bytes, not the dump's text.
        lines.AddContent(std::make_unique<views::HexDump>(bytes_));
        break;
    case TBytesView::Utf8Text:
        // Both text views are made as UTF-8 first and then turned into the system's own text.
        lines.Add(SystemTextFromUtf8(views::Utf8WithCodes(*bytes_)));
        break;
    case TBytesView::AnsiText:
        lines.Add(SystemTextFromUtf8(DecodeCodePage(*bytes_, AnsiCodePageName())));
        break;
    }
}

void TFormatBytesForm::ViewComboChange(TObject*)
{
    SetView(View());
}

void TFormatBytesForm::CopyCodesBtnClick(TObject*)
{
    // The copy buttons work from the bytes and not from the memo, so the view on show makes no
    // difference.
    CopyToClipboard(BinToCodes(*bytes_));
}

void TFormatBytesForm::CopyHexBtnClick(TObject*)
{
    CopyToClipboard(views::HexCodes(*bytes_));
}

void TFormatBytesForm::CopyLiteralBtnClick(TObject*)
{
    CopyToClipboard(views::CStringLiteral(*bytes_));
}

void TFormatBytesForm::SaveBtnClick(TObject*)
{
    // Refused before the dialog opens, so that nobody picks a file name for nothing.
    if (handle_)
        throw Exception(FormatTitle(format_, name_) + " is a handle: it has no bytes to save");
    // Held while the dialog is up, whatever the window does meanwhile.
    const std::shared_ptr<const std::string> bytes = bytes_;
    const std::optional<std::string> path =
        AskSaveFileName(*this, "Save " + FormatTitle(format_, name_), SuggestedFileName(format_, name_));
    if (!path)
        return;
    TBusyCursor busy;
    SaveBytesToFile(*path, *bytes);
}

std::string FormatTitle(FormatId format, std::string_view name)
{
    std::string title = "Format " + std::to_string(format);
    if (!name.empty())
        title.append(" (").append(name).append(")");
    return title;
}

std::string FormatBytesMenuCaption(FormatId format, std::string_view name)
{
    std::string escaped;
    for (const char c : name) {
        // A single ampersand in a menu caption marks the shortcut letter, so those in the name are
        // doubled: "R&D" becomes "R&&D". The one before "Bytes" is meant as the mark.
        if (c == '&')
            escaped += '&';
        escaped += c;
    }
    std::string caption = "&Bytes of format " + std::to_string(format);
    if (!name.empty())
        caption.append(" (").append(escaped).append(")");
    return caption;
}

std::string FormatBytesCaption(FormatId format, std::string_view name, const FormatData& data)
{
    const std::string title = FormatTitle(format, name);
    if (data.kind == FormatData::Kind::Handle)
        return title + ": a handle, no bytes";
    const std::size_t size = data.bytes.size();
    return title + ": " + std::to_string(size) + (size == 1 ? " byte" : " bytes");
}

std::string SuggestedFileName(FormatId format, std::string_view name)
{
    std::string file;
    for (const char c : name) {
        const auto b = static_cast<unsigned char>(c);
        // Bytes from 0x80 up are kept so that UTF-8 letters stay whole; a slash, a space or a
        // semicolon becomes an underscore. "text/plain;charset=utf-8" gives
        // "text_plain_charset_utf-8.bin".
        const bool fits = (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '-' ||
                          b == '.' || b == '_' || b >= 0x80;
        file += fits ? c : '_';
    }
    // A leading dot would hide the file, and "../x", by now ".._x", comes down to "x". A name with
    // nothing left falls back to its number, as in "format-13.bin".
    while (!file.empty() && (file.front() == '.' || file.front() == '_'))
        file.erase(0, 1);
    if (file.empty())
        file = "format-" + std::to_string(format);
    return file + ".bin";
}

void ShowFormatBytes(FormatId format)
{
    TBusyCursor busy;
    // Name and data are read before a window is chosen, so a read that throws leaves the windows
    // as they were.
    const std::string name = Clipboard()->FormatName(format);
    FormatData data = Clipboard()->ReadFormat(format);
    if (data.kind == FormatData::Kind::Absent)
        throw ClipboardError("The clipboard no longer holds " + FormatTitle(format, name));

    TFormatBytesForm* window = nullptr;
    // A closed window is used again before a new one is made, so the list grows only when all of
    // them are open; open ones keep what they show.
    for (TFormatBytesForm* closed : Windows())
        if (!closed->Visible()) {
            window = closed;
            break;
        }
    if (window == nullptr)
        Application->CreateForm(window);
    window->ShowData(format, name, std::move(data));
    window->Show();
}

const std::vector<TFormatBytesForm*>& FormatBytesWindows()
{
    // This is the list itself and not a copy: making or destroying a window changes it, so do
    // neither while going through it.
    return Windows();
}

} // namespace tamsel
