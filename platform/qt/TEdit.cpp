// TEdit on Qt: a QLineEdit.

#include "platform/qt/QtImpl.h"

#include "platform/TEdit.h"

#include <QLineEdit>

#include <limits>

namespace tamsel {

namespace {

QLineEdit* Widget(const TEdit& edit)
{
    return static_cast<QLineEdit*>(edit.GetImpl().widget);
}

} // namespace

TEdit::TEdit(TForm* owner) : TControl(owner)
{
    auto* edit = new QLineEdit(owner->GetImpl().widget);
    // QLineEdit stops at 32767 characters unless told otherwise; entries of
    // thousands of codes are pasted in.
    edit->setMaxLength(std::numeric_limits<int>::max());
    SetImpl(std::make_unique<Impl>(edit, Qt::StrongFocus));
}

std::string TEdit::Text() const
{
    return FromQString(Widget(*this)->text());
}

void TEdit::SetText(std::string_view text)
{
    Widget(*this)->setText(ToQString(text));
}

} // namespace tamsel
