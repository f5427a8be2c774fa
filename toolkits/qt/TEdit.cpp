// The entry peer on Qt: a LargeLineEdit, which behaves as the toolkit's line
// edit but lays out only the characters in view. Entries of a million codes
// are pasted in, and the toolkit's edit would lay out and draw the whole
// line at every repaint, caret blinks included. It sets no limit on the length.

#include "toolkits/qt/QtPeers.h"

#include "framework/TEdit.h"
#include "toolkits/qt/LargeLineEdit.h"

namespace tamsel::qt {

namespace {

class Edit : public WidgetPeer<EditPeer> {
public:
    explicit Edit(QWidget* parent) : WidgetPeer(new LargeLineEdit(parent), Qt::StrongFocus) {}

    std::string Text() const override { return Line()->text(); }
    void SetText(std::string_view text) override { Line()->setText(text); }

private:
    LargeLineEdit* Line() const { return static_cast<LargeLineEdit*>(Widget()); }
};

} // namespace

std::unique_ptr<EditPeer> QtToolkit::MakeEdit(TEdit&, FormPeer& parent)
{
    return std::make_unique<Edit>(ParentWidget(parent));
}

} // namespace tamsel::qt
