// Another program that offers the Windows clipboard's text by delayed
// rendering (SetClipboardData(CF_TEXT, NULL)), as many programs do: it
// empties the clipboard with a window of its own, offers the text, writes
// "offered" and a line break to its standard output, and then
//   delayed_owner MS TEXT [RTF]
//                           renders TEXT, MS milliseconds after it is asked
//                           (and offers RTF as rich text, at once);
//   delayed_owner hang      never answers: the window's thread stops for good,
//                           as a program that froze after a copy does;
//   delayed_owner answering MS TEXT
//                           renders TEXT MS milliseconds after it is asked,
//                           answering the messages sent to it meanwhile, as a
//                           program that is slow and not stuck does;
//   delayed_owner block SIZE ZERO
//                           offers at once a text block of SIZE bytes, "Hi"
//                           and then 66s, with a zero at byte ZERO (and the
//                           last), and answers.
// It ends when its standard input ends, or after 60 s.

#include <windows.h>

#include <algorithm>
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

bool answering = false;

// Waits `ms`, answering what is sent meanwhile (nothing posted is taken).
void WaitAnswering(DWORD ms)
{
    const ULONGLONG end = GetTickCount64() + ms;
    MSG message;
    for (ULONGLONG now = GetTickCount64(); now < end; now = GetTickCount64()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(end - now), QS_SENDMESSAGE);
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

void Render()
{
    if (answering)
        WaitAnswering(static_cast<DWORD>(delayMs));
    else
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
    const bool block = argc > 3 && std::strcmp(argv[1], "block") == 0;
    answering = argc > 3 && std::strcmp(argv[1], "answering") == 0;
    if (answering) {
        ++argv;
        --argc;
    }
    if (block) {
        const std::size_t size = std::strtoull(argv[2], nullptr, 10);
        const std::size_t zero = std::strtoull(argv[3], nullptr, 10);
        text.assign(size > 0 ? size - 1 : 0, 'B');
        text.replace(0, std::min<std::size_t>(2, text.size()), "Hi", std::min<std::size_t>(2, text.size()));
        if (zero < text.size())
            text[zero] = '\0';
    } else if (!hang) {
        if (argc < 3) {
            std::fputs("usage: delayed_owner [answering] MS TEXT [RTF] | hang | block SIZE ZERO\n", stderr);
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
    if (block) {
        HGLOBAL data = BlockOf(text);
        if (data == nullptr || SetClipboardData(CF_TEXT, data) == nullptr) {
            std::fputs("cannot offer\n", stdout);
            return 1;
        }
        text.clear();
        text.shrink_to_fit();
    } else {
        SetClipboardData(CF_TEXT, nullptr);
    }
    if (!hang && !block && argc > 3)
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
