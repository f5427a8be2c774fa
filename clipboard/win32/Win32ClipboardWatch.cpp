// Who owns the Windows clipboard, when it changes, and formats by name.

#include "clipboard/win32/Win32ClipboardSystem.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace tamsel::win32 {

namespace {

// Maps predefined format names to their ids, describes the program that owns the clipboard, and
// counts clipboard changes. WatchChanges makes a message-only window whose procedure raises a
// count kept in the Listener; WaitForChange pumps the calling thread's messages until that count
// passes the one the caller has seen. Windows queues messages to the thread that created the
// window, so watching and waiting have to happen on the same thread. ServeUntilTaken builds on
// both, checking the owner again after each change.
struct Standard {
    UINT id;
    const char* name;
};

// The names FormatName gives the predefined formats that hold memory or
// handles, for the way back.
constexpr Standard kStandard[] = {
    {CF_TEXT, "CF_TEXT"},
    {CF_BITMAP, "CF_BITMAP"},
    {CF_METAFILEPICT, "CF_METAFILEPICT"},
    {CF_SYLK, "CF_SYLK"},
    {CF_DIF, "CF_DIF"},
    {CF_TIFF, "CF_TIFF"},
    {CF_OEMTEXT, "CF_OEMTEXT"},
    {CF_DIB, "CF_DIB"},
    {CF_PALETTE, "CF_PALETTE"},
    {CF_PENDATA, "CF_PENDATA"},
    {CF_RIFF, "CF_RIFF"},
    {CF_WAVE, "CF_WAVE"},
    {CF_UNICODETEXT, "CF_UNICODETEXT"},
    {CF_ENHMETAFILE, "CF_ENHMETAFILE"},
    {CF_HDROP, "CF_HDROP"},
    {CF_LOCALE, "CF_LOCALE"},
    {CF_DIBV5, "CF_DIBV5"},
    {CF_OWNERDISPLAY, "CF_OWNERDISPLAY"},
    {CF_DSPTEXT, "CF_DSPTEXT"},
    {CF_DSPBITMAP, "CF_DSPBITMAP"},
    {CF_DSPMETAFILEPICT, "CF_DSPMETAFILEPICT"},
    {CF_DSPENHMETAFILE, "CF_DSPENHMETAFILE"},
};

LRESULT CALLBACK ListenerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLIPBOARDUPDATE) {
        auto* count = reinterpret_cast<std::uint64_t*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        // Null until WatchChanges has stored the pointer.
        if (count != nullptr)
            ++*count;
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

// The window holds the address of `changes`, so a Listener must stay where it was allocated for as
// long as its window lives.
struct Win32ClipboardSystem::Listener {
    HWND window = nullptr;
    std::uint64_t changes = 0;
    ~Listener()
    {
        if (window != nullptr) {
            RemoveClipboardFormatListener(window);
            DestroyWindow(window);
        }
    }
};

// The table goes first because registering "CF_TEXT" would give a new id, unrelated to the
// predefined CF_TEXT. A name with a zero byte inside gets 0: c_str() would end at that byte and
// register a shorter name.
FormatId Win32ClipboardSystem::FormatByName(std::string_view name, bool make)
{
    for (const Standard& s : kStandard)
        if (name == s.name)
            return s.id;
    const std::string text(name);
    if (text.empty() || text.find('\0') != std::string::npos)
        return 0;
    // Registering a name that is registered already changes nothing, and
    // one that is not names no format the clipboard can hold: either way
    // the answer is right for a reader too.
    (void)make;
    return RegisterClipboardFormatA(text.c_str());
}

TextRule Win32ClipboardSystem::TextFormatRule(FormatId format)
{
    switch (format) {
    case CF_TEXT:
    case CF_OEMTEXT:
    case CF_DSPTEXT:
        return {1, true};
    case CF_UNICODETEXT:
        return {2, true};
    default:
        return {};
    }
}

// Nothing here fails as a whole: with no owner window the description comes back with its
// defaults, and a detail that can't be read is left unset.
std::optional<OwnerDescription> Win32ClipboardSystem::DescribeOwner()
{
    OwnerDescription owner;
    HWND window = GetClipboardOwner();
    if (window == nullptr)
        return owner;
    owner.owned = true;
    owner.window = reinterpret_cast<std::uintptr_t>(window);
    char text[512];
    if (const int n = GetClassNameA(window, text, sizeof text); n > 0)
        owner.windowClass.assign(text, static_cast<std::size_t>(n));
    // Another program's caption is read from the system, not asked of it: a
    // hung owner cannot hold this up.
    if (const int n = GetWindowTextA(window, text, sizeof text); n > 0)
        owner.title.assign(text, static_cast<std::size_t>(n));
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    if (pid != 0) {
        owner.pid = pid;
        // This limited right is enough to ask for the image path. If opening is refused, the pid
        // is still reported, without a process name.
        if (HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid)) {
            char path[MAX_PATH * 2];
            DWORD size = sizeof path;
            if (QueryFullProcessImageNameA(process, 0, path, &size)) {
                std::string full(path, size);
                const std::size_t slash = full.find_last_of("\\/");
                // "C:\Tools\notes.exe" gives "notes.exe".
                owner.process = slash == std::string::npos ? full : full.substr(slash + 1);
            }
            CloseHandle(process);
        }
    }
    return owner;
}

bool Win32ClipboardSystem::WatchChanges()
{
    if (listener_)
        return true;
    // Registered once per process, on the first call.
    static const wchar_t* className = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = ListenerProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"TamselClipboardListener";
        RegisterClassW(&windowClass);
        return windowClass.lpszClassName;
    }();
    auto listener = std::make_shared<Listener>();
    listener->window = CreateWindowExW(0, className, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                       GetModuleHandleW(nullptr), nullptr);
    if (listener->window == nullptr)
        return false;
    // Set before listening starts, so that the first update is already counted. Moving the
    // shared_ptr into `listener_` later leaves the Listener, and so this address, in place.
    SetWindowLongPtrW(listener->window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&listener->changes));
    if (!AddClipboardFormatListener(listener->window))
        return false;
    listener_ = std::move(listener);
    return true;
}

// A negative timeout waits without end; zero handles what is queued and returns the count at once.
// Without a watch, `seen` comes back unchanged.
std::uint64_t Win32ClipboardSystem::WaitForChange(std::uint64_t seen, std::chrono::milliseconds timeout)
{
    if (!listener_)
        return seen;
    const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(std::max<long long>(timeout.count(), 0));
    for (;;) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (listener_->changes > seen)
            return listener_->changes;
        DWORD wait = INFINITE;
        if (timeout.count() >= 0) {
            const ULONGLONG now = GetTickCount64();
            if (now >= deadline)
                return listener_->changes;
            // Capped below INFINITE, so that a very long timeout isn't taken for an endless one;
            // the loop then waits for the rest.
            wait = static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, INFINITE - 1));
        }
        MsgWaitForMultipleObjectsEx(0, nullptr, wait, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    }
}

bool Win32ClipboardSystem::ServeUntilTaken()
{
    if (owner_ == 0 || !WatchChanges())
        return false;
    std::uint64_t seen = 0;
    // Ownership is first checked after watching has begun, so a takeover in between isn't missed.
    // The waits have no timeout: each change wakes the loop to look again.
    while (GetClipboardOwner() == reinterpret_cast<HWND>(owner_))
        seen = WaitForChange(seen, std::chrono::milliseconds(-1));
    return true;
}

} // namespace tamsel::win32
