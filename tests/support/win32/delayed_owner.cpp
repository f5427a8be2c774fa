// Another program that offers the Windows clipboard's text by delayed
// rendering (SetClipboardData(CF_TEXT, NULL)), as many programs do: it
// empties the clipboard with a window of its own, offers the text, writes
// "offered" and a line break to its standard output, and then
//   delayed_owner MS TEXT [RTF]
//                           renders TEXT, MS milliseconds after it is asked
//                           (and offers RTF as rich text, at once);
//   delayed_owner hang      never answers: the window's thread stops for good,
//                           as a program that froze after a copy does.
// It ends when its standard input ends, or after 60 s.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int delayMs = 0;
std::string text;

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

DWORD WINAPI EndWithInput(void*)
{
    char buffer[64];
    DWORD read = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &read, nullptr) && read > 0) {
    }
    ExitProcess(0);
}

void Render()
{
    Sleep(static_cast<DWORD>(delayMs));
    HGLOBAL block = BlockOf(text);
    if (block != nullptr && SetClipboardData(CF_TEXT, block) == nullptr)
        GlobalFree(block);
}

LRESULT CALLBACK OwnerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_RENDERFORMAT:
        if (wParam == CF_TEXT)
            Render();
        return 0;
    case WM_RENDERALLFORMATS:
        if (OpenClipboard(window)) {
            if (GetClipboardOwner() == window)
                Render();
            CloseClipboard();
        }
        return 0;
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const bool hang = argc > 1 && std::strcmp(argv[1], "hang") == 0;
    if (!hang) {
        if (argc < 3) {
            std::fputs("usage: delayed_owner MS TEXT | delayed_owner hang\n", stderr);
            return 2;
        }
        delayMs = std::atoi(argv[1]);
        text = argv[2];
    }
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = OwnerProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "TamselDelayedOwner";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, windowClass.lpszClassName, "delayed owner", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, windowClass.hInstance, nullptr);
    if (window == nullptr || !OpenClipboard(window)) {
        std::fputs("cannot open\n", stdout);
        return 1;
    }
    EmptyClipboard();
    SetClipboardData(CF_TEXT, nullptr);
    if (!hang && argc > 3)
        SetClipboardData(RegisterClipboardFormatA("Rich Text Format"), BlockOf(argv[3]));
    CloseClipboard();
    CreateThread(nullptr, 0, EndWithInput, nullptr, 0, nullptr);
    std::fputs("offered\n", stdout);
    std::fflush(stdout);
    if (hang) {
        Sleep(60000);
        return 0;
    }
    const ULONGLONG end = GetTickCount64() + 60000;
    MSG message;
    while (GetTickCount64() < end) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1000, QS_ALLINPUT);
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageA(&message);
    }
    return 0;
}
