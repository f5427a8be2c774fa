#pragma once
// A decorative 3-D line or frame; takes no input.

#include "framework/TControl.h"

namespace tamsel {

enum class TBevelShape {
    Box,   // a sunken or raised panel
    Frame, // an etched frame line around its area
};

enum class TBevelStyle { Lowered, Raised };

class TBevel : public TControl {
public:
    explicit TBevel(TForm* owner);

    void SetShape(TBevelShape shape);
    void SetStyle(TBevelStyle style);

private:
    TBevelShape shape_ = TBevelShape::Box;
    TBevelStyle style_ = TBevelStyle::Lowered;
};

} // namespace tamsel
