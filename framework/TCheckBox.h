#pragma once
// A check box with its caption: a click or Space turns it on or off.

#include "framework/TControl.h"

#include <string>
#include <string_view>

namespace tamsel {

class TCheckBox : public TControl {
public:
    explicit TCheckBox(TForm* owner);

    void SetCaption(std::string_view caption);
    std::string Caption() const;

    // Setting it runs no handler.
    void SetChecked(bool checked);
    bool Checked() const;

    // Runs when the user turns it on or off, under the application's
    // default error presentation.
    TNotifyEvent OnClick;
    // From the toolkit: the user turned it on or off.
    void Toggled();
};

} // namespace tamsel
