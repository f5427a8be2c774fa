// TButton on Win32: a BUTTON push button. A click or Space comes as
// BN_CLICKED; Enter while it has the focus presses it too (the form hands it
// on). The default button is drawn as such.

#include "toolkits/win32/Win32Peers.h"

#include "framework/TButton.h"

namespace tamsel::win32 {

namespace {

class Win32ButtonPeer : public WindowedPeer<ButtonPeer> {
public:
    Win32ButtonPeer(TButton& button, Win32FormPeer& form)
        : WindowedPeer(form, MakeChild(form, L"BUTTON", BS_PUSHBUTTON | WS_TABSTOP)), button_(button)
    {
    }

    void SetCaption(std::string_view caption) override { SetUiWindowText(hwnd_, caption); }
    std::string Caption() const override { return UiWindowText(hwnd_); }

    void SetDefault(bool isDefault) override
    {
        MarkFormDefault(hwnd_, isDefault);
        SendMessageA(hwnd_, BM_SETSTYLE, isDefault ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
    }

    bool Command(WORD notification) override
    {
        if (notification != BN_CLICKED)
            return false;
        button_.Pressed();
        return true;
    }

    bool PressIfButton() override
    {
        button_.Pressed();
        return true;
    }

private:
    TButton& button_;
};

} // namespace

std::unique_ptr<ButtonPeer> Win32PeerMaker::MakeButton(TButton& button, FormPeer& parent)
{
    Win32FormPeer& form = static_cast<Win32FormPeer&>(parent);
    return std::make_unique<Win32ButtonPeer>(button, form);
}

} // namespace tamsel::win32
