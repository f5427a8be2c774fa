#pragma once
// Single-line text entry. It holds any length of text: the platform's own
// default limits on typed or pasted text are lifted.

#include "framework/TControl.h"

namespace tamsel {

class TEdit : public TControl {
public:
    explicit TEdit(TForm* owner);

    // The whole text, in the locale's 8-bit encoding.
    std::string Text() const;
    void SetText(std::string_view text);
    void Clear() { SetText({}); }
};

} // namespace tamsel
