// The command line on Windows: the clipboard's own system, opened with a
// message-only window of the program's, which owns what it sets (a clipboard
// opened with no window gives what is set no owner, and the system may
// refuse it). The data are memory blocks the system keeps after the program
// ends.

#include "app/cli/Platform.h"

#include "clipboard/SystemClipboard.h"

#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <cstdio>

namespace tamsel::cli {

void PrepareProcess()
{
    // Bytes go out as they are: no CR before each LF.
    _setmode(_fileno(stdout), _O_BINARY);
}

std::unique_ptr<TClipboard> MakeClipboard(Selection selection)
{
    std::unique_ptr<ClipboardSystem> system = MakeSystemClipboard(selection);
    if (!system)
        return nullptr;
    static const wchar_t* className = [] {
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"TamselCommandLine";
        RegisterClassW(&windowClass);
        return windowClass.lpszClassName;
    }();
    HWND window = CreateWindowExW(0, className, L"tamsel", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr);
    return std::make_unique<TClipboard>(std::move(system),
                                        reinterpret_cast<WindowHandle>(window));
}

} // namespace tamsel::cli
