// caret_probe.exe TITLE: the system caret of the thread that shows the
// window titled TITLE, as screen readers and magnifiers find it: the class of
// the window that has it and its rectangle there, or "none".

#include <windows.h>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: caret_probe TITLE\n");
        return 2;
    }
    HWND window = FindWindowA(nullptr, argv[1]);
    if (window == nullptr) {
        std::printf("no window\n");
        return 1;
    }
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) || info.hwndCaret == nullptr) {
        std::printf("none\n");
        return 0;
    }
    char name[64] = {};
    GetClassNameA(info.hwndCaret, name, sizeof name);
    std::printf("%s %ld %ld %ld %ld\n", name, info.rcCaret.left, info.rcCaret.top, info.rcCaret.right,
                info.rcCaret.bottom);
    return 0;
}
