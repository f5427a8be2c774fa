// msaa_client.exe TITLE: what a screen reader finds in the window titled
// TITLE, through MSAA from another process: for every visible child window,
// one line "role<TAB>name<TAB>value<TAB>state" (the value's first 80
// characters, the text as UTF-8 with CR and LF shown as \r and \n, the state
// in hexadecimal); then "caret<TAB>CLASS" for the window with the system
// caret, as screen readers and magnifiers find it.

#include <windows.h>

#include <oleacc.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Spelled out: an import library of MinGW-w64 defines it wrongly.
constexpr GUID kIidAccessible = {0x618736e0, 0x3c3d, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

std::string Utf8(const wchar_t* text, std::size_t length)
{
    std::string out;
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] == L'\r') {
            out += "\\r";
        } else if (text[i] == L'\n') {
            out += "\\n";
        } else {
            char bytes[8];
            const int n = WideCharToMultiByte(CP_UTF8, 0, &text[i], 1, bytes, sizeof bytes, nullptr, nullptr);
            out.append(bytes, static_cast<std::size_t>(n > 0 ? n : 0));
        }
    }
    return out;
}

std::string Take(BSTR text, std::size_t most = 1 << 20)
{
    if (text == nullptr)
        return {};
    const std::size_t length = SysStringLen(text);
    std::string out = Utf8(text, length < most ? length : most);
    SysFreeString(text);
    return out;
}

BOOL CALLBACK Collect(HWND child, LPARAM list)
{
    if (IsWindowVisible(child))
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(child);
    return TRUE;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: msaa_client TITLE\n");
        return 2;
    }
    CoInitialize(nullptr);
    HWND window = FindWindowA(nullptr, argv[1]);
    if (window == nullptr) {
        std::printf("no window\n");
        return 1;
    }
    std::vector<HWND> children;
    EnumChildWindows(window, Collect, reinterpret_cast<LPARAM>(&children));
    VARIANT self{};
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    for (HWND child : children) {
        IAccessible* object = nullptr;
        if (FAILED(AccessibleObjectFromWindow(child, static_cast<DWORD>(OBJID_CLIENT), kIidAccessible,
                                              reinterpret_cast<void**>(&object))) ||
            object == nullptr) {
            std::printf("none\n");
            continue;
        }
        VARIANT role{};
        VARIANT state{};
        BSTR name = nullptr;
        BSTR value = nullptr;
        object->get_accRole(self, &role);
        object->get_accName(self, &name);
        object->get_accValue(self, &value);
        object->get_accState(self, &state);
        std::printf("%ld\t%s\t%s\t%lx\n", role.vt == VT_I4 ? role.lVal : -1L, Take(name).c_str(),
                    Take(value, 80).c_str(), state.vt == VT_I4 ? static_cast<unsigned long>(state.lVal) : 0UL);
        object->Release();
    }
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    char caret[64] = "none";
    if (GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info) && info.hwndCaret != nullptr)
        GetClassNameA(info.hwndCaret, caret, sizeof caret);
    std::printf("caret\t%s\n", caret);
    CoUninitialize();
    return 0;
}
