// The save dialog on Win32: the system's GetSaveFileNameW, with the path in
// UTF-16 so that any name can be chosen.

#include "toolkits/win32/Win32Peers.h"

#include <commdlg.h>

#include <algorithm>

namespace tamsel::win32 {

// Shows the system's save dialog over the owner form and returns the chosen path in UTF-8, or
// nullopt when GetSaveFileNameW returns zero, as it does on Cancel. One buffer carries the
// suggested name in and the chosen path out.
std::optional<std::string> Win32PeerMaker::AskSaveFileName(FormPeer& ownerPeer, std::string_view title,
                                                           std::string_view suggestedName)
{
    const HWND owner = static_cast<Win32FormPeer&>(ownerPeer).Window();
    std::wstring path(32768, L'\0');
    const std::wstring suggested = WideFromUtf8(suggestedName);
    // At most 32767 characters are copied, so a closing zero is left for the dialog to stop at.
    std::copy_n(suggested.begin(), std::min(suggested.size(), path.size() - 1), path.begin());
    const std::wstring caption = WideFromUtf8(title);
    OPENFILENAMEW dialog{};
    dialog.lStructSize = sizeof dialog;
    dialog.hwndOwner = owner;
    dialog.lpstrFilter = L"All files\0*.*\0";
    dialog.lpstrFile = path.data();
    dialog.nMaxFile = static_cast<DWORD>(path.size());
    dialog.lpstrTitle = caption.c_str();
    dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_EXPLORER;
    if (!GetSaveFileNameW(&dialog))
        return std::nullopt;
    path.resize(path.find(L'\0'));
    return Utf8FromWide(path);
}

} // namespace tamsel::win32
