// The large line entry's accessible object; see LargeLineEditAccessible.h.

#include "toolkits/win32/LargeLineEditAccessible.h"

#include "toolkits/win32/LargeLineEdit.h"
#include "toolkits/win32/WindowAccessible.h"

#include <algorithm>
#include <string>

namespace tamsel::win32 {

namespace {

// Editable text, named after its label, whose value is its text.
class EntryAccessible : public WindowAccessible {
public:
    using WindowAccessible::WindowAccessible;

protected:
    long Role() const override { return ROLE_SYSTEM_TEXT; }
    BSTR Name() const override
    {
        // The entry is looked up on each call and not kept, since a screen reader may hold this
        // object after the window is gone; Of then gives null.
        const LargeLineEdit* edit = LargeLineEdit::Of(Window());
        return edit != nullptr && !edit->AccessibleName().empty() ? Utf8Bstr(edit->AccessibleName()) : nullptr;
    }
    BSTR Value() const override
    {
        const LargeLineEdit* edit = LargeLineEdit::Of(Window());
        // The text is in the system's 8-bit encoding while the name above is UTF-8, hence the
        // different conversions.
        return edit != nullptr ? CappedAnsiBstr(edit->Text()) : nullptr;
    }
    bool PutValue(const std::wstring& value) override
    {
        if (LargeLineEdit::Of(Window()) == nullptr)
            return false;
        const int wide = static_cast<int>(value.size());
        // The first call only counts the bytes needed, and the second writes them. A value that
        // cannot be converted leaves the string empty.
        const int n = WideCharToMultiByte(CP_ACP, 0, value.data(), wide, nullptr, 0, nullptr, nullptr);
        std::string bytes(static_cast<std::size_t>(std::max(0, n)), '\0');
        if (n > 0)
            WideCharToMultiByte(CP_ACP, 0, value.data(), wide, bytes.data(), n, nullptr, nullptr);
        // As typing over the whole text would: an edit that can be undone.
        SendMessageA(Window(), EM_SETSEL, 0, -1);
        // Going through the window's messages rather than the model also repaints the entry and
        // tells the parent with EN_CHANGE. The text is passed as a C string, so it ends at the
        // first zero byte.
        SendMessageA(Window(), EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(bytes.c_str()));
        return true;
    }
};

} // namespace

LRESULT AnswerLargeLineEditAccessible(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    // The default answer is asked of DefWindowProcA directly: sending WM_GETOBJECT to the window
    // would lead back through Handle to this function without end.
    return AnswerGetObject(
        hwnd, wParam, lParam, [hwnd](IAccessible* proxy) { return new EntryAccessible(hwnd, proxy); },
        [](HWND window, WPARAM w, LPARAM l) { return DefWindowProcA(window, WM_GETOBJECT, w, l); });
}

} // namespace tamsel::win32
