#pragma once
// A one-line caption. It sizes itself to its text unless auto-size is off,
// so a caption is never cut off in a face wider than the one laid out with.

#include "framework/TControl.h"

namespace tamsel {

class TLabel : public TControl {
public:
    explicit TLabel(TForm* owner);

    void SetCaption(std::string_view caption);
    std::string Caption() const;

    void SetAutoSize(bool autoSize);
    bool AutoSize() const { return autoSize_; }

    // The control this label names: its mnemonic focuses it, and screen
    // readers announce it by the caption. Null for none.
    void SetFocusControl(TControl* control);
    TControl* FocusControl() const { return focusControl_; }

private:
    bool autoSize_ = true;
    TControl* focusControl_ = nullptr;
};

} // namespace tamsel
