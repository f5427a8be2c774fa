#pragma once
// A choice of one among a few items, shown as a drop-down list that cannot
// be typed into. Screen readers name it by the label that names it.

#include "framework/TControl.h"

#include <string>
#include <vector>

namespace tamsel {

class TComboBox : public TControl {
public:
    explicit TComboBox(TForm* owner);

    // The program's own text (TControl.h). The choice goes to the first item.
    void SetItems(const std::vector<std::string>& items);
    const std::vector<std::string>& Items() const { return items_; }
    // -1: none chosen.
    void SetItemIndex(int index);
    int ItemIndex() const;

    // Runs when the user chooses another item, under the application's
    // default error presentation.
    TNotifyEvent OnChange;
    // From the toolkit: the user chose another item.
    void Changed();

private:
    std::vector<std::string> items_;
};

} // namespace tamsel
