// TComboBox on Win32: a COMBOBOX drop-down list. The user's choice comes as
// CBN_SELCHANGE (from the list or from the arrow keys); CB_SETCURSEL sends
// none. Items are the program's own text, given through the W messages.

#include "toolkits/win32/Win32Peers.h"

#include "framework/TComboBox.h"

namespace tamsel::win32 {

namespace {

class Win32ComboBoxPeer : public WindowedPeer<ComboBoxPeer> {
public:
    Win32ComboBoxPeer(TComboBox& box, Win32FormPeer& form)
        : WindowedPeer(form, MakeChild(form, L"COMBOBOX", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP)), box_(box)
    {
    }

    void SetBounds(const TRect& pixels) override
    {
        // The height of a drop-down combo box is that of its list when open.
        TRect open = pixels;
        open.height = pixels.height * 8;
        WindowedPeer::SetBounds(open);
        bounds_ = pixels;
    }

    void SetItems(const std::vector<std::string>& items) override
    {
        SendMessageW(hwnd_, CB_RESETCONTENT, 0, 0);
        for (const std::string& item : items)
            SendMessageW(hwnd_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(WideFromUtf8(item).c_str()));
    }
    void SetItemIndex(int index) override { SendMessageW(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(index), 0); }
    int ItemIndex() const override { return static_cast<int>(SendMessageW(hwnd_, CB_GETCURSEL, 0, 0)); }

    bool Command(WORD notification) override
    {
        if (notification != CBN_SELCHANGE)
            return false;
        box_.Changed();
        return true;
    }

private:
    TComboBox& box_;
};

} // namespace

std::unique_ptr<ComboBoxPeer> Win32PeerMaker::MakeComboBox(TComboBox& box, FormPeer& parent)
{
    Win32FormPeer& form = static_cast<Win32FormPeer&>(parent);
    return std::make_unique<Win32ComboBoxPeer>(box, form);
}

} // namespace tamsel::win32
