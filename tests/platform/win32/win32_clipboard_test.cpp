// The clipboard layer on the Windows clipboard itself (under Wine, the real
// clipboard of its server), with another program holding it open
// (clipboard_holder). What X clients see of it is checked by
// win32_clipboard_x11_test.sh.

#include "platform/Exception.h"
#include "platform/TClipboard.h"
#include "platform/win32/Win32ClipboardSystem.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace tamsel::win32 {
namespace {

// A window of the program's own, as the application's hidden window is.
class OwnerWindow {
public:
    // A message-only window is never shown, yet it can own the clipboard. An owner is needed
    // because, after the clipboard is opened without a window and emptied, SetClipboardData fails.
    OwnerWindow()
        : hwnd_(CreateWindowExA(0, "STATIC", "tamsel test", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleA(nullptr), nullptr))
    {
    }
    ~OwnerWindow() { DestroyWindow(hwnd_); }
    WindowHandle Handle() const { return reinterpret_cast<WindowHandle>(hwnd_); }

private:
    HWND hwnd_;
};

// The other program, holding the clipboard open until it is released.
class Holder {
public:
    // Returns only once the child has answered or its output has ended, so Held() is settled as
    // soon as the object exists.
    Holder()
    {
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE childIn = nullptr;
        HANDLE childOut = nullptr;
        CreatePipe(&childIn, &toChild_, &inherit, 0);
        CreatePipe(&fromChild_, &childOut, &inherit, 0);
        // The child must not inherit this program's pipe ends. With its own copy of the write end,
        // it would not see its input end when Release closes ours.
        SetHandleInformation(toChild_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(fromChild_, HANDLE_FLAG_INHERIT, 0);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = childIn;
        startup.hStdOutput = childOut;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        std::string command = std::string("\"") + TAMSEL_CLIPBOARD_HOLDER + "\" 30";
        started_ = CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                  &startup, &process_) != FALSE;
        // The child has its own copies by now. Closing these lets the read below end if the child
        // exits without answering, instead of waiting forever.
        CloseHandle(childIn);
        CloseHandle(childOut);
        if (started_) {
            char answer[5] = {};
            DWORD read = 0;
            ReadFile(fromChild_, answer, 4, &read, nullptr);
            // If the read fails, the count stays 0 and the comparison gives false.
            held_ = std::string(answer, read) == "held";
        }
    }
    ~Holder() { Release(); }

    bool Held() const { return held_; }

    // The input is closed before the wait, since its end is what tells the child to let go; the
    // wait is limited to ten seconds. Handles and flag are reset, so the destructor may call this
    // again after a test has.
    void Release()
    {
        if (toChild_ != nullptr) {
            CloseHandle(toChild_);
            toChild_ = nullptr;
        }
        if (started_) {
            WaitForSingleObject(process_.hProcess, 10000);
            CloseHandle(process_.hProcess);
            CloseHandle(process_.hThread);
            started_ = false;
        }
        if (fromChild_ != nullptr) {
            CloseHandle(fromChild_);
            fromChild_ = nullptr;
        }
    }

private:
    HANDLE toChild_ = nullptr;
    HANDLE fromChild_ = nullptr;
    PROCESS_INFORMATION process_{};
    bool started_ = false;
    bool held_ = false;
};

class Win32Clipboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        clipboard_ = std::make_unique<TClipboard>(std::make_unique<Win32ClipboardSystem>(), owner_.Handle());
    }

    std::vector<FormatId> Formats()
    {
        std::vector<FormatId> formats;
        const int count = clipboard_->FormatCount();
        for (int i = 0; i < count; ++i)
            formats.push_back(clipboard_->Formats(i));
        return formats;
    }

    // Declared before the clipboard and so destroyed after it: the window outlives the object that
    // was given its handle.
    OwnerWindow owner_;
    std::unique_ptr<TClipboard> clipboard_;
};

// Zero is left out because the text format ends at its first zero byte.
std::string AllNonZeroBytes()
{
    std::string bytes;
    for (int b = 1; b < 256; ++b)
        bytes += static_cast<char>(b);
    return bytes;
}

TEST_F(Win32Clipboard, TextRoundTripsByteForByte)
{
    const std::string cases[] = {"", "Hi!\r\n", AllNonZeroBytes(), std::string(100000, '\xff')};
    for (const std::string& bytes : cases) {
        clipboard_->SetAsText(bytes);
        EXPECT_EQ(clipboard_->GetAsText(), bytes) << bytes.size() << " bytes";
    }
    // Each store and read has closed what it opened.
    EXPECT_EQ(clipboard_->OpenCount(), 0);
}

TEST_F(Win32Clipboard, TextEndsAtItsFirstZeroByte)
{
    // The length is given so that the string keeps its zero and the B after it; the bare literal
    // would stop at "A".
    clipboard_->SetAsText(std::string("A\0B", 3));
    EXPECT_EQ(clipboard_->GetAsText(), "A");
    clipboard_->SetAsText(std::string(1, '\0'));
    EXPECT_EQ(clipboard_->GetAsText(), "");
}

TEST_F(Win32Clipboard, TheBlockHandedOverIsExactlyTheTextAndItsZero)
{
    clipboard_->SetAsText("72*");
    // Opened directly with the Windows call, past the layer under test, to look at the stored
    // block itself.
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_TEXT);
    ASSERT_NE(data, nullptr);
    const char* bytes = static_cast<const char*>(GlobalLock(data));
    ASSERT_NE(bytes, nullptr);
    // GlobalSize may report more than was asked for, so only a lower bound holds: three characters
    // and the zero.
    EXPECT_GE(GlobalSize(data), 4u);
    EXPECT_EQ(std::string(bytes, 4), std::string("72*\0", 4));
    GlobalUnlock(data);
    CloseClipboard();
}

TEST_F(Win32Clipboard, FormatsAfterSetBeginWithTheTextFormat)
{
    clipboard_->SetAsText("Hi");
    const std::vector<FormatId> formats = Formats();
    ASSERT_FALSE(formats.empty());
    // 1 is CF_TEXT.
    EXPECT_EQ(formats.front(), 1u);
    // What the system adds to the text; seen on Wine as 16, 7, 13.
    for (FormatId added : {FormatId{CF_LOCALE}, FormatId{CF_OEMTEXT}, FormatId{CF_UNICODETEXT}})
        EXPECT_NE(std::find(formats.begin(), formats.end(), added), formats.end()) << added;
    // One past the last gives 0, and the enumeration starts over after it.
    const int count = clipboard_->FormatCount();
    EXPECT_EQ(clipboard_->Formats(count), 0u);
    EXPECT_EQ(clipboard_->Formats(count + 1), formats.front());
}

TEST_F(Win32Clipboard, EmptyClipboardHasNoTextAndNoFormats)
{
    ASSERT_TRUE(OpenClipboard(reinterpret_cast<HWND>(owner_.Handle())));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(clipboard_->GetAsText(), "");
    EXPECT_EQ(clipboard_->FormatCount(), 0);
    EXPECT_EQ(clipboard_->Formats(0), 0u);
}

TEST_F(Win32Clipboard, AnotherProgramHoldingItOpenFailsAtOnceAndChangesNothing)
{
    clipboard_->SetAsText("kept");
    Holder holder;
    ASSERT_TRUE(holder.Held());

    const DWORD start = GetTickCount();
    // The plus turns each lambda into a plain function pointer; without it the three would have
    // different types and could not share one list.
    for (auto operation : {+[](TClipboard& c) { c.SetAsText("lost"); },
                           +[](TClipboard& c) { (void)c.GetAsText(); },
                           +[](TClipboard& c) { (void)c.Formats(0); }}) {
        try {
            operation(*clipboard_);
            // This records a failure without throwing, so the handler below does not catch it and
            // the other operations are still tried.
            ADD_FAILURE() << "no failure while another program holds the clipboard";
        } catch (const ClipboardError& e) {
            EXPECT_STREQ(e.what(), "Cannot open clipboard");
        }
        EXPECT_EQ(clipboard_->OpenCount(), 0);
    }
    // The limit covers all three attempts together. The unsigned subtraction stays right even if
    // the tick counter wraps in between.
    EXPECT_LT(GetTickCount() - start, 1000u) << "the failures were not at once";

    holder.Release();
    EXPECT_EQ(clipboard_->GetAsText(), "kept");
}

TEST_F(Win32Clipboard, OpensNestAndOnlyTheOutermostReachesTheSystem)
{
    // Held to the end of the test, so the calls below find the clipboard already open and only
    // raise and lower the count, which is back at 1 at the end.
    ClipboardOpen outer(*clipboard_);
    EXPECT_EQ(GetOpenClipboardWindow(), reinterpret_cast<HWND>(owner_.Handle()));
    clipboard_->SetAsText("A");
    clipboard_->SetAsText("B"); // emptied once per open: both stores land on one clipboard
    EXPECT_EQ(clipboard_->GetAsText(), "B");
    EXPECT_EQ(clipboard_->OpenCount(), 1);
}

} // namespace
} // namespace tamsel::win32
