// The Win32 entry as a window: the keys of the model's table reach it as
// the system sends them, the clipboard keys go through the program's
// clipboard, and a screen reader sees editable text named after its label.

#include "tests/support/MemoryClipboardSystem.h"
#include "clipboard/TClipboard.h"
#include "toolkits/win32/LargeLineEdit.h"
#include "toolkits/win32/WindowAccessible.h"

#include <gtest/gtest.h>
#include <oleacc.h>
#include <windows.h>

#include <memory>
#include <string>

namespace tamsel::win32 {
namespace {

class LargeLineEditTest : public ::testing::Test {
protected:
    LargeLineEditTest()
    {
        SetClipboard(std::make_unique<TClipboard>(std::make_unique<MemoryClipboardSystem>()));
        top = CreateWindowExA(0, "STATIC", "entry test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 500, 100, nullptr,
                              nullptr, GetModuleHandleA(nullptr), nullptr);
        edit = LargeLineEdit::Create(top, 1);
        SetWindowPos(edit, nullptr, 16, 16, 409, 21, SWP_NOZORDER);
        SetFocus(edit);
    }
    ~LargeLineEditTest() override
    {
        DestroyWindow(top);
        SetClipboard(nullptr);
    }

    // A key as the system sends it, with Ctrl and Shift held as asked.
    void Key(WORD key, bool ctrl = false, bool shift = false)
    {
        BYTE state[256] = {};
        state[VK_CONTROL] = ctrl ? 0x80 : 0;
        state[VK_SHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(state);
        SendMessageA(edit, WM_KEYDOWN, key, 1);
        if (key >= 'A' && key <= 'Z' && ctrl)
            SendMessageA(edit, WM_CHAR, key - 'A' + 1, 1); // what TranslateMessage makes of it
        const BYTE none[256] = {};
        SetKeyboardState(const_cast<BYTE*>(none));
    }
    void Type(const char* text)
    {
        for (const char* p = text; *p; ++p)
            SendMessageA(edit, WM_CHAR, static_cast<unsigned char>(*p), 1);
    }
    std::string Text() const
    {
        const auto n = SendMessageA(edit, WM_GETTEXTLENGTH, 0, 0);
        std::string text(static_cast<std::size_t>(n) + 1, '\0');
        SendMessageA(edit, WM_GETTEXT, static_cast<WPARAM>(n + 1), reinterpret_cast<LPARAM>(text.data()));
        text.resize(static_cast<std::size_t>(n));
        return text;
    }

    HWND top = nullptr;
    HWND edit = nullptr;
};

TEST_F(LargeLineEditTest, TakesTheKeysOfALineEntry)
{
    Type("72*105");
    Key(VK_LEFT, true, true); // select the word before
    Key('C', true);
    EXPECT_EQ(Clipboard()->GetAsText(), "105");
    Key(VK_END);
    Type("*");
    Key('V', true);
    EXPECT_EQ(Text(), "72*105*105");
    Key(VK_BACK);
    Key('Z', true); // the backspace
    Key('Z', true); // the paste
    EXPECT_EQ(Text(), "72*105*");
    Key(VK_HOME);
    Key(VK_RIGHT, false, true);
    Key(VK_DELETE, false, true); // Shift+Del cuts
    EXPECT_EQ(Clipboard()->GetAsText(), "7");
    Key(VK_INSERT, false, true); // Shift+Ins pastes
    Key(VK_INSERT, false, true);
    EXPECT_EQ(Text(), "772*105*");
    Key('A', true);
    Type("9");
    EXPECT_EQ(Text(), "9");
    // Enter, Esc and Tab type nothing, and are left to the form.
    Type("\r\x1b\t");
    EXPECT_EQ(Text(), "9");
    const LRESULT code = SendMessageA(edit, WM_GETDLGCODE, 0, 0);
    EXPECT_EQ(code & (DLGC_WANTALLKEYS | DLGC_WANTTAB), 0);
    EXPECT_NE(code & DLGC_HASSETSEL, 0);
}

// A million codes: pasted at once, then one keystroke at the end.
TEST_F(LargeLineEditTest, TakesAMillionCodes)
{
    std::string codes;
    for (int i = 0; i < 1'000'000; ++i)
        codes += std::to_string(i % 255 + 1) + "*";
    Clipboard()->SetAsText(codes);
    SendMessageA(edit, WM_PASTE, 0, 0);
    UpdateWindow(edit);
    Type("7");
    UpdateWindow(edit);
    EXPECT_EQ(Text(), codes + "7");
    DWORD begin = 0;
    DWORD end = 0;
    SendMessageA(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&begin), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(begin, codes.size() + 1);
    EXPECT_EQ(end, codes.size() + 1);
}

TEST_F(LargeLineEditTest, IsEditableTextToAScreenReader)
{
    LargeLineEdit::Of(edit)->SetAccessibleName("..::Bytes To Set::..");
    std::string codes;
    while (codes.size() < 100'000)
        codes += "72*";
    SetWindowTextA(edit, codes.c_str());
    CoInitialize(nullptr);
    IAccessible* acc = nullptr;
    ASSERT_EQ(AccessibleObjectFromWindow(edit, static_cast<DWORD>(OBJID_CLIENT), kIidAccessible,
                                         reinterpret_cast<void**>(&acc)),
              S_OK);
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    VARIANT role{};
    ASSERT_EQ(acc->get_accRole(self, &role), S_OK);
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_TEXT);
    BSTR name = nullptr;
    ASSERT_EQ(acc->get_accName(self, &name), S_OK);
    EXPECT_EQ(std::wstring(name), L"..::Bytes To Set::..");
    SysFreeString(name);
    BSTR value = nullptr;
    ASSERT_EQ(acc->get_accValue(self, &value), S_OK);
    EXPECT_EQ(SysStringLen(value), 65536u);
    EXPECT_EQ(std::wstring(value, 6), L"72*72*");
    SysFreeString(value);
    acc->Release();
    CoUninitialize();
}

} // namespace
} // namespace tamsel::win32
