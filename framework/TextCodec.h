#pragma once
// Conversion of text stored in a named code page into the program's own text
// that the controls show (UTF-8 on every platform; see TControl.h).

#include <string>
#include <string_view>

namespace tamsel {

// Throws Exception when the platform has no converter for `codePage`.
std::string DecodeCodePage(std::string_view bytes, std::string_view codePage);

// The 8-bit code page of the system's text ("windows-1252"). X11's text is
// UTF-8 and it has none: there it is the code page of the program's own
// 8-bit resources, windows-1251.
std::string AnsiCodePageName();

// The program's own text (UTF-8) as the system's 8-bit text, which read-only
// memos show (TControl.h): the same on X11; on Windows in the ANSI code page,
// with "?" for what it lacks.
std::string SystemTextFromUtf8(std::string_view text);

} // namespace tamsel
