// TEdit on Qt: a LargeLineEdit, which behaves as the toolkit's line edit but
// lays out only the characters in view. Entries of a million codes are
// pasted in, and the toolkit's edit would lay out and draw the whole line at
// every repaint, caret blinks included. It sets no limit on the length.

#include "platform/qt/QtImpl.h"

#include "platform/TEdit.h"
#include "platform/qt/LargeLineEdit.h"

namespace tamsel {

namespace {

qt::LargeLineEdit* Widget(const TEdit& edit)
{
    return static_cast<qt::LargeLineEdit*>(edit.GetImpl().widget);
}

} // namespace

TEdit::TEdit(TForm* owner) : TControl(owner)
{
    auto* edit = new qt::LargeLineEdit(owner->GetImpl().widget);
    SetImpl(std::make_unique<Impl>(edit, Qt::StrongFocus));
}

std::string TEdit::Text() const
{
    return Widget(*this)->text();
}

void TEdit::SetText(std::string_view text)
{
    Widget(*this)->setText(text);
}

} // namespace tamsel
