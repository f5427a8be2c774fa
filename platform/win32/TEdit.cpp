// TEdit on Win32: a single-line EDIT whose text limit is lifted from the
// default 32,767 characters to the control's most. Enter presses nothing
// here: the form decides.

#include "platform/win32/Win32Peers.h"

#include "platform/TEdit.h"

namespace tamsel::win32 {

namespace {

class Win32EditPeer : public WindowedPeer<EditPeer> {
public:
    explicit Win32EditPeer(Win32FormPeer& form)
        : WindowedPeer(form, MakeChild(form, "EDIT", ES_AUTOHSCROLL | WS_TABSTOP, WS_EX_CLIENTEDGE))
    {
        SendMessageA(hwnd_, EM_SETLIMITTEXT, 0, 0); // 0: as much as the control can hold
        KeepDialogKeys(hwnd_, &keys_);
    }

    std::string Text() const override { return WindowText(hwnd_); }
    void SetText(std::string_view text) override { SetWindowTextBytes(hwnd_, text); }

private:
    DialogKeys keys_{false};
};

} // namespace

std::unique_ptr<EditPeer> MakeEditPeer(TEdit&, Win32FormPeer& form)
{
    return std::make_unique<Win32EditPeer>(form);
}

} // namespace tamsel::win32
