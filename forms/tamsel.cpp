#include "forms/tamsel.h"

#include "bytecodes/bytecodes.h"
#include "forms/AboutTamsel.h"
#include "forms/FormatBytes.h"
#include "forms/Inspector.h"
#include "forms/Layout.h"
#include "framework/TApplication.h"
#include "clipboard/TClipboard.h"
#include "views/ByteListing.h"

#include <memory>
#include <charconv>
#include <utility>
#include <string>
#include <vector>

namespace tamsel {

TMainForm* MainForm = nullptr;

namespace {

// The window's stored layout, at 96 pixels per inch.

const FormLayout kWindow{
    "Tamsel =o)", TBorderStyle::ToolWindow, TPosition::Designed, 224, 150, 444, 308,
    TColor::BtnFace, {"MS Sans Serif", 8, TFontCharset::Default},
};

const TFont kRichEditFont{"Courier New", 10, TFontCharset::Russian};

using Row = ControlLayout<TMainForm>;

// In declaration order.
const Row kControls[] = {
    {.field = &TMainForm::BinEdit, .name = "BinEdit", .left = 16, .top = 32, .width = 409,
     .height = 21, .tabOrder = 0},
    {.field = &TMainForm::BinMemo, .name = "BinMemo", .left = 8, .top = 88, .width = 313,
     .height = 89, .tabOrder = 1, .readOnly = true, .scrollBars = TScrollStyle::Vertical},
    {.field = &TMainForm::StClpBrdBtn, .name = "StClpBrdBtn", .left = 16, .top = 56, .width = 409,
     .height = 17, .tabOrder = 2, .caption = "..::Set!::..", .onClick = &TMainForm::StClpBrdBtnClick},
    {.field = &TMainForm::Label1, .name = "Label1", .left = 16, .top = 16, .width = 85,
     .height = 13, .caption = "..::Bytes To Set::..", .focusControl = "BinEdit"},
    {.field = &TMainForm::ClrBinEditBtn, .name = "ClrBinEditBtn", .left = 120, .top = 8,
     .width = 305, .height = 17, .tabOrder = 3, .caption = "..::Clear::..",
     .onClick = &TMainForm::ClrBinEditBtnClick},
    {.field = &TMainForm::BinMemoRefreshBtn, .name = "BinMemoRefreshBtn", .left = 104, .top = 184,
     .width = 217, .height = 17, .tabOrder = 4, .caption = "..::Refresh::..",
     .onClick = &TMainForm::BinMemoRefreshBtnClick},
    {.field = &TMainForm::FormatsMemo, .name = "FormatsMemo", .left = 328, .top = 88, .width = 105,
     .height = 89, .tabOrder = 5, .readOnly = true, .scrollBars = TScrollStyle::Vertical},
    {.field = &TMainForm::Label2, .name = "Label2", .left = 8, .top = 72, .width = 88,
     .height = 13, .caption = "..::View In Bytes::..", .focusControl = "BinMemo"},
    {.field = &TMainForm::Label3, .name = "Label3", .left = 328, .top = 72, .width = 107,
     .height = 13, .caption = "..::Available Formats::..", .focusControl = "FormatsMemo"},
    {.field = &TMainForm::RichEdit, .name = "RichEdit", .left = 8, .top = 208, .width = 425,
     .height = 89, .tabOrder = 6, .font = &kRichEditFont, .readOnly = false,
     .scrollBars = TScrollStyle::Vertical},
    {.field = &TMainForm::Label4, .name = "Label4", .left = 8, .top = 192, .width = 86,
     .height = 13, .caption = "..::View As Text::..", .focusControl = "RichEdit"},
    {.field = &TMainForm::AboutBtn, .name = "AboutBtn", .left = 328, .top = 184, .width = 107,
     .height = 17, .tabOrder = 7, .caption = "..::About::..", .onClick = &TMainForm::AboutBtnClick},
};

// The format identifier on a line of FormatsMemo, or 0 for none.
FormatId FormatOnLine(int line)
{
    const std::string text = MainForm->FormatsMemo->Lines()[line];
    FormatId format = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), format);
    return error == std::errc() && end == text.data() + text.size() ? format : 0;
}

} // namespace

TMainForm::TMainForm()
{
    ApplyLayout<TMainForm>(*this, kWindow, kControls);
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
    OnActivate = [this](TObject* sender) { FormActivate(sender); };
    // The lines of the formats view offer the format's name and bytes.
    FormatsMemo->SetLineMenuItem(
        [](int line) {
            const FormatId format = FormatOnLine(line);
            return format == 0 ? std::string() : FormatBytesMenuCaption(format, Clipboard()->FormatName(format));
        },
        [](int line) {
            if (const FormatId format = FormatOnLine(line))
                ShowFormatBytes(format);
        });
    // The inspector, from anywhere in the window and from the formats view.
    AddCtrlShortcut('I', [](TObject*) { ShowInspector(); });
    FormatsMemo->SetMenuItem("&Inspect the clipboard\tCtrl+I", [](TObject*) { ShowInspector(); });
    // The name, and which clipboard it is of where a desktop has more than one kind.
    FormatsMemo->SetLineHint([](int line) {
        const FormatId format = FormatOnLine(line);
        if (format == 0)
            return std::string();
        const std::string name = Clipboard()->FormatName(format);
        const std::string where = Clipboard()->Description();
        return where.empty() ? name : name + "\n" + where;
    });
}

void TMainForm::FormCreate(TObject*)
{
    startFailed_ = true; // left set when the refresh fails
    RefreshClpBrdView();
    startFailed_ = false;
    startWithheld_ = FormatsMemo->Lines().Count() == 0 && ClipboardMayBeWithheld();
}

void TMainForm::FormActivate(TObject*)
{
    // A bridge to another windowing system (XWayland's on wlroots) may
    // offer the clipboard, or let it be read, only once a window of the
    // program has the focus: a start-up refresh that was refused, or found
    // nothing where that may be why, is made once more when the window
    // first has it.
    const bool refused = std::exchange(startFailed_, false) && ClipboardReadRefused();
    if (std::exchange(startWithheld_, false) || refused)
        RefreshClpBrdView();
}

void TMainForm::BinMemoRefreshBtnClick(TObject*)
{
    RefreshClpBrdView();
}

void TMainForm::StClpBrdBtnClick(TObject*)
{
    TBusyCursor busy;
    const std::string bytes = CodesToBin(MainForm->BinEdit->Text());
    Clipboard()->SetAsText(bytes);
    RefreshClpBrdView();
}

void TMainForm::ClrBinEditBtnClick(TObject*)
{
    BinEdit->Clear();
}

void TMainForm::AboutBtnClick(TObject*)
{
    AboutDlg->ShowModal();
}

void RefreshClpBrdView()
{
    // A big clipboard takes a while to move and list.
    TBusyCursor busy;
    MainForm->BinMemo->Lines().Clear();
    // While a big text comes, the rich-text view begins its paste of it.
    const TRichEdit::PasteAhead ahead(*MainForm->RichEdit);
    MainForm->BinMemo->Lines().AddContent(std::make_unique<views::ByteListing>(Clipboard()->GetAsText(ahead.Watch())));

    MainForm->FormatsMemo->Lines().Clear();
    // Read in one pass, so the lines are one enumeration's, whatever another
    // program does meanwhile.
    std::vector<std::string> lines;
    for (const FormatId format : Clipboard()->FormatList())
        lines.push_back(std::to_string(format));
    MainForm->FormatsMemo->Lines().AddLines(lines);

    MainForm->RichEdit->Lines().Clear();
    MainForm->RichEdit->PasteFromClipboard();
}

} // namespace tamsel
