// What the Win32 view adds to the views' core: its room and scroll bar
// following the window, the system caret where the core puts it, the
// messages of clicks and double clicks, keys with their modifiers, and a
// copy going through the program's clipboard.

#include "toolkits/win32/TextViewWindow.h"

#include "tests/support/MemoryClipboardSystem.h"
#include "clipboard/TClipboard.h"
#include "views/ByteListing.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace tamsel::win32 {
namespace {

// Sends window messages to a real child window and compares what Windows reports, such as scroll
// bar figures, caret position and window text, with the state of the core behind it. The fixture
// creates a parent and the view, gives the view a font and then a size, and installs a clipboard
// kept in memory until the destructor puts the earlier one back. Messages are sent, not posted, so
// their effect can be checked on the next line.
class TextViewWindowTest : public ::testing::Test {
protected:
    TextViewWindowTest()
    {
        previous_ = SetClipboard(std::make_unique<TClipboard>(std::make_unique<MemoryClipboardSystem>()));
        parent_ = CreateWindowExA(0, "STATIC", "view test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 400, 200,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        view_ = TextViewWindow::Create(parent_, 1, true);
        SendMessageA(view_, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
        MoveWindow(view_, 0, 0, 313, 89, TRUE);
    }
    ~TextViewWindowTest() override
    {
        // Destroying the parent destroys the view with it, while the test's clipboard is still
        // installed.
        DestroyWindow(parent_);
        SetClipboard(std::move(previous_));
    }

    views::TextViewCore& Core() { return TextViewWindow::Of(view_)->Core(); }

    // A key with the modifiers held, as the thread's key state says.
    void Key(WPARAM vk, bool ctrl = false, bool shift = false)
    {
        // A sent WM_KEYDOWN does not change the thread's key state as real input does, so the
        // modifiers are set here; 0x80 is the bit for a key held down. Both are released
        // afterwards, or the next key would still see them.
        BYTE state[256] = {};
        GetKeyboardState(state);
        state[VK_CONTROL] = ctrl ? 0x80 : 0;
        state[VK_SHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(state);
        SendMessageA(view_, WM_KEYDOWN, vk, 1);
        state[VK_CONTROL] = state[VK_SHIFT] = 0;
        SetKeyboardState(state);
    }

    std::unique_ptr<TClipboard> previous_;
    HWND parent_ = nullptr;
    HWND view_ = nullptr;
};

TEST_F(TextViewWindowTest, RoomAndScrollBarFollowTheWindow)
{
    std::string bytes;
    // 7 shares no factor with 256, so the bytes pass through all 256 values before repeating: 0,
    // 7, 14 and so on, with 3 at i = 37.
    for (int i = 0; i < 20000; ++i)
        bytes += static_cast<char>(i * 7 % 256);
    Core().AppendContent(std::make_unique<views::ByteListing>(bytes));
    RECT client{};
    GetClientRect(view_, &client);
    // The client area already leaves out the scroll bar, so just the two margins come off.
    EXPECT_EQ(Core().WrapWidth(), client.right - 2 * views::TextViewCore::kMargin);
    const std::size_t rows = Core().RowCount();
    MoveWindow(view_, 0, 0, 150, 89, TRUE);
    EXPECT_GT(Core().RowCount(), rows);
    // Puts the caret at the end, which scrolls the view down and makes the position checked below
    // greater than 0.
    Core().SetSelection(Core().Size(), Core().Size());
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    GetScrollInfo(view_, SB_VERT, &si);
    // Windows stops the thumb at nMax - nPage + 1. With 100 rows and 6 visible that is 99 - 6 + 1
    // = 94, the top row that shows the last 6.
    EXPECT_EQ(si.nMax, static_cast<int>(Core().RowCount()) - 1);
    EXPECT_EQ(si.nPage, Core().VisibleRows());
    EXPECT_EQ(si.nPos, static_cast<int>(Core().TopRow()));
    EXPECT_GT(si.nPos, 0);
    SendMessageA(view_, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(Core().TopRow(), 0u);
}

TEST_F(TextViewWindowTest, TheSystemCaretFollowsTheCore)
{
    Core().SetText("111 222 333\r\n44\r\n");
    SetFocus(view_);
    // The system caret is tied to the focus, so without it the positions below would mean nothing.
    ASSERT_EQ(GetFocus(), view_);
    POINT at{};
    ASSERT_TRUE(GetCaretPos(&at));
    EXPECT_EQ(at.x, Core().CaretBox().x);
    EXPECT_EQ(at.y, Core().CaretBox().y);
    Key(VK_DOWN);
    ASSERT_TRUE(GetCaretPos(&at));
    EXPECT_EQ(at.y, Core().CaretBox().y);
    EXPECT_GT(at.y, views::TextViewCore::kMargin);
    // GetCaretPos does not say whose caret it reports, so the owner is checked separately.
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetGUIThreadInfo(GetCurrentThreadId(), &info));
    EXPECT_EQ(info.hwndCaret, view_);
}

TEST_F(TextViewWindowTest, ClicksKeysAndCopy)
{
    Core().SetText("111 222 333\r\n44\r\n");
    // Offset 5 is the middle digit; one pixel into its box is nearer its left edge, so a click
    // puts the caret before it.
    const int x = Core().CharacterBox(5).x + 1; // in "222"
    const LPARAM at = MAKELPARAM(x, views::TextViewCore::kMargin + 3);
    SendMessageA(view_, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(view_, WM_LBUTTONUP, 0, at);
    EXPECT_EQ(Core().Caret(), 5u);
    // Windows makes this message only from real clicks, so it is sent outright. The press after
    // it, soon and at the same point, counts as the third click.
    SendMessageA(view_, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    SendMessageA(view_, WM_LBUTTONUP, 0, at);
    EXPECT_EQ(Core().SelectedText(), "222");
    SendMessageA(view_, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(view_, WM_LBUTTONUP, 0, at);
    EXPECT_EQ(Core().SelectedText(), "111 222 333\r\n");

    Key(VK_HOME, true);
    Key(VK_RIGHT, false, true);
    Key(VK_RIGHT, false, true);
    Key('C', true);
    EXPECT_EQ(Clipboard()->GetAsText(), "11");
    Key(VK_END, true, true);
    Key(VK_INSERT, true);
    EXPECT_EQ(Clipboard()->GetAsText(), "111 222 333\r\n44\r\n"); // from the anchor at the start
    Key('A', true);
    EXPECT_EQ(Core().SelectedText(), Core().Text());

    char text[8] = {};
    // The buffer's 8 bytes include the terminating null, so 7 characters are copied and returned.
    EXPECT_EQ(SendMessageA(view_, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text)), 7);
    EXPECT_STREQ(text, "111 222");
    // 11 + 2 + 2 + 2 characters, with each line break counted as two.
    EXPECT_EQ(SendMessageA(view_, WM_GETTEXTLENGTH, 0, 0), 17);
}

} // namespace
} // namespace tamsel::win32
