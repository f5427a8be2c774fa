#include "forms/tamsel.h"

#include "bytecodes/bytecodes.h"
#include "forms/AboutTamsel.h"
#include "platform/TClipboard.h"

#include <string>
#include <variant>

namespace tamsel {

TMainForm* MainForm = nullptr;

namespace {

// The window's stored layout, at 96 pixels per inch.

struct FormLayout {
    const char* caption;
    TBorderStyle borderStyle;
    int left, top;
    int clientWidth, clientHeight;
    TColor color;
    TFont font;
};

const FormLayout kForm{
    "Tamsel =o)", TBorderStyle::ToolWindow, 224, 150, 444, 308, TColor::BtnFace,
    {"MS Sans Serif", 8, TFontCharset::Default},
};

template <class C>
using Field = C* TMainForm::*;
using AnyField = std::variant<Field<TEdit>, Field<TMemo>, Field<TButton>, Field<TLabel>, Field<TRichEdit>>;
using Handler = void (TMainForm::*)(TObject*);

struct ControlLayout {
    AnyField field;
    const char* name;
    int left, top, width, height;
    int tabOrder = -1; // -1: not a tab stop
    const char* caption = "";
    Handler onClick = nullptr;
    bool readOnly = false;
    TScrollStyle scrollBars = TScrollStyle::None;
    const TFont* font = nullptr; // the form's when null
};

const TFont kRichEditFont{"Courier New", 10, TFontCharset::Russian};

// In declaration order, which is the order the controls are made in.
const ControlLayout kControls[] = {
    {&TMainForm::BinEdit, "BinEdit", 16, 32, 409, 21, 0},
    {&TMainForm::BinMemo, "BinMemo", 8, 88, 313, 89, 1, "", nullptr, true, TScrollStyle::Vertical},
    {&TMainForm::StClpBrdBtn, "StClpBrdBtn", 16, 56, 409, 17, 2, "..::Set!::..",
     &TMainForm::StClpBrdBtnClick},
    {&TMainForm::Label1, "Label1", 16, 16, 85, 13, -1, "..::Bytes To Set::.."},
    {&TMainForm::ClrBinEditBtn, "ClrBinEditBtn", 120, 8, 305, 17, 3, "..::Clear::..",
     &TMainForm::ClrBinEditBtnClick},
    {&TMainForm::BinMemoRefreshBtn, "BinMemoRefreshBtn", 104, 184, 217, 17, 4, "..::Refresh::..",
     &TMainForm::BinMemoRefreshBtnClick},
    {&TMainForm::FormatsMemo, "FormatsMemo", 328, 88, 105, 89, 5, "", nullptr, true,
     TScrollStyle::Vertical},
    {&TMainForm::Label2, "Label2", 8, 72, 88, 13, -1, "..::View In Bytes::.."},
    {&TMainForm::Label3, "Label3", 328, 72, 107, 13, -1, "..::Available Formats::.."},
    {&TMainForm::RichEdit, "RichEdit", 8, 208, 425, 89, 6, "", nullptr, false,
     TScrollStyle::Vertical, &kRichEditFont},
    {&TMainForm::Label4, "Label4", 8, 192, 86, 13, -1, "..::View As Text::.."},
    {&TMainForm::AboutBtn, "AboutBtn", 328, 184, 107, 17, 7, "..::About::..",
     &TMainForm::AboutBtnClick},
};

template <class C>
void Make(TMainForm& form, Field<C> field, const ControlLayout& row)
{
    C* control = new C(&form);
    form.*field = control;
    control->SetName(row.name);
    if (row.font != nullptr) {
        control->SetFont(*row.font);
    }
    control->SetBounds(row.left, row.top, row.width, row.height);
    control->SetTabOrder(row.tabOrder);
    if constexpr (requires { control->SetCaption(row.caption); }) {
        control->SetCaption(row.caption);
    }
    if constexpr (requires { control->SetReadOnly(row.readOnly); }) {
        control->SetReadOnly(row.readOnly);
        control->SetScrollBars(row.scrollBars);
        control->SetWordWrap(true);
    }
    if constexpr (requires { control->OnClick; }) {
        if (row.onClick != nullptr) {
            control->OnClick = [&form, handler = row.onClick](TObject* sender) {
                (form.*handler)(sender);
            };
        }
    }
}

} // namespace

TMainForm::TMainForm()
{
    SetCaption(kForm.caption);
    SetBorderStyle(kForm.borderStyle);
    SetPosition(TPosition::Designed);
    SetOrigin(kForm.left, kForm.top);
    SetColor(kForm.color);
    SetFont(kForm.font);
    SetClientSize(kForm.clientWidth, kForm.clientHeight);
    for (const ControlLayout& row : kControls) {
        std::visit([&](auto field) { Make(*this, field, row); }, row.field);
    }
    OnCreate = [this](TObject* sender) { FormCreate(sender); };
}

void TMainForm::FormCreate(TObject*)
{
    RefreshClpBrdView();
}

void TMainForm::BinMemoRefreshBtnClick(TObject*)
{
    RefreshClpBrdView();
}

void TMainForm::StClpBrdBtnClick(TObject*)
{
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
    MainForm->BinMemo->Lines().Clear();
    const std::string text = Clipboard()->GetAsText();
    MainForm->BinMemo->Lines().Add(BinToCodes(text));

    MainForm->FormatsMemo->Lines().Clear();
    const int count = Clipboard()->FormatCount();
    for (int i = 0; i < count; ++i) {
        MainForm->FormatsMemo->Lines().Add(std::to_string(Clipboard()->Formats(i)));
    }

    MainForm->RichEdit->Lines().Clear();
    MainForm->RichEdit->PasteFromClipboard();
}

} // namespace tamsel
