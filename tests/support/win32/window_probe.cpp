// Another program's look at a window named by its title:
//   window_probe TITLE MS      asks it a message that asks nothing (WM_NULL)
//                              again and again for MS milliseconds, as the
//                              system does to tell a hung program, and writes
//                              the longest wait for an answer: "longest N ms";
//   window_probe TITLE CLASS   writes the text of its first control of the
//                              window class given (with CLASS "-", the
//                              window's own title), as the system hands it
//                              across programs (WM_GETTEXT through the W
//                              functions), in UTF-8, byte for byte.

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <string>

namespace {

HWND child = nullptr;

BOOL CALLBACK FindChild(HWND window, LPARAM className)
{
    char name[64] = {};
    GetClassNameA(window, name, sizeof name);
    if (_stricmp(name, reinterpret_cast<const char*>(className)) != 0)
        return TRUE;
    child = window;
    return FALSE;
}

int WriteText(HWND window, const char* className)
{
    if (std::strcmp(className, "-") == 0)
        child = window;
    else
        EnumChildWindows(window, FindChild, reinterpret_cast<LPARAM>(className));
    if (child == nullptr) {
        std::puts("no such control");
        return 1;
    }
    DWORD_PTR length = 0;
    SendMessageTimeoutW(child, WM_GETTEXTLENGTH, 0, 0, SMTO_NORMAL, 5000, &length);
    std::wstring text(length + 1, L'\0');
    DWORD_PTR got = 0;
    SendMessageTimeoutW(child, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()), SMTO_NORMAL, 5000,
                        &got);
    text.resize(got);
    std::string utf8(text.size() * 3 + 1, '\0');
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(),
                                          static_cast<int>(utf8.size()), nullptr, nullptr);
    _setmode(_fileno(stdout), _O_BINARY);
    std::fwrite(utf8.data(), 1, static_cast<std::size_t>(bytes > 0 ? bytes : 0), stdout);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: window_probe TITLE MS | window_probe TITLE CLASS\n", stderr);
        return 2;
    }
    const bool probe = std::strspn(argv[2], "0123456789") == std::strlen(argv[2]);
    const ULONGLONG end = GetTickCount64() + (probe ? static_cast<ULONGLONG>(std::atoll(argv[2])) : 5000);
    HWND window = nullptr;
    while (window == nullptr && GetTickCount64() < end) {
        window = FindWindowA(nullptr, argv[1]);
        Sleep(50);
    }
    if (window == nullptr) {
        std::puts("no window");
        return 1;
    }
    if (!probe)
        return WriteText(window, argv[2]);
    ULONGLONG longest = 0;
    while (GetTickCount64() < end && IsWindow(window)) {
        const ULONGLONG start = GetTickCount64();
        DWORD_PTR answer = 0;
        SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 30000, &answer);
        const ULONGLONG took = GetTickCount64() - start;
        if (took > longest)
            longest = took;
        Sleep(50);
    }
    std::printf("longest %llu ms\n", longest);
    return 0;
}
