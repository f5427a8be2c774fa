// inspected_owner MODE...
// A Windows program of our own that holds the clipboard with a window of
// its own (class "TamselInspectedOwner", title "Inspected owner"):
//
//   serve FILE      offers CF_TEXT "owned text" at once and "HTML Format" by
//                   delayed rendering, writing "rendered" to FILE when it is
//                   asked to render it; prints "ready"; ends when its
//                   standard input ends
//   changes N MS    puts CF_TEXT N times, MS milliseconds apart, the i-th
//                   time a text of i letters; prints "done"
//   burst N         puts CF_TEXT N times within about a second, as evenly
//                   as it can; prints "done"

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

const char kHtml[] = "<b>owned</b>";
const char* renderedFile = nullptr;
UINT htmlFormat = 0;

HGLOBAL BlockOf(const std::string& bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size() + 1);
    if (block == nullptr)
        return nullptr;
    if (char* data = static_cast<char*>(GlobalLock(block))) {
        std::memcpy(data, bytes.c_str(), bytes.size() + 1);
        GlobalUnlock(block);
    }
    return block;
}

LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_RENDERFORMAT && wParam == htmlFormat) {
        if (FILE* file = std::fopen(renderedFile, "ab")) {
            std::fputs("rendered\n", file);
            std::fclose(file);
        }
        SetClipboardData(htmlFormat, BlockOf(kHtml));
        return 0;
    }
    if (message == WM_RENDERALLFORMATS)
        return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

DWORD WINAPI EndWithInput(void*)
{
    char buffer[64];
    DWORD read = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &read, nullptr) && read > 0) {
    }
    ExitProcess(0);
}

// What a program's loop does: the messages sent to its window are answered.
void AnswerMessages()
{
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&message);
}

// Waits `ms` milliseconds answering messages, as a program's loop does.
void WaitAnswering(DWORD ms)
{
    const ULONGLONG until = GetTickCount64() + ms;
    for (ULONGLONG now = GetTickCount64(); now < until; now = GetTickCount64()) {
        AnswerMessages();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(until - now), QS_ALLINPUT);
    }
    AnswerMessages();
}

bool Put(HWND window, const std::string& text)
{
    // A reader may hold it open a while: as long as ten seconds are waited for.
    const ULONGLONG until = GetTickCount64() + 10000;
    do {
        if (OpenClipboard(window)) {
            EmptyClipboard();
            SetClipboardData(CF_TEXT, BlockOf(text));
            CloseClipboard();
            return true;
        }
        AnswerMessages();
        Sleep(0);
    } while (GetTickCount64() < until);
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: inspected_owner serve FILE | changes N MS | burst N\n", stderr);
        return 2;
    }
    const std::string mode = argv[1];
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = OwnerProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "TamselInspectedOwner";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, windowClass.lpszClassName, "Inspected owner", WS_POPUP, 0, 0, 0, 0, nullptr,
                                  nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr)
        return 1;
    if (mode == "serve") {
        renderedFile = argv[2];
        htmlFormat = RegisterClipboardFormatA("HTML Format");
        if (!OpenClipboard(window))
            return 1;
        EmptyClipboard();
        SetClipboardData(CF_TEXT, BlockOf("owned text"));
        SetClipboardData(htmlFormat, nullptr);
        CloseClipboard();
        std::puts("ready");
        std::fflush(stdout);
        CreateThread(nullptr, 0, EndWithInput, nullptr, 0, nullptr);
        MSG message;
        while (GetMessageA(&message, nullptr, 0, 0) > 0)
            DispatchMessageA(&message);
        return 0;
    }
    const int n = std::atoi(argv[2]);
    const int ms = argc > 3 ? std::atoi(argv[3]) : 0;
    LARGE_INTEGER frequency;
    LARGE_INTEGER start;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    for (int k = 1; k <= n; ++k) {
        if (!Put(window, mode == "changes" ? std::string(static_cast<std::size_t>(k), 'x') : std::string("b")))
            return 1;
        if (mode == "changes") {
            WaitAnswering(static_cast<DWORD>(ms));
            continue;
        }
        // The k-th change at k/n of the second.
        for (LARGE_INTEGER now;;) {
            QueryPerformanceCounter(&now);
            if ((now.QuadPart - start.QuadPart) * n >= frequency.QuadPart * k)
                break;
            AnswerMessages();
            Sleep(0);
        }
    }
    std::puts("done");
    std::fflush(stdout);
    return 0;
}
