// Drop-down choices: the items live here, the choice in the toolkit's control.

#include "framework/TComboBox.h"

#include "framework/TApplication.h"
#include "framework/Toolkit.h"

namespace tamsel {

namespace {
ComboBoxPeer& PeerOf(const TComboBox& box)
{
    return static_cast<ComboBoxPeer&>(box.Peer());
}
} // namespace

TComboBox::TComboBox(TForm* owner) : TControl(owner)
{
    SetPeer(Application->GetToolkit().MakeComboBox(*this, owner->Peer()));
}

void TComboBox::SetItems(const std::vector<std::string>& items)
{
    items_ = items;
    PeerOf(*this).SetItems(items_);
    // Resets the choice whatever it was before: three items give 0, an empty list gives -1, since
    // it has no first item.
    PeerOf(*this).SetItemIndex(items_.empty() ? -1 : 0);
}

void TComboBox::SetItemIndex(int index)
{
    // An index outside the list becomes -1: with three items 2 stays 2, while 3 and -5 both clear
    // the choice.
    PeerOf(*this).SetItemIndex(index >= 0 && index < static_cast<int>(items_.size()) ? index : -1);
}

int TComboBox::ItemIndex() const
{
    return PeerOf(*this).ItemIndex();
}

void TComboBox::Changed()
{
    Application->Protect([this] {
        if (OnChange)
            OnChange(this);
    });
}

} // namespace tamsel
