// The clipboard layer on the Windows clipboard itself (under Wine, the real
// clipboard of its server), with another program holding it open
// (clipboard_holder) or offering its text by delayed rendering, late or never
// (delayed_owner). What X clients see of it is checked by
// win32_clipboard_x11_test.sh.

#include "clipboard/Exception.h"
#include "clipboard/TClipboard.h"
#include "clipboard/win32/Win32ClipboardSystem.h"

#include "clipboard/win32/Win32ClipboardThread.h"
#include "tests/support/OtherProgram.h"

#include <windows.h>
#include <psapi.h>
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tamsel::win32 {
namespace {

using namespace std::string_literals;

// A window of the program's own, as the application's hidden window is.
class OwnerWindow {
public:
    OwnerWindow()
        : hwnd_(CreateWindowExA(0, "STATIC", "tamsel test", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleA(nullptr), nullptr))
    {
    }
    ~OwnerWindow() { DestroyWindow(hwnd_); }
    WindowHandle Handle() const { return reinterpret_cast<WindowHandle>(hwnd_); }
    HWND Window() const { return hwnd_; }

private:
    HWND hwnd_;
};

// Another program holding the clipboard open.
class Holder : public testing::OtherProgram {
public:
    Holder() : OtherProgram(TAMSEL_CLIPBOARD_HOLDER, {"30"}, "held") {}
    bool Held() const { return Ready(); }
};

// Another program that offers its text by delayed rendering: "hang" for one
// that never renders, else the milliseconds it takes and the text.
class DelayedOwner : public testing::OtherProgram {
public:
    explicit DelayedOwner(const std::vector<std::string>& arguments)
        : OtherProgram(TAMSEL_DELAYED_OWNER, arguments, "offered")
    {
    }
};

// The threads of this process.
int ThreadCount()
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    int count = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        count += entry.th32OwnerProcessID == GetCurrentProcessId();
    CloseHandle(snapshot);
    return count;
}

// Milliseconds that `call` took.
template <typename Call>
DWORD Took(Call&& call)
{
    const ULONGLONG start = GetTickCount64();
    call();
    return static_cast<DWORD>(GetTickCount64() - start);
}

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

    OwnerWindow owner_;
    std::unique_ptr<TClipboard> clipboard_;
};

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
    EXPECT_EQ(clipboard_->OpenCount(), 0);
}

TEST_F(Win32Clipboard, TextEndsAtItsFirstZeroByte)
{
    clipboard_->SetAsText(std::string("A\0B", 3));
    EXPECT_EQ(clipboard_->GetAsText(), "A");
    clipboard_->SetAsText(std::string(1, '\0'));
    EXPECT_EQ(clipboard_->GetAsText(), "");
}

TEST_F(Win32Clipboard, TheBlockHandedOverIsExactlyTheTextAndItsZero)
{
    clipboard_->SetAsText("72*");
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_TEXT);
    ASSERT_NE(data, nullptr);
    const char* bytes = static_cast<const char*>(GlobalLock(data));
    ASSERT_NE(bytes, nullptr);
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
    EXPECT_EQ(formats.front(), 1u);
    // What the system adds to the text; seen on Wine as 16, 7, 13.
    for (FormatId added : {FormatId{CF_LOCALE}, FormatId{CF_OEMTEXT}, FormatId{CF_UNICODETEXT}})
        EXPECT_NE(std::find(formats.begin(), formats.end(), added), formats.end()) << added;
    // One past the last gives 0, and the enumeration starts over after it.
    const int count = clipboard_->FormatCount();
    EXPECT_EQ(clipboard_->Formats(count), 0u);
    EXPECT_EQ(clipboard_->Formats(count + 1), formats.front());
}

// What the bytes window reads: the standard names of the predefined formats,
// the registered names of the others, every byte of a memory format, and
// that a handle format has none.
TEST_F(Win32Clipboard, FormatsAreNamedAsTheSystemNamesThem)
{
    const std::pair<FormatId, const char*> predefined[] = {
        {CF_TEXT, "CF_TEXT"}, {CF_BITMAP, "CF_BITMAP"}, {CF_METAFILEPICT, "CF_METAFILEPICT"},
        {CF_SYLK, "CF_SYLK"}, {CF_DIF, "CF_DIF"}, {CF_TIFF, "CF_TIFF"}, {CF_OEMTEXT, "CF_OEMTEXT"},
        {CF_DIB, "CF_DIB"}, {CF_PALETTE, "CF_PALETTE"}, {CF_PENDATA, "CF_PENDATA"}, {CF_RIFF, "CF_RIFF"},
        {CF_WAVE, "CF_WAVE"}, {CF_UNICODETEXT, "CF_UNICODETEXT"}, {CF_ENHMETAFILE, "CF_ENHMETAFILE"},
        {CF_HDROP, "CF_HDROP"}, {CF_LOCALE, "CF_LOCALE"}, {CF_DIBV5, "CF_DIBV5"},
        {CF_OWNERDISPLAY, "CF_OWNERDISPLAY"}, {CF_DSPTEXT, "CF_DSPTEXT"}, {CF_DSPBITMAP, "CF_DSPBITMAP"},
        {CF_DSPMETAFILEPICT, "CF_DSPMETAFILEPICT"}, {CF_DSPENHMETAFILE, "CF_DSPENHMETAFILE"},
        {CF_PRIVATEFIRST, "CF_PRIVATEFIRST+0"}, {CF_PRIVATEFIRST + 5, "CF_PRIVATEFIRST+5"},
        {CF_GDIOBJFIRST + 255, "CF_GDIOBJFIRST+255"}, {18, ""}, {0x1234, ""},
    };
    for (const auto& [id, name] : predefined)
        EXPECT_EQ(clipboard_->FormatName(id), name) << id;
    const UINT registered = RegisterClipboardFormatA("Tamsel Test Format");
    ASSERT_GE(registered, 0xC000u);
    EXPECT_EQ(clipboard_->FormatName(registered), "Tamsel Test Format");
    EXPECT_EQ(clipboard_->FormatName(RegisterClipboardFormatA("HTML Format")), "HTML Format");
}

void PutBlock(HWND owner, UINT format, const std::string& bytes)
{
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    ASSERT_NE(block, nullptr);
    std::copy(bytes.begin(), bytes.end(), static_cast<char*>(GlobalLock(block)));
    GlobalUnlock(block);
    EXPECT_NE(SetClipboardData(format, block), nullptr);
    CloseClipboard();
}

TEST_F(Win32Clipboard, AMemoryFormatIsReadWholeZerosAndAll)
{
    const UINT format = RegisterClipboardFormatA("Tamsel Test Format");
    std::string big(5u << 20, '\0');
    for (std::size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<char>(i % 253);
    for (const std::string& bytes : {"<b>\0x\0</b>\0\0"s, big}) {
        PutBlock(reinterpret_cast<HWND>(owner_.Handle()), format, bytes);
        const FormatData data = clipboard_->ReadFormat(format);
        EXPECT_EQ(data.kind, FormatData::Kind::Bytes);
        EXPECT_TRUE(data.bytes == bytes) << data.bytes.size() << " of " << bytes.size();
    }
    // The text format's block too, past its first zero.
    PutBlock(reinterpret_cast<HWND>(owner_.Handle()), CF_TEXT, "A\0B\0"s);
    EXPECT_TRUE(clipboard_->ReadFormat(CF_TEXT).bytes == "A\0B\0"s);
    EXPECT_EQ(clipboard_->ReadFormat(format).kind, FormatData::Kind::Absent);
    EXPECT_EQ(clipboard_->OpenCount(), 0);
}

TEST_F(Win32Clipboard, AHandleFormatSaysSoInsteadOfBytes)
{
    ASSERT_TRUE(OpenClipboard(reinterpret_cast<HWND>(owner_.Handle())));
    EmptyClipboard();
    HBITMAP bitmap = CreateBitmap(4, 4, 1, 1, nullptr);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_NE(SetClipboardData(CF_BITMAP, bitmap), nullptr);
    CloseClipboard();
    const FormatData data = clipboard_->ReadFormat(CF_BITMAP);
    EXPECT_EQ(data.kind, FormatData::Kind::Handle);
    EXPECT_EQ(data.handleOf, "a bitmap");
    EXPECT_TRUE(data.bytes.empty());
    EXPECT_EQ(clipboard_->ReadFormat(CF_PALETTE).kind, FormatData::Kind::Absent);
}

TEST_F(Win32Clipboard, TheFormatListIsTheEnumerationInItsOrder)
{
    // Registered formats of a few bytes each, put in an order of their own.
    ASSERT_TRUE(OpenClipboard(reinterpret_cast<HWND>(owner_.Handle())));
    EmptyClipboard();
    std::vector<FormatId> put;
    for (int i = 0; i < 300; ++i) {
        const std::string name = "tamsel test format " + std::to_string((i * 7) % 300);
        const UINT format = RegisterClipboardFormatA(name.c_str());
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 2);
        std::memcpy(GlobalLock(block), "x", 2);
        GlobalUnlock(block);
        ASSERT_NE(SetClipboardData(format, block), nullptr) << i;
        put.push_back(format);
    }
    CloseClipboard();
    const std::vector<FormatId> listed = clipboard_->FormatList();
    EXPECT_EQ(listed, Formats());
    EXPECT_EQ(listed.size(), put.size());
    EXPECT_TRUE(std::is_permutation(listed.begin(), listed.end(), put.begin(), put.end()));
    EXPECT_EQ(clipboard_->OpenCount(), 0);
    clipboard_->SetAsText("Hi");
    EXPECT_EQ(clipboard_->FormatList(), Formats());
}

TEST_F(Win32Clipboard, EmptyClipboardHasNoTextAndNoFormats)
{
    ASSERT_TRUE(OpenClipboard(reinterpret_cast<HWND>(owner_.Handle())));
    EmptyClipboard();
    CloseClipboard();
    EXPECT_EQ(clipboard_->GetAsText(), "");
    EXPECT_EQ(clipboard_->FormatCount(), 0);
    EXPECT_EQ(clipboard_->Formats(0), 0u);
    EXPECT_TRUE(clipboard_->FormatList().empty());
}

TEST_F(Win32Clipboard, AnotherProgramHoldingItOpenFailsAtOnceAndChangesNothing)
{
    clipboard_->SetAsText("kept");
    Holder holder;
    ASSERT_TRUE(holder.Held());

    const DWORD start = GetTickCount();
    for (auto operation : {+[](TClipboard& c) { c.SetAsText("lost"); },
                           +[](TClipboard& c) { (void)c.GetAsText(); },
                           +[](TClipboard& c) { (void)c.Formats(0); },
                           +[](TClipboard& c) { (void)c.FormatList(); }}) {
        try {
            operation(*clipboard_);
            ADD_FAILURE() << "no failure while another program holds the clipboard";
        } catch (const ClipboardError& e) {
            EXPECT_STREQ(e.what(), "Cannot open clipboard");
        }
        EXPECT_EQ(clipboard_->OpenCount(), 0);
    }
    EXPECT_LT(GetTickCount() - start, 1000u) << "the failures were not at once";

    holder.Release();
    EXPECT_EQ(clipboard_->GetAsText(), "kept");
}

TEST_F(Win32Clipboard, OpensNestAndOnlyTheOutermostReachesTheSystem)
{
    ClipboardOpen outer(*clipboard_);
    EXPECT_EQ(GetOpenClipboardWindow(), reinterpret_cast<HWND>(owner_.Handle()));
    clipboard_->SetAsText("A");
    clipboard_->SetAsText("B"); // emptied once per open: both stores land on one clipboard
    EXPECT_EQ(clipboard_->GetAsText(), "B");
    EXPECT_EQ(clipboard_->OpenCount(), 1);
}

// What a call that fails for an owner that does not answer says.
std::string Failure(const std::function<void()>& call)
{
    try {
        call();
    } catch (const ClipboardError& e) {
        return e.what();
    }
    return "no failure";
}

// Waits until no given-up thread of the clipboard is left, at most 5 s.
void WaitForStrandedThreads()
{
    for (int i = 0; i < 50 && ClipboardThread::Stranded() > 0; ++i)
        Sleep(100);
}

TEST_F(Win32Clipboard, AnOwnerThatNeverRendersCostsAtMostTheLimitAndLeavesNothingBehind)
{
    const int threads = ThreadCount();
    {
        DelayedOwner owner({"hang"});
        ASSERT_TRUE(owner.Ready());
        const ULONGLONG offered = GetTickCount64();
        // Until the system takes the owner for hung (Wine: after 5 s), it
        // asks the owner on opening and counting as well: bounded all the same.
        std::string failure;
        DWORD took = Took([&] { failure = Failure([&] { (void)clipboard_->FormatCount(); }); });
        EXPECT_LT(took, 3000u);
        EXPECT_TRUE(failure == "no failure" || failure == "Cannot open clipboard") << failure;

        for (int i = 0; i < 2; ++i) {
            took = Took([&] { failure = Failure([&] { (void)clipboard_->GetAsText(); }); });
            EXPECT_EQ(failure, "Cannot open clipboard");
            EXPECT_LT(took, 3000u);
            EXPECT_EQ(clipboard_->OpenCount(), 0);
            // Nobody holds it open: another program can have it.
            EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
        }

        const ULONGLONG hung = offered + 5500;
        if (GetTickCount64() < hung)
            Sleep(static_cast<DWORD>(hung - GetTickCount64()));
        // The format list does not render: at once, and the offered text is in it.
        std::vector<FormatId> formats;
        took = Took([&] { formats = Formats(); });
        EXPECT_LT(took, 500u);
        ASSERT_FALSE(formats.empty());
        EXPECT_EQ(formats.front(), 1u);
        took = Took([&] { failure = Failure([&] { (void)clipboard_->GetAsText(); }); });
        EXPECT_EQ(failure, "Cannot open clipboard");
        EXPECT_LT(took, 500u) << "an owner the system takes for hung is not waited for";

        // Writing does not wait on the owner it replaces, and what was
        // written is read back.
        took = Took([&] { clipboard_->SetAsText("mine"); });
        EXPECT_LT(took, 500u);
        EXPECT_EQ(clipboard_->GetAsText(), "mine");
    }
    WaitForStrandedThreads();
    EXPECT_EQ(ClipboardThread::Stranded(), 0);
    for (int i = 0; i < 20 && ThreadCount() > threads + 1; ++i)
        Sleep(100); // the last of them returning
    EXPECT_LE(ThreadCount(), threads + 1) << "the clipboard's own thread at most";
    EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
}

TEST_F(Win32Clipboard, AnOwnerThatRendersPastTheLimitIsGivenUpOnWithoutHoldingTheClipboard)
{
    DelayedOwner owner({"3000", "Slow"});
    ASSERT_TRUE(owner.Ready());
    std::string failure;
    DWORD took = Took([&] { failure = Failure([&] { (void)clipboard_->GetAsText(); }); });
    EXPECT_EQ(failure, "Cannot open clipboard");
    EXPECT_GE(took, 1900u);
    EXPECT_LT(took, 2500u);
    EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
    EXPECT_EQ(ClipboardThread::Stranded(), 1);
    // Another read while that one still waits: bounded too, and no deadlock.
    took = Took([&] { failure = Failure([&] { (void)clipboard_->GetAsText(); }); });
    EXPECT_EQ(failure, "Cannot open clipboard");
    EXPECT_LT(took, 2500u);
    EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
    // Once the owner has answered (here: gone), the waiting reads end, and
    // the clipboard is the program's to write and read again.
    owner.Release();
    WaitForStrandedThreads();
    EXPECT_EQ(ClipboardThread::Stranded(), 0);
    clipboard_->SetAsText("mine");
    EXPECT_EQ(clipboard_->GetAsText(), "mine");
}

TEST_F(Win32Clipboard, AnOwnerThatRendersWithinTheLimitIsWaitedFor)
{
    DelayedOwner owner({"1000", "Late"});
    ASSERT_TRUE(owner.Ready());
    std::string text;
    const DWORD took = Took([&] { text = clipboard_->GetAsText(); });
    EXPECT_EQ(text, "Late");
    EXPECT_GE(took, 900u);
    EXPECT_LT(took, 2000u);
    EXPECT_EQ(clipboard_->GetAsText(), "Late") << "rendered once, kept";
    EXPECT_EQ(ClipboardThread::Stranded(), 0);
}

// The most memory the process has held so far, and what it holds now.
std::size_t PeakMemory()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.PeakWorkingSetSize;
}
std::size_t MemoryNow()
{
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
    return counters.WorkingSetSize;
}

constexpr std::size_t kMiB = std::size_t{1} << 20;

// A big text block put by another program, its zero early: the read waits
// for the system's copy however long it takes (the limit is for silence,
// and here is far below the copy's time), takes in only the text, and
// holds no second copy of the block. The same with the owner gone.
TEST_F(Win32Clipboard, ABigBlockIsReadUpToItsZeroHoweverLongTheCopyTakes)
{
    for (const bool ownerStays : {true, false}) {
        SCOPED_TRACE(ownerStays ? "owner still there" : "owner gone");
        DelayedOwner owner({"block", std::to_string(128 * kMiB), "2"});
        ASSERT_TRUE(owner.Ready());
        if (!ownerStays)
            owner.Release();
        TClipboard clipboard(std::make_unique<Win32ClipboardSystem>(200), owner_.Handle());
        const std::size_t before = MemoryNow();
        std::string text;
        std::string failure;
        const DWORD took = Took([&] { failure = Failure([&] { text = clipboard.GetAsText(); }); });
        EXPECT_EQ(failure, "no failure");
        EXPECT_EQ(text, "Hi");
        EXPECT_LT(took, 15000u);
        // The system's own copy of the block is in the process; no other.
        EXPECT_LT(PeakMemory() - before, 200 * kMiB);
        EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
        clipboard_->SetAsText("small"); // lets go of the system's copy
    }
}

// The most a read takes in counts what is used: the text up to its zero.
TEST_F(Win32Clipboard, ATextOverTheLimitIsTooLargeAndABigBlockWithAShortTextIsNot)
{
    struct Case {
        std::size_t size;
        std::size_t zero;
        const char* failure;
    };
    for (const Case& c : {Case{4 * kMiB, 4 * kMiB - 1, "Clipboard text too large"},
                          Case{4 * kMiB, 2, "no failure"}, Case{kMiB, kMiB - 1, "no failure"}}) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes, zero at " + std::to_string(c.zero));
        DelayedOwner owner({"block", std::to_string(c.size), std::to_string(c.zero)});
        ASSERT_TRUE(owner.Ready());
        TClipboard clipboard(std::make_unique<Win32ClipboardSystem>(Win32ClipboardSystem::kDefaultLimitMs, kMiB),
                             owner_.Handle());
        std::string text;
        EXPECT_EQ(Failure([&] { text = clipboard.GetAsText(); }), c.failure);
        if (std::string(c.failure) == "no failure")
            EXPECT_EQ(text.size(), std::min(c.zero, c.size - 1));
        EXPECT_EQ(clipboard.OpenCount(), 0);
        EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
    }
}

// An owner that takes long to render but answers meanwhile is not silent:
// it is waited for past the limit.
TEST_F(Win32Clipboard, AnOwnerThatRendersSlowlyAndAnswersIsWaitedForPastTheLimit)
{
    DelayedOwner owner({"answering", "3000", "Slow"});
    ASSERT_TRUE(owner.Ready());
    std::string text;
    std::string failure;
    const DWORD took = Took([&] { failure = Failure([&] { text = clipboard_->GetAsText(); }); });
    EXPECT_EQ(failure, "no failure");
    EXPECT_EQ(text, "Slow");
    EXPECT_GE(took, 2900u);
    EXPECT_EQ(ClipboardThread::Stranded(), 0);
}

// Esc ends a long wait at once, as a failed read; what else was queued for
// the program stays queued.
TEST_F(Win32Clipboard, EscCancelsALongReadAndLeavesOtherMessagesQueued)
{
    DelayedOwner owner({"answering", "20000", "Slow"});
    ASSERT_TRUE(owner.Ready());
    constexpr UINT kOther = WM_APP + 7;
    PostMessageW(owner_.Window(), kOther, 0, 0);
    std::thread user([window = owner_.Window()] {
        Sleep(500);
        PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
    });
    std::string failure;
    const DWORD took = Took([&] { failure = Failure([&] { (void)clipboard_->GetAsText(); }); });
    user.join();
    EXPECT_EQ(failure, "Cannot open clipboard");
    EXPECT_GE(took, 400u);
    EXPECT_LT(took, 1500u);
    EXPECT_EQ(GetOpenClipboardWindow(), nullptr);
    MSG message;
    EXPECT_FALSE(PeekMessageW(&message, owner_.Window(), WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE)) << "Esc is taken";
    EXPECT_TRUE(PeekMessageW(&message, owner_.Window(), kOther, kOther, PM_REMOVE)) << "the rest stays";
    owner.Release();
    WaitForStrandedThreads();
    EXPECT_EQ(ClipboardThread::Stranded(), 0);
}

} // namespace
} // namespace tamsel::win32
