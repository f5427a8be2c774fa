#pragma once
// A one-line caption. It sizes itself to its text unless auto-size is off,
// so a caption is never cut off in a face wider than the one laid out with.

#include "platform/TControl.h"

namespace tamsel {

class TLabel : public TControl {
public:
    explicit TLabel(TForm* owner);

    void SetCaption(std::string_view caption);
    std::string Caption() const;

    void SetAutoSize(bool autoSize);
    bool AutoSize() const { return autoSize_; }

private:
    bool autoSize_ = true;
};

} // namespace tamsel
