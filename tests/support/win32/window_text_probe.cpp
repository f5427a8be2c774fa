// window_text_probe.exe TITLE CLASS: the text of the first child of class
// CLASS in the window titled TITLE, asked with WM_GETTEXT through the W
// functions (as a screen reader reads it) and written to stdout as UTF-8, byte
// for byte; with CLASS "-", the window's own title.

#include <windows.h>

#include <cstdio>
#include <fcntl.h>
#include <io.h>
#include <string>

namespace {

std::wstring Wide(const char* text)
{
    const int length = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length > 0 ? length : 1), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), length);
    wide.resize(wide.size() - 1);
    return wide;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: window_text_probe TITLE CLASS\n");
        return 2;
    }
    HWND window = FindWindowW(nullptr, Wide(argv[1]).c_str());
    if (window != nullptr && std::string(argv[2]) != "-")
        window = FindWindowExW(window, nullptr, Wide(argv[2]).c_str(), nullptr);
    if (window == nullptr) {
        std::fprintf(stderr, "no window\n");
        return 1;
    }
    const auto length = static_cast<int>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0));
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const auto got = static_cast<int>(SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
    std::string utf8(static_cast<std::size_t>(got) * 4, '\0');
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), got, utf8.data(), static_cast<int>(utf8.size()),
                                          nullptr, nullptr);
    _setmode(_fileno(stdout), _O_BINARY);
    std::fwrite(utf8.data(), 1, static_cast<std::size_t>(bytes > 0 ? bytes : 0), stdout);
    return 0;
}
