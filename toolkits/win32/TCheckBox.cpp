// TCheckBox on Win32: a BS_AUTOCHECKBOX button, which turns itself on or off
// on a click or Space and then sends BN_CLICKED; BM_SETCHECK sends nothing.

#include "toolkits/win32/Win32Peers.h"

#include "framework/TCheckBox.h"

namespace tamsel::win32 {

namespace {

class Win32CheckBoxPeer : public WindowedPeer<CheckBoxPeer> {
public:
    Win32CheckBoxPeer(TCheckBox& box, Win32FormPeer& form)
        : WindowedPeer(form, MakeChild(form, L"BUTTON", BS_AUTOCHECKBOX | WS_TABSTOP)), box_(box)
    {
    }

    void SetCaption(std::string_view caption) override { SetUiWindowText(hwnd_, caption); }
    std::string Caption() const override { return UiWindowText(hwnd_); }
    void SetChecked(bool checked) override
    {
        SendMessageW(hwnd_, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    bool Checked() const override { return SendMessageW(hwnd_, BM_GETCHECK, 0, 0) == BST_CHECKED; }

    bool Command(WORD notification) override
    {
        if (notification != BN_CLICKED)
            return false;
        box_.Toggled();
        return true;
    }

private:
    TCheckBox& box_;
};

} // namespace

std::unique_ptr<CheckBoxPeer> Win32PeerMaker::MakeCheckBox(TCheckBox& box, FormPeer& parent)
{
    Win32FormPeer& form = static_cast<Win32FormPeer&>(parent);
    return std::make_unique<Win32CheckBoxPeer>(box, form);
}

} // namespace tamsel::win32
