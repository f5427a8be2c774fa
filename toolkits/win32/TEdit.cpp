// TEdit on Win32: the large line entry (LargeLineEdit), which takes a
// million codes where the system's EDIT freezes. Enter presses nothing
// here: the form decides.

#include "toolkits/win32/Win32Peers.h"

#include "framework/TEdit.h"
#include "toolkits/win32/LargeLineEdit.h"

namespace tamsel::win32 {

namespace {

class Win32EditPeer : public WindowedPeer<EditPeer> {
public:
    explicit Win32EditPeer(Win32FormPeer& form)
        : WindowedPeer(form, LargeLineEdit::Create(form.Window(), NextControlId()))
    {
    }

    std::string Text() const override { return Entry().Text(); }
    void SetText(std::string_view text) override { Entry().SetText(text); }
    void NameFromLabel(std::string_view caption) override { Entry().SetAccessibleName(caption); }

private:
    LargeLineEdit& Entry() const { return *LargeLineEdit::Of(hwnd_); }
};

} // namespace

std::unique_ptr<EditPeer> Win32PeerMaker::MakeEdit(TEdit&, FormPeer& parent)
{
    Win32FormPeer& form = static_cast<Win32FormPeer&>(parent);
    return std::make_unique<Win32EditPeer>(form);
}

} // namespace tamsel::win32
