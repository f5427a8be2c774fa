// The program's clipboard layer from the command line, for checks from the
// X side: `set HEX` puts the bytes given in hexadecimal as the text, `get`
// writes the text as hexadecimal, `acp` the ANSI code page. `codes N` puts
// byte-code text of N codes, 1*2*...*255*1*..., too big for a command line.
// `put NAME HEX` registers the format NAME and puts the bytes as its only
// content, then writes its identifier and its place in the enumeration.
// `random N SEED` puts N random bytes 1..255 as the text. `early N` puts a
// block of N bytes, 72 105 0 and then 66s, with the system's calls alone.

#include "clipboard/Exception.h"
#include "clipboard/TClipboard.h"
#include "clipboard/win32/Win32ClipboardSystem.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>

int main(int argc, char** argv)
{
    using namespace tamsel;
    if (argc < 2)
        return 2;
    HWND window = CreateWindowExA(0, "STATIC", "clipboard tool", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    TClipboard clipboard(std::make_unique<win32::Win32ClipboardSystem>(), reinterpret_cast<WindowHandle>(window));
    try {
        if (std::strcmp(argv[1], "set") == 0 && argc == 3) {
            std::string bytes;
            for (const char* p = argv[2]; p[0] != '\0' && p[1] != '\0'; p += 2) {
                const char digits[3] = {p[0], p[1], '\0'};
                bytes += static_cast<char>(std::strtoul(digits, nullptr, 16));
            }
            clipboard.SetAsText(bytes);
        } else if (std::strcmp(argv[1], "codes") == 0 && argc == 3) {
            const unsigned long count = std::strtoul(argv[2], nullptr, 10);
            std::string text;
            for (unsigned long i = 0; i < count; ++i) {
                text += std::to_string(i % 255 + 1);
                text += '*';
            }
            clipboard.SetAsText(text);
        } else if (std::strcmp(argv[1], "random") == 0 && argc == 4) {
            std::string bytes(std::strtoul(argv[2], nullptr, 10), '\0');
            std::mt19937 rng(static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)));
            std::uniform_int_distribution<int> value(1, 255);
            for (char& c : bytes)
                c = static_cast<char>(value(rng));
            clipboard.SetAsText(bytes);
        } else if (std::strcmp(argv[1], "early") == 0 && argc == 3) {
            const std::size_t size = std::strtoull(argv[2], nullptr, 10);
            HGLOBAL block = size >= 3 ? GlobalAlloc(GMEM_MOVEABLE, size) : nullptr;
            if (block == nullptr || !OpenClipboard(window))
                return 1;
            auto* data = static_cast<char*>(GlobalLock(block));
            std::memset(data, 66, size);
            std::memcpy(data, "Hi", 3);
            GlobalUnlock(block);
            EmptyClipboard();
            if (SetClipboardData(CF_TEXT, block) == nullptr)
                GlobalFree(block);
            CloseClipboard();
        } else if (std::strcmp(argv[1], "get") == 0) {
            for (char c : clipboard.GetAsText())
                std::printf("%02x", static_cast<unsigned char>(c));
            std::printf("\n");
        } else if (std::strcmp(argv[1], "put") == 0 && argc == 4) {
            std::string bytes;
            for (const char* p = argv[3]; p[0] != '\0' && p[1] != '\0'; p += 2) {
                const char digits[3] = {p[0], p[1], '\0'};
                bytes += static_cast<char>(std::strtoul(digits, nullptr, 16));
            }
            const UINT format = RegisterClipboardFormatA(argv[2]);
            if (format == 0 || !OpenClipboard(window))
                return 1;
            EmptyClipboard();
            HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
            if (block != nullptr) {
                std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
                GlobalUnlock(block);
                if (SetClipboardData(format, block) == nullptr)
                    GlobalFree(block);
            }
            int index = 0;
            for (UINT f = EnumClipboardFormats(0); f != 0 && f != format; f = EnumClipboardFormats(f))
                ++index;
            CloseClipboard();
            std::printf("%u %d\n", format, index);
        } else if (std::strcmp(argv[1], "acp") == 0) {
            std::printf("%u\n", GetACP());
        } else {
            return 2;
        }
    } catch (const ClipboardError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    DestroyWindow(window);
    return 0;
}
