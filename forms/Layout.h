#pragma once
// A form's stored layout as data: the window's settings, and one row per
// control in declaration order, which is the order the controls are made in
// (later ones lie above earlier ones).

#include "framework/TBevel.h"
#include "framework/TButton.h"
#include "framework/TCheckBox.h"
#include "framework/TComboBox.h"
#include "framework/TListView.h"
#include "framework/TEdit.h"
#include "framework/TForm.h"
#include "framework/TLabel.h"
#include "framework/TMemo.h"
#include "framework/TRichEdit.h"

#include <span>
#include <string_view>
#include <variant>

namespace tamsel {

struct FormLayout {
    const char* caption;
    TBorderStyle borderStyle;
    TPosition position;
    int left, top;
    int clientWidth, clientHeight;
    TColor color;
    TFont font;
};

template <class Form>
struct ControlLayout {
    template <class C>
    using Field = C* Form::*;
    using AnyField = std::variant<Field<TEdit>, Field<TMemo>, Field<TButton>, Field<TLabel>,
                                  Field<TRichEdit>, Field<TBevel>, Field<TComboBox>, Field<TCheckBox>,
                                  Field<TListView>>;
    using Handler = void (Form::*)(TObject*);

    AnyField field;
    const char* name;
    int left, top, width, height;
    int tabOrder = -1; // -1: not a tab stop
    const char* caption = "";
    Handler onClick = nullptr;
    const TFont* font = nullptr; // the form's when null
    // Memos and rich-text controls.
    bool readOnly = false;
    TScrollStyle scrollBars = TScrollStyle::None;
    bool wantReturns = true;
    // Buttons.
    bool isDefault = false;
    TModalResult modalResult = TModalResult::None;
    // Bevels.
    TBevelShape shape = TBevelShape::Box;
    TBevelStyle style = TBevelStyle::Lowered;
    // Labels: the name of the control the label names, or null.
    const char* focusControl = nullptr;
};

namespace layout_detail {

template <class Form, class C>
void Make(Form& form, C* Form::*field, const ControlLayout<Form>& row)
{
    C* control = new C(&form);
    form.*field = control;
    control->SetName(row.name);
    if (row.font != nullptr)
        control->SetFont(*row.font);
    control->SetBounds(row.left, row.top, row.width, row.height);
    control->SetTabOrder(row.tabOrder);
    if constexpr (requires { control->SetCaption(row.caption); })
        control->SetCaption(row.caption);
    if constexpr (requires { control->SetReadOnly(row.readOnly); }) {
        control->SetReadOnly(row.readOnly);
        control->SetScrollBars(row.scrollBars);
        control->SetWordWrap(true);
    }
    if constexpr (requires { control->SetWantReturns(row.wantReturns); })
        control->SetWantReturns(row.wantReturns);
    if constexpr (requires { control->SetDefault(row.isDefault); }) {
        control->SetDefault(row.isDefault);
        control->SetModalResult(row.modalResult);
        if (row.onClick != nullptr)
            control->OnClick = [&form, handler = row.onClick](TObject* sender) {
                (form.*handler)(sender);
            };
    }
    if constexpr (requires { control->Toggled(); })
        if (row.onClick != nullptr)
            control->OnClick = [&form, handler = row.onClick](TObject* sender) { (form.*handler)(sender); };
    if constexpr (requires { control->SetShape(row.shape); }) {
        control->SetShape(row.shape);
        control->SetStyle(row.style);
    }
}

// The control made for the row called `name`, or null.
template <class Form>
TControl* Find(Form& form, std::span<const ControlLayout<Form>> controls, std::string_view name)
{
    for (const ControlLayout<Form>& row : controls)
        if (name == row.name)
            return std::visit([&](auto field) -> TControl* { return form.*field; }, row.field);
    return nullptr;
}

} // namespace layout_detail

// Gives `form` its window settings and makes its controls into its fields.
template <class Form>
void ApplyLayout(Form& form, const FormLayout& window, std::span<const ControlLayout<Form>> controls)
{
    form.SetCaption(window.caption);
    form.SetBorderStyle(window.borderStyle);
    form.SetPosition(window.position);
    form.SetOrigin(window.left, window.top);
    form.SetColor(window.color);
    form.SetFont(window.font);
    form.SetClientSize(window.clientWidth, window.clientHeight);
    for (const ControlLayout<Form>& row : controls)
        std::visit([&](auto field) { layout_detail::Make(form, field, row); }, row.field);
    // Once every control is there, labels find the controls they name.
    for (const ControlLayout<Form>& row : controls) {
        if (row.focusControl == nullptr)
            continue;
        if (auto* label = std::get_if<typename ControlLayout<Form>::template Field<TLabel>>(&row.field))
            (form.**label)->SetFocusControl(layout_detail::Find(form, controls, row.focusControl));
    }
}

} // namespace tamsel
