// Another program that holds the Windows clipboard open: it opens it with a
// window of its own, writes "held" and a line break to its standard output,
// and keeps it open until its standard input ends or the number of seconds
// given has passed (default 30).

#include <windows.h>

#include <cstdio>
#include <cstdlib>

namespace {

DWORD WINAPI WaitForInput(void*)
{
    char buffer[64];
    DWORD read = 0;
    while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buffer, sizeof buffer, &read, nullptr) && read > 0) {
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    HWND window = CreateWindowExA(0, "STATIC", "clipboard holder", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    if (window == nullptr || !OpenClipboard(window)) {
        std::fputs("cannot open\n", stdout);
        return 1;
    }
    std::fputs("held\n", stdout);
    std::fflush(stdout);
    HANDLE reader = CreateThread(nullptr, 0, WaitForInput, nullptr, 0, nullptr);
    WaitForSingleObject(reader, static_cast<DWORD>(seconds) * 1000);
    CloseClipboard();
    DestroyWindow(window);
    return 0;
}
