// The Win32 main window: moved to a monitor of another density while
// running (WM_DPICHANGED), fonts and layout follow it and come back with it;
// the entry is named to screen readers after the label the form draws.

#include "tests/support/UiDriver.h"

#include "forms/AboutTamsel.h"
#include "forms/tamsel.h"
#include "tests/support/MemoryClipboardSystem.h"
#include "clipboard/TClipboard.h"
#include "toolkits/win32/Win32Peers.h"
#include "toolkits/win32/WindowAccessible.h"

#include <oleacc.h>
#include <windows.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>

namespace tamsel {
namespace {

// Runs the main form through the test driver and looks behind its controls at their window
// handles, to check what Windows itself holds: font, style, focus and accessible name. Set-up
// installs a clipboard kept in memory before creating and showing the form; tear-down restores the
// earlier one and clears the global form pointer. Helpers send a density change, measure a
// control's font and tell whether a button has the default frame. Posted work takes effect only
// when messages are pumped, so the tests pump or wait before they check.
class Win32MainWindowTest : public testing::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        previous_ = SetClipboard(std::make_unique<TClipboard>(std::make_unique<MemoryClipboardSystem>()));
        Application->CreateForm(MainForm);
        MainForm->Show();
        testing::Pump();
    }
    void TearDown() override
    {
        SetClipboard(std::move(previous_));
        MainForm = nullptr;
        AppTest::TearDown();
    }

    static void MoveToDensity(int dpi)
    {
        HWND hwnd = dynamic_cast<win32::Win32FormPeer&>(MainForm->Peer()).Window();
        RECT frame{};
        GetWindowRect(hwnd, &frame);
        // The message carries the density in both halves of wParam and a suggested frame in
        // lParam. The frame passed is the present one, unscaled, so a new size must come from the
        // form's own scaling. As the message is sent, the local rectangle outlives its handling.
        SendMessageA(hwnd, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&frame));
        testing::Pump();
    }

    static int FontHeight(const TControl& control)
    {
        HWND hwnd = dynamic_cast<win32::Win32Control&>(control.Peer()).Window();
        HDC dc = GetDC(hwnd);
        // Text metrics describe the font selected into the device context, so the control's font
        // is selected first. The old one goes back before the context is released, and the font
        // itself stays the control's.
        HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageA(hwnd, WM_GETFONT, 0, 0)));
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(hwnd, dc);
        return tm.tmHeight;
    }

    std::unique_ptr<TClipboard> previous_;
};

TEST_F(Win32MainWindowTest, FontsAndLayoutFollowTheMonitor)
{
    // The sizes below hold only from a start at 96, so on another screen the test stops here.
    ASSERT_EQ(Application->GetToolkit().ScreenDpi(), 96) << "run on a screen of 96 pixels per inch";
    const TSize before = testing::ClientSize(*MainForm);
    const int entryFont = FontHeight(*MainForm->BinEdit);
    EXPECT_EQ(before.width, 444);
    EXPECT_EQ(before.height, 308);

    MoveToDensity(144);
    const TSize after = testing::ClientSize(*MainForm);
    // 144 / 96 is 1.5, so 444 x 308 becomes 666 x 462, with 5% left for rounding in fonts and
    // layout.
    EXPECT_NEAR(after.width, 666, 666 * 0.05);
    EXPECT_NEAR(after.height, 462, 462 * 0.05);
    // Asks for more than 1.25 times the height, below the full 1.5, since font heights come in
    // whole pixels. From 13, 13 * 5 / 4 gives 16, so 17 would pass.
    EXPECT_GT(FontHeight(*MainForm->BinEdit), entryFont * 5 / 4);
    for (const TControl* control : MainForm->Controls())
        EXPECT_TRUE(testing::CaptionFits(*control)) << control->Name();
    const TRect edit = testing::Bounds(*MainForm->BinEdit);
    // The entry is 409 wide in a client width of 444 and is held to that share of the width
    // actually reached: at 666, 409 * 666 / 444 gives 613.
    EXPECT_NEAR(edit.width, 409 * after.width / 444, 2);

    MoveToDensity(96);
    // Exact this time: the way there and back must leave no rounding behind.
    EXPECT_EQ(testing::ClientSize(*MainForm).width, 444);
    EXPECT_EQ(testing::ClientSize(*MainForm).height, 308);
    EXPECT_EQ(FontHeight(*MainForm->BinEdit), entryFont);
}

TEST_F(Win32MainWindowTest, TheEntryIsEditableTextNamedAfterItsLabel)
{
    HWND entry = dynamic_cast<win32::Win32Control&>(MainForm->BinEdit->Peer()).Window();
    // COM has to be started on this thread before the accessible object is asked for, and the
    // object released before COM is closed.
    CoInitialize(nullptr);
    IAccessible* acc = nullptr;
    ASSERT_EQ(AccessibleObjectFromWindow(entry, static_cast<DWORD>(OBJID_CLIENT), win32::kIidAccessible,
                                         reinterpret_cast<void**>(&acc)),
              S_OK);
    VARIANT self{};
    // CHILDID_SELF asks about the object itself and not one of its children.
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    VARIANT role{};
    ASSERT_EQ(acc->get_accRole(self, &role), S_OK);
    EXPECT_EQ(role.lVal, ROLE_SYSTEM_TEXT);
    BSTR name = nullptr;
    ASSERT_EQ(acc->get_accName(self, &name), S_OK);
    EXPECT_EQ(std::wstring(name), L"..::Bytes To Set::..");
    // The string returned belongs to the caller, who must free it.
    SysFreeString(name);
    acc->Release();
    CoUninitialize();
}

bool DrawnAsDefault(const TControl& button)
{
    HWND hwnd = dynamic_cast<win32::Win32Control&>(button.Peer()).Window();
    // Button types are numbers in a shared field, not separate flags, so the whole field is
    // compared. BS_AUTOCHECKBOX, 3, also has the bit of BS_DEFPUSHBUTTON, 1, set.
    return (GetWindowLongW(hwnd, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON;
}

// Tab to About, Enter, Enter on OK, then a click into a view or the entry:
// the focus has left the button, and so has the default frame, as when Tab
// moves it on.
TEST_F(Win32MainWindowTest, TheDefaultFrameLeavesAboutWithTheFocusAfterAClick)
{
    Application->CreateForm(AboutDlg);
    for (TControl* target : std::initializer_list<TControl*>{MainForm->RichEdit, MainForm->BinMemo, MainForm->BinEdit,
                                                             MainForm->FormatsMemo}) {
        SCOPED_TRACE(target->Name());
        // Each round starts from the rich-text view, from where a single Tab reaches About.
        SetFocus(dynamic_cast<win32::Win32Control&>(MainForm->RichEdit->Peer()).Window());
        testing::Press(testing::Key::Tab);
        ASSERT_TRUE(DrawnAsDefault(*MainForm->AboutBtn)) << "Tab to About makes it the default";
        bool shown = false;
        // Queued before Return is pressed, because that press does not come back until the dialog
        // closes. This runs meanwhile, waits up to 3 seconds for the dialog to become active and
        // closes it; shown is still in scope then.
        testing::Later([&] {
            shown = testing::WaitFor([] { return testing::IsActive(*AboutDlg); }, 3000);
            testing::Press(testing::Key::Return); // OK
        });
        testing::Press(testing::Key::Return); // About, until the dialog closes
        ASSERT_TRUE(shown);
        HWND about = dynamic_cast<win32::Win32Control&>(MainForm->AboutBtn->Peer()).Window();
        ASSERT_TRUE(testing::WaitFor([&] { return GetFocus() == about; }, 3000));
        // The frame must be there before the click, or its absence afterwards would prove nothing.
        ASSERT_TRUE(DrawnAsDefault(*MainForm->AboutBtn));
        testing::Click(*target);
        testing::Pump();
        EXPECT_EQ(GetFocus(), dynamic_cast<win32::Win32Control&>(target->Peer()).Window());
        EXPECT_FALSE(DrawnAsDefault(*MainForm->AboutBtn));
        // The frame must not have passed to another button either.
        for (const TControl* control : MainForm->Controls())
            if (dynamic_cast<const TButton*>(control) != nullptr)
                EXPECT_FALSE(DrawnAsDefault(*control)) << control->Name();
    }
    AboutDlg = nullptr;
}

// The editable memo pastes what the program's reader gives (the program's
// clipboard here, the system's holding other text), whether Ctrl+V types its
// control character or a menu sends the paste.
TEST_F(Win32MainWindowTest, TheEditableMemoPastesThroughTheProgramsReader)
{
    Application->CreateForm(AboutDlg);
    // The two clipboards hold different words, so the memo's text tells which one was read.
    Clipboard()->SetAsText("program");
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // 7 bytes are the six letters and the terminating null that CF_TEXT needs.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 7);
    std::memcpy(GlobalLock(block), "system", 7);
    GlobalUnlock(block);
    // Once this succeeds the system owns the block, so it is not freed here.
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
    HWND memo = dynamic_cast<win32::Win32Control&>(AboutDlg->Memo1->Peer()).Window();
    // Ctrl+V arrives as the control character 0x16, V being the 22nd letter.
    for (const UINT way : {static_cast<UINT>(WM_PASTE), static_cast<UINT>(WM_CHAR)}) {
        SCOPED_TRACE(way == WM_PASTE ? "WM_PASTE" : "Ctrl+V");
        // Emptied for each way, or the second paste would add to the first one's text.
        SetWindowTextW(memo, L"");
        if (way == WM_PASTE)
            SendMessageW(memo, WM_PASTE, 0, 0);
        else
            SendMessageW(memo, WM_CHAR, 0x16, 0); // Ctrl+V
        testing::Pump();
        EXPECT_EQ(win32::WideWindowText(memo), L"program");
    }
    AboutDlg = nullptr;
}

} // namespace
} // namespace tamsel
