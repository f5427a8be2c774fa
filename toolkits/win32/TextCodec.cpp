// Text stored in a named code page ("windows-1251", "cp1251" or a number),
// decoded by MultiByteToWideChar and given out in UTF-8, the program's own
// text, which the controls show through the W functions whatever the ANSI
// code page.

#include "framework/TextCodec.h"

#include "clipboard/Exception.h"
#include "toolkits/win32/Win32Peers.h"

#include <windows.h>

#include <cctype>
#include <string>

namespace tamsel {

namespace {

UINT CodePageNumber(std::string_view name)
{
    std::string lower;
    for (char c : name)
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (std::string_view prefix : {"windows-", "cp"})
        if (lower.rfind(prefix, 0) == 0) {
            lower.erase(0, prefix.size());
            break;
        }
    if (lower.empty() || lower.find_first_not_of("0123456789") != std::string::npos || lower.size() > 5)
        return 0;
    return static_cast<UINT>(std::stoul(lower));
}

} // namespace

std::string DecodeCodePage(std::string_view bytes, std::string_view codePage)
{
    const UINT from = CodePageNumber(codePage);
    if (from == 0 || !IsValidCodePage(from))
        throw Exception("No converter for the code page " + std::string(codePage));
    if (bytes.empty())
        return {};
    const int inLength = static_cast<int>(bytes.size());
    const int wideLength = MultiByteToWideChar(from, 0, bytes.data(), inLength, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    MultiByteToWideChar(from, 0, bytes.data(), inLength, wide.data(), wideLength);
    return win32::Utf8FromWide(wide);
}

std::string AnsiCodePageName()
{
    return "windows-" + std::to_string(GetACP());
}

std::string SystemTextFromUtf8(std::string_view text)
{
    return win32::AnsiFromUtf8(text);
}

} // namespace tamsel
